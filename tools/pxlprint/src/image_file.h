// PNG and JPEG files read into device-independent bitmaps, with Debian's
// libpng and libjpeg.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/wingdi.h"

namespace pxlprint {

// The largest picture read: at most 30000 pixels a side and 40 million
// pixels in all (120 MB at 24 bits a pixel).
inline constexpr uint32_t kMaxImageSide = 30000;
inline constexpr uint64_t kMaxImagePixels = 40000000;

// A DIB: top-down rows padded to four bytes, of 1, 4 or 8 bits a pixel with
// a colour table, or 24 bits (blue, green, red).
struct DibImage {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  std::vector<RGBQUAD> palette;
  std::vector<BYTE> bits;
  // Where the rows go, when set: called once the size and the colour table
  // are known, it answers the memory of Stride() x height bytes the rows
  // are written into (a DIB section, so that a large picture is held once),
  // or null to fail the read as out of memory; `bits` then stays empty.
  std::function<BYTE*(const DibImage&)> place;

  int Stride() const { return (width * bitCount + 31) / 32 * 4; }
  // The BITMAPINFO: header (negative height: top-down) and colour table.
  std::vector<BYTE> Info() const;
};

// Reads a PNG (by its signature) or a JPEG file:
// - PNG gray of 1 bit: a 1-bit DIB (black, white); gray of 2 or 4 bits: a
//   4-bit DIB of 4 or 16 grays; gray of 8 or 16 bits: an 8-bit DIB of 256
//   grays (16 bits reduced to 8).
// - PNG palette of 1, 2, 4 or 8 bits: a 1, 4, 4 or 8-bit DIB with the
//   file's palette (a transparent entry is mixed with white).
// - PNG RGB: 24 bits. Alpha (RGBA, gray with alpha, or a transparent
//   colour) is composited over white: gray stays 8-bit gray, colour 24 bits.
// - JPEG gray: an 8-bit gray DIB; YCbCr or RGB: 24 bits. CMYK and YCCK
//   JPEGs are refused.
// False with a message (not naming the file; the caller does) for a file
// that cannot be read, is damaged, is neither format, or is larger than
// the limits above.
bool ReadImageFile(const std::string& path, DibImage* image, std::string* error);
// The same for a file's bytes.
bool ReadImageBytes(const std::vector<BYTE>& bytes, DibImage* image, std::string* error);

}  // namespace pxlprint
