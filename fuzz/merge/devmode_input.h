// A DEVMODE from fuzz input, in a buffer as large as a caller that sends
// those size fields has: the public part its dmSize names (up to the
// current size: every reader of a DEVMODE takes that much), the whole
// record when the size fields are this driver's own (the current driver
// version with its private size behind a public part of a known size), and
// otherwise exactly the bytes the input has. A claim of any other private
// part gets no bytes for it, so AddressSanitizer sees a reader that takes
// it at its word.
//
// Input: u8 (the caller's own use), u16 dmSize, u16 dmDriverExtra (written
// over the DEVMODE's own), then the DEVMODE's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kernel/os_version.h"
#include "model/drvdevmode.h"
#include "win/devmode.h"
#include "win/sysinfo.h"

namespace fuzzdevmode {

inline constexpr std::size_t kHeader = 5;

struct Devmode {
  std::unique_ptr<BYTE[]> bytes;
  std::size_t size = 0;
  DEVMODEW* dm() const { return reinterpret_cast<DEVMODEW*>(bytes.get()); }
};

inline bool OwnRecord(WORD size, WORD extra, WORD version) {
  const bool known = size == 188 || size == 212 || size == 220;
  return known && extra == PRIVATE_DEVMODE_SIZE && version == DRIVER_VERSION;
}

// False when the input is too short for the header.
inline bool FromInput(const std::uint8_t* data, std::size_t size, Devmode* out) {
  if (size < kHeader) return false;
  const WORD dm_size = static_cast<WORD>(data[1] | data[2] << 8);
  const WORD dm_extra = static_cast<WORD>(data[3] | data[4] << 8);
  const std::size_t given = size - kHeader;
  // The size fields themselves and dmFields are always there.
  std::size_t bytes = given;
  const std::size_t at_least = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (bytes < at_least) bytes = at_least;
  const std::size_t public_bytes = dm_size < sizeof(DEVMODEW) ? dm_size : sizeof(DEVMODEW);
  if (bytes < public_bytes) bytes = public_bytes;
  WORD version = 0;
  if (given >= offsetof(DEVMODEW, dmDriverVersion) + 2)
    std::memcpy(&version, data + kHeader + offsetof(DEVMODEW, dmDriverVersion), 2);
  if (OwnRecord(dm_size, dm_extra, version) && bytes < std::size_t{dm_size} + dm_extra)
    bytes = std::size_t{dm_size} + dm_extra;
  out->bytes.reset(new BYTE[bytes]());
  out->size = bytes;
  std::memcpy(out->bytes.get(), data + kHeader, given);
  out->dm()->dmSize = dm_size;
  out->dm()->dmDriverExtra = dm_extra;
  return true;
}

// Runs as a system of one of the four columns the merge knows (n % 4).
inline void SetSystemColumn(unsigned n) {
  static constexpr pxl::OsVersion kColumns[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, false},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, false},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1381, false},
      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, false},
  };
  pxl::SetOsVersion(kColumns[n % 4]);
}

}  // namespace fuzzdevmode
