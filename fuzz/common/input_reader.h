// An input read field by field from its front: each field takes the bytes
// that are left, and a field past the end reads as zero, so any input
// decodes to some case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzcommon {

struct InputReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool Has(std::size_t n) const { return size - at >= n; }
  std::uint8_t U8() { return Has(1) ? data[at++] : 0; }
  std::uint16_t U16() {  // little-endian
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | U8() << 8);
  }
  std::vector<std::uint8_t> Take(std::size_t n) {
    if (n > size - at) n = size - at;
    std::vector<std::uint8_t> out(data + at, data + at + n);
    at += n;
    return out;
  }
};

}  // namespace fuzzcommon
