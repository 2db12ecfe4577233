// The data-file writer: makes the 460-byte data files that come with a
// printer model (<prefix>NN.dt<letter> beside the model files).
//
// Layout: "QZDT" and the u16 length 460 stored plain; then the u16 check
// value (CRC-16, polynomial 0x1021, initial 0xFFFF, not reflected, result
// inverted) of bytes 8-459; the name (33 bytes) and description (129 bytes),
// ANSI and NUL-padded; the numeric fields from offset 170. Bytes 6-459 are
// stored scrambled: each is XORed with the stored byte before it, the first
// (offset 6) with the seed below, which the driver's reader shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modelc {

// The scrambling seed of the data-file format.
inline constexpr std::uint8_t kDataFileSeed = 0xA7;
inline constexpr std::size_t kDataFileSize = 460;

struct DataFile {
  std::string name;                  // at most 32 characters are kept
  std::string description;           // at most 128
  std::vector<std::uint8_t> fields;  // bytes from offset 170; zeros after them
};

// The file's bytes, scrambled as stored.
std::vector<std::uint8_t> EncodeDataFile(const DataFile& file);

}  // namespace modelc
