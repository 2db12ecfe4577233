// Names of the record kinds in the description, with their record types.
#pragma once

#include <string_view>

namespace modelc {
struct RecordKind {
  std::string_view name;
  int type;
};
inline constexpr RecordKind kRecordKinds[] = {
    {"bitfeature", 3},  {"feature", 4},   {"tray", 5},        {"bin", 6},
    {"constraint", 7},  {"main-constraint", 8}, {"picture-ref", 9}, {"paper", 10},
    {"string-list", 11}, {"picture", 12}, {"bitoption", 13},  {"option", 14},
    {"text-pair", 15},  {"flag-blob", 16}, {"pairs", 17},     {"blob", 18},
    {"string", 19},
};
inline int RecordTypeOf(std::string_view name) {
  for (const RecordKind& k : kRecordKinds)
    if (k.name == name) return k.type;
  return 0;
}
// The order of the sections in a file's directory.
inline constexpr int kDirectoryOrder[] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19};
}  // namespace modelc
