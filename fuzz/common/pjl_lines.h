// The shape every PJL job header the driver writes keeps, whatever texts
// went into it: the UEL, then whole "@PJL " lines with no control byte
// inside a line and no quote inside a quoted value, ending with the stream
// header line.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "job/pjl_header.h"

namespace fuzzcommon {

// Aborts unless the n bytes are one such header.
inline void CheckPjlHeader(const char* text, std::size_t n) {
  auto check = [](bool ok) {
    if (!ok) std::abort();
  };
  check(n >= PJL_UEL_LENGTH && std::memcmp(text, PJL_UEL, PJL_UEL_LENGTH) == 0);
  std::string rest(text + PJL_UEL_LENGTH, n - PJL_UEL_LENGTH);
  check(!rest.empty() && rest.back() == '\n');
  std::size_t start = 0;
  bool stream_header = false;
  while (start < rest.size()) {
    std::size_t end = rest.find('\n', start);
    std::string line = rest.substr(start, end - start);
    check(!stream_header);  // the stream header line is the last one
    for (unsigned char c : line) check(c >= 0x20 && c != 0x7F);
    if (line.rfind(") ", 0) == 0) {
      stream_header = true;
    } else {
      check(line.rfind("@PJL ", 0) == 0);
      std::size_t eq = line.find("=\"");
      if (line.rfind("@PJL SET ", 0) == 0 && eq != std::string::npos) {
        // A quoted value: its closing quote ends the line.
        check(line.back() == '"' && line.find('"', eq + 2) == line.size() - 1);
      }
    }
    start = end + 1;
  }
  check(stream_header);
}

}  // namespace fuzzcommon
