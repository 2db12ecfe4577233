// The tool's tables: option names to plug-in queries, the model identifiers
// the sheet may ask for, the model families, and the string table.
#pragma once

#include <cstdint>
#include <string_view>

namespace optprobe {

// The option bit of an option-type name; 0 for any other text.
uint32_t MatchOptions(std::string_view name);

enum OptionValueType : uint32_t { kNoValue = 0, kBoolean = 1, kInteger = 2, kUnsigned = 3, kString = 4 };
// The plug-in's value name of an option-value name and its type; "" and
// kNoValue for any other text.
const char* MatchNewOptions(std::string_view name, uint32_t* type);

// The display-name string of a model identifier; 0 when it is not one.
int ModelStringId(std::string_view oid);
inline constexpr int kFamilyNameString = 46;
// The model family (1-5) of an identifier; 0 when it is in none.
int ModelFamily(std::string_view oid);
// The five identifiers a broadcast search filters on, in order.
extern const char* const kDiscoveryFilters[5];

// The tool's own string table; "" for an unknown id.
const char* LoadText(int id);

}  // namespace optprobe
