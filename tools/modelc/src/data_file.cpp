/*
 * Builds a scrambled data file from a name, a description and field bytes. The CRC-16 check value
 * is computed over the unscrambled bytes 8-459. Scrambling runs forward from offset 6, so a reader
 * unscrambles each byte by XORing it with the stored byte before it.
 */
#include "modelc/data_file.h"

#include <algorithm>

namespace modelc {
namespace {

// Bit by bit, apart from the reader's table-driven form.
std::uint16_t CheckValue(const std::uint8_t* bytes, std::size_t n) {
  // Processes the most significant bit first. With no reflection, each byte enters the top eight
  // bits of the register.
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return static_cast<std::uint16_t>(~crc);
}

}  // namespace

std::vector<std::uint8_t> EncodeDataFile(const DataFile& file) {
  std::vector<std::uint8_t> b(kDataFileSize, 0);
  b[0] = 'Q', b[1] = 'Z', b[2] = 'D', b[3] = 'T';
  b[4] = kDataFileSize & 0xFF, b[5] = kDataFileSize >> 8;
  // The name is cut to 32 bytes at offset 8 and the description to 128 at offset 41. Byte 40 and
  // byte 169 therefore always stay zero.
  std::copy_n(file.name.begin(), std::min<std::size_t>(file.name.size(), 32), b.begin() + 8);
  std::copy_n(file.description.begin(), std::min<std::size_t>(file.description.size(), 128), b.begin() + 41);
  std::copy_n(file.fields.begin(), std::min<std::size_t>(file.fields.size(), kDataFileSize - 170), b.begin() + 170);
  // The check value covers the plain bytes 8-459, so it must be computed before any scrambling.
  const std::uint16_t check = CheckValue(b.data() + 8, kDataFileSize - 8);
  b[6] = check & 0xFF, b[7] = check >> 8;
  b[6] ^= kDataFileSeed;
  // b[i - 1] has already been scrambled when b[i] is XORed with it, which makes each byte depend
  // on the whole stored prefix from offset 6.
  for (std::size_t i = 7; i < kDataFileSize; ++i) b[i] ^= b[i - 1];
  return b;
}

}  // namespace modelc
