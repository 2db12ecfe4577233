// PNG and JPEG files read into device-independent bitmaps, with Debian's
// libpng and libjpeg: whole, or a band of rows at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// Which file a picture was read from, as the system described it when the
// file was opened: its size, place and times. A file changed so recently
// that a later change could leave its times as they are (some file systems
// keep them in coarse steps) also has a digest of the bytes read.
struct FileIdentity {
  uint64_t size = 0, device = 0, inode = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds since 1970
  bool digested = false;
  std::array<uint8_t, 16> hash{};
};

// Whether the file at `path` still holds the bytes `read` was read from: the
// same file with the same times, or (for a digested one) the same bytes.
// A digested file found the same after its times have settled needs no
// digest from then on.
bool StillTheFile(FileIdentity* read, const std::string& path);

// A PNG (by its signature) or a JPEG file read a band of rows at a time, in
// order from the top, straight into the caller's memory; the file itself
// is read in small pieces, never held whole. Of the kinds of file:
// - PNG gray of 1 bit: a 1-bit DIB (black, white); gray of 2 or 4 bits: a
//   4-bit DIB of 4 or 16 grays; gray of 8 or 16 bits: an 8-bit DIB of 256
//   grays (16 bits reduced to 8).
// - PNG palette of 1, 2, 4 or 8 bits: a 1, 4, 4 or 8-bit DIB with the
//   file's palette (a transparent entry is mixed with white).
// - PNG RGB: 24 bits. Alpha (RGBA, gray with alpha, or a transparent
//   colour) is composited over white: gray stays 8-bit gray, colour 24 bits.
// - JPEG gray: an 8-bit gray DIB; YCbCr or RGB: 24 bits. CMYK and YCCK
//   JPEGs are refused.
// Errors are messages that do not name the file (the caller does): a file
// that cannot be read, is damaged, is neither format, or is larger than the
// limits above. After a failed call the reader reads nothing more.
class PictureReader {
 public:
  PictureReader();
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // Opens the file and reads the picture's header.
  bool Open(const std::string& path, std::string* error);
  // The same over a file's bytes, which must stay while the reader reads.
  bool OpenBytes(const std::vector<BYTE>& bytes, std::string* error);
  // The picture's size, depth and colour table (`bits` stays empty).
  const DibImage& Header() const { return header_; }
  // Whether rows come out as they are decoded. An interlaced PNG has every
  // row decoded at its first read (into memory of its own unless the read
  // takes the whole picture).
  bool Streams() const;
  // Decodes the next `count` rows into `rows`, one every `stride` bytes
  // (at least Header().Stride()), with their pad bits and bytes 0; the read
  // of the last row also checks the rest of the picture's stream (a damaged
  // end fails it).
  bool ReadRows(int count, BYTE* rows, size_t stride, std::string* error);
  int RowsRead() const { return rowsRead_; }
  // The identity of the file opened with Open, once every row is read (for
  // a digest, the bytes after the picture's stream are read too).
  bool Identity(FileIdentity* identity, std::string* error);

  struct Source;
  struct Decoder;

 private:
  bool Start(std::string* error);

  std::unique_ptr<Source> source_;
  std::unique_ptr<Decoder> decoder_;
  DibImage header_;
  int rowsRead_ = 0;
};

// Reads every row of an opened picture into `image`'s `bits` or into the
// memory its `place` answers; false with a message.
bool ReadPicture(PictureReader& reader, DibImage* image, std::string* error);
// Reads a whole PNG or JPEG file (as PictureReader reads it) into `bits` or
// into the memory `place` answers; false with a message.
bool ReadImageFile(const std::string& path, DibImage* image, std::string* error);
// The same for a file's bytes.
bool ReadImageBytes(const std::vector<BYTE>& bytes, DibImage* image, std::string* error);

}  // namespace pxlprint
