// Pieces of the ICC profile reader shared by its tag readers: big-endian
// fields, reads bounded by the source's size, tag buffers in global memory.
#pragma once

#include <utility>

#include "colour/colour_match.h"

namespace icc {

constexpr DWORD Sig(const char (&s)[5]) {
  return (DWORD(BYTE(s[0])) << 24) | (DWORD(BYTE(s[1])) << 16) | (DWORD(BYTE(s[2])) << 8) | BYTE(s[3]);
}
inline DWORD Be32(const BYTE* p) { return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3]; }
inline WORD Be16(const BYTE* p) { return WORD((p[0] << 8) | p[1]); }

// A source that refuses any read reaching past its end.
class Source {
 public:
  explicit Source(const ICCSOURCE* src) : src_(src) {}
  ULONGLONG size() const { return src_->size; }
  bool Read(ULONGLONG offset, void* buffer, ULONGLONG count) const;

 private:
  const ICCSOURCE* src_;
};

// A zero-filled block of global memory, freed with the object.
class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(ULONGLONG bytes);
  ~Buffer();
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  BYTE* data() const { return data_; }
  ULONGLONG size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  ULONGLONG size_ = 0;
};

struct TagEntry {
  bool present;
  ULONGLONG offset;
  ULONGLONG size;
};

// Sizes real profiles keep to, checked before anything is read: the whole
// profile, and the curves in it. A tag is read only as far as its data goes,
// whatever size its entry claims.
inline constexpr ULONGLONG kMaxProfileBytes = 16ull << 20;
inline constexpr ULONGLONG kMaxCurveEntries = 65536;
inline constexpr ULONGLONG kLutHeaderBytes = 52;  // 'mft2'; 'mft1' has 48
inline constexpr ULONGLONG kXyzTagBytes = 20;

// The first `bytes` of a tag (no more than it holds); ICC_OK, ICC_NO_MEMORY
// or ICC_READ_ERROR.
LONG ReadTagBytes(const Source& source, const TagEntry& tag, ULONGLONG bytes, Buffer* out);
// A 'curv' tag as 256 entries, read as far as its entries go; ICC_OK,
// ICC_NO_MEMORY, or ICC_READ_ERROR when it is not a curve, its entries pass
// its end or it has more than real curves have.
LONG ReadCurveTag(const Source& source, const TagEntry& tag, WORD out[256]);
// An 'XYZ ' tag's first value; ICC_OK, ICC_NO_MEMORY or ICC_READ_ERROR.
LONG ReadXyzTag(const Source& source, const TagEntry& tag, double out[3]);
// An 'A2B0' table as far as its tables go; ICC_UNSUPPORTED when it is not a
// 'mft1' or 'mft2' table this reader takes.
LONG ReadLutTag(const Source& source, const TagEntry& tag, Buffer* out);
// The bytes an 'mft1' or 'mft2' table of three channels in and out uses,
// from its header (`available` bytes of it); 0 when it is no such table.
ULONGLONG LutTagBytes(const BYTE* header, ULONGLONG available);
// A 'curv' tag as 256 entries; false when the tag is not a curve or its
// entries pass its end.
bool CurveFromTag(const Buffer& tag, WORD out[256]);
// An 'XYZ ' tag's first value.
bool XyzFromTag(const Buffer& tag, double out[3]);
// `m` entries at positions i x (n - 1) / (m - 1) of a table of n >= 1
// big-endian 16-bit entries (entryBytes 2) or bytes widened by 256 (1).
void Resample16(const BYTE* entries, int entryBytes, ULONGLONG n, int m, WORD* out);

// The look-up table mode from an 'A2B0' of type 'mft1' or 'mft2'.
LONG LoadLutProfile(const Buffer& lut, const double white[3], bool labPcs, COLORMATCH* cm);

}  // namespace icc
