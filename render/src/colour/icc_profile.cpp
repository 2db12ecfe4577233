// The ICC profile reader. The profile's name comes from the job's settings,
// that is from any application, and the file is read inside the rendering
// process: it is opened read-only and only when it is a regular file (a
// device or a pipe could block the job), and every count, offset and size in
// it is checked against the file before a byte is read. Whatever the file
// holds, the answer is a usable object or one of the "cannot load" codes.
#include <cmath>
#include <cstring>

#include "colour/colour_match.h"
#include "colour/colour_space.h"
#include "colour/icc_reader.h"
#include "kernel/file.h"
#include "kernel/global_memory.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"

namespace icc {

// Offset is checked before size - offset is taken, so the subtraction cannot wrap; counts over 32
// bits are refused as the callback takes a DWORD, and a zero count succeeds without calling it.
bool Source::Read(ULONGLONG offset, void* buffer, ULONGLONG count) const {
  if (offset > src_->size || count > src_->size - offset || count > 0xFFFFFFFFull) return false;
  return count == 0 || src_->read(src_->context, offset, buffer, DWORD(count));
}

// A zero request or a failed allocation leaves data null and size 0.
Buffer::Buffer(ULONGLONG bytes) {
  if (bytes > 0 && bytes <= SIZE_T(-1)) data_ = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(bytes)));
  if (data_ != nullptr) size_ = bytes;
}
Buffer::~Buffer() {
  if (data_ != nullptr) GlobalFree(data_);
}

// Asking beyond the entry's claimed size fails before allocating. The move swaps, so what *out
// held is freed with buffer; on failure *out is untouched.
LONG ReadTagBytes(const Source& source, const TagEntry& tag, ULONGLONG bytes, Buffer* out) {
  if (bytes == 0 || bytes > tag.size || bytes > kMaxProfileBytes) return ICC_READ_ERROR;
  Buffer buffer(bytes);
  if (buffer.data() == nullptr) return ICC_NO_MEMORY;
  if (!source.Read(tag.offset, buffer.data(), bytes)) return ICC_READ_ERROR;
  *out = std::move(buffer);
  return ICC_OK;
}

LONG ReadCurveTag(const Source& source, const TagEntry& tag, WORD out[256]) {
  Buffer head;
  // The head's count at offset 8 bounds the second read: n = 256 asks for 12 + 512 = 524 bytes,
  // refused if the entry is smaller.
  LONG r = ReadTagBytes(source, tag, 12, &head);
  if (r != ICC_OK) return r;
  if (Be32(head.data()) != Sig("curv")) return ICC_READ_ERROR;
  const ULONGLONG n = Be32(head.data() + 8);
  if (n > kMaxCurveEntries) return ICC_READ_ERROR;
  Buffer curve;
  if ((r = ReadTagBytes(source, tag, 12 + 2 * n, &curve)) != ICC_OK) return r;
  return CurveFromTag(curve, out) ? ICC_OK : ICC_READ_ERROR;
}

LONG ReadXyzTag(const Source& source, const TagEntry& tag, double out[3]) {
  Buffer xyz;
  const LONG r = ReadTagBytes(source, tag, kXyzTagBytes, &xyz);
  if (r != ICC_OK) return r;
  return XyzFromTag(xyz, out) ? ICC_OK : ICC_READ_ERROR;
}

LONG ReadLutTag(const Source& source, const TagEntry& tag, Buffer* out) {
  Buffer head;
  // An 'mft1' header is only 48 bytes, so a shorter tag is read whole and LutTagBytes judges it.
  LONG r = ReadTagBytes(source, tag, tag.size < kLutHeaderBytes ? tag.size : kLutHeaderBytes, &head);
  if (r != ICC_OK) return r;
  const DWORD type = head.size() >= 4 ? Be32(head.data()) : 0;
  // Unsupported, unlike a read error, lets the caller fall back to the matrix mode.
  if (type != Sig("mft1") && type != Sig("mft2")) return ICC_UNSUPPORTED;
  const ULONGLONG bytes = LutTagBytes(head.data(), head.size());
  if (bytes == 0) return ICC_READ_ERROR;
  // The full length comes from the header's grid and table sizes.
  return ReadTagBytes(source, tag, bytes, out);
}

bool CurveFromTag(const Buffer& tag, WORD out[256]) {
  if (tag.size() < 12 || Be32(tag.data()) != Sig("curv")) return false;
  const ULONGLONG n = Be32(tag.data() + 8);
  if (12 + 2 * n > tag.size()) return false;
  const BYTE* e = tag.data() + 12;
  // Identity: i x 257 maps 255 to 65535.
  if (n == 0) {
    for (int i = 0; i < 256; ++i) out[i] = WORD(i * 257);
  } else if (n == 1) {
    // A gamma in 8.8 fixed point: 0x0233 is 563 / 256, about 2.2, giving entry 128 about 14390.
    const double gamma = Be16(e) / 256.0;
    for (int i = 0; i < 256; ++i) {
      const double v = std::round(65535.0 * std::pow(i / 255.0, gamma));
      out[i] = WORD(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    }
  } else {
    Resample16(e, 2, n, 256, out);
  }
  return true;
}

// Linear interpolation; m - 1 divides, so m must be at least 2. With n = 3 and m = 256, i = 128
// gives p about 1.004, lo 1 and hi 2; i = 255 gives p = 2 and hi equal to lo.
void Resample16(const BYTE* entries, int entryBytes, ULONGLONG n, int m, WORD* out) {
  auto at = [&](ULONGLONG i) -> double {
    return entryBytes == 2 ? Be16(entries + 2 * i) : entries[i] * 256.0;
  };
  for (int i = 0; i < m; ++i) {
    const double p = double(i) * double(n - 1) / double(m - 1);
    ULONGLONG lo = ULONGLONG(p);
    if (lo >= n - 1) lo = n - 1;
    const ULONGLONG hi = lo + 1 < n ? lo + 1 : lo;
    const double v = at(lo) + (p - double(lo)) * (at(hi) - at(lo));
    out[i] = WORD(std::lround(v < 0 ? 0 : (v > 65535 ? 65535 : v)));
  }
}

bool XyzFromTag(const Buffer& tag, double out[3]) {
  if (tag.size() < 20 || Be32(tag.data()) != Sig("XYZ ")) return false;
  // Signed 16.16: 0x00010000 reads as 1.0 and 0xFFFF0000 as -1.0.
  for (int i = 0; i < 3; ++i) out[i] = LONG(Be32(tag.data() + 8 + 4 * i)) / 65536.0;
  return true;
}

}  // namespace icc

namespace {

using icc::Be32;
using icc::Sig;

// Order matters: the + c lookups need red, green and blue adjacent, rTRC to wtpt are the seven
// matrix-mode tags, and kTagSigs follows this order.
enum TagName { kA2B0, kRTRC, kGTRC, kBTRC, kRXYZ, kGXYZ, kBXYZ, kWTPT, kTagNames };
constexpr DWORD kTagSigs[kTagNames] = {icc::Sig("A2B0"), icc::Sig("rTRC"), icc::Sig("gTRC"), icc::Sig("bTRC"),
                                       icc::Sig("rXYZ"), icc::Sig("gXYZ"), icc::Sig("bXYZ"), icc::Sig("wtpt")};

constexpr ULONGLONG kHeaderBytes = 132;  // the 128-byte header and the tag count
constexpr ULONGLONG kTagEntryBytes = 12;
constexpr DWORD kMaxTags = 1024;  // real profiles hold a few dozen

// The header's verdict, in the order the checks are made.
LONG CheckHeader(const BYTE* h) {
  // Accepts a scanner profile with an XYZ or Lab connection space, or a monitor profile with XYZ;
  // otherwise answers the code of the first check that fails.
  if (Be32(h + 36) != Sig("acsp")) return ICC_NO_SIGNATURE;
  if (Be32(h + 16) != Sig("RGB ")) return ICC_NOT_RGB;
  const DWORD pcs = Be32(h + 20);
  if (pcs != Sig("XYZ ") && pcs != Sig("Lab ")) return ICC_UNSUPPORTED;
  const DWORD cls = Be32(h + 12);
  if (cls != Sig("scnr") && !(cls == Sig("mntr") && pcs == Sig("XYZ "))) return ICC_NOT_RGB;
  return ICC_OK;
}

// Reads the tag table; the tags this reader uses, first of each name. Every
// entry must lie inside the file.
LONG ReadTagTable(const icc::Source& source, DWORD count, icc::TagEntry tags[kTagNames]) {
  // Precondition: the 132 header bytes were read, so size - kHeaderBytes cannot wrap.
  if (count > (source.size() - kHeaderBytes) / kTagEntryBytes || count > kMaxTags) return ICC_READ_ERROR;
  icc::Buffer table(ULONGLONG(count) * kTagEntryBytes);
  // A count of 0 leaves the buffer null, and the zero-length read then succeeds.
  if (count > 0 && table.data() == nullptr) return ICC_NO_MEMORY;
  if (!source.Read(kHeaderBytes, table.data(), table.size())) return ICC_READ_ERROR;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = table.data() + i * kTagEntryBytes;
    const ULONGLONG offset = Be32(e + 4), size = Be32(e + 8);
    if (offset > source.size() || size > source.size() - offset) return ICC_READ_ERROR;
    for (int t = 0; t < kTagNames; ++t) {
      // The first entry of each name wins, which needs the caller to zero tags.
      if (Be32(e) == kTagSigs[t] && !tags[t].present) tags[t] = {true, offset, size};
    }
  }
  return ICC_OK;
}

// The profile's white: an XYZ value with a positive luminance.
LONG ReadWhite(const icc::Source& source, const icc::TagEntry& tag, double white[3]) {
  const LONG r = icc::ReadXyzTag(source, tag, white);
  if (r != ICC_OK) return r;
  // AdaptationToSrgb divides by the sum and by Y, so both must be positive.
  return white[0] + white[1] + white[2] > 0 && white[1] > 0 ? ICC_OK : ICC_READ_ERROR;
}

// The matrix mode: the colorants scaled so that each row sums to the
// profile's white, then adapted to D65 and taken to sRGB.
LONG LoadMatrixShaper(const icc::Source& source, const icc::TagEntry tags[kTagNames], COLORMATCH* cm) {
  double colorant[3][3];  // [red, green, blue][X, Y, Z]
  for (int c = 0; c < 3; ++c) {
    LONG r = icc::ReadXyzTag(source, tags[kRXYZ + c], colorant[c]);
    if (r != ICC_OK) return r;
    // Curves go straight into cm; lMode stays unusable until the end, so a later failure leaves
    // nothing half-built in use.
    if ((r = icc::ReadCurveTag(source, tags[kRTRC + c], cm->awCurve[c])) != ICC_OK) return r;
  }
  double white[3];
  LONG r = ReadWhite(source, tags[kWTPT], white);
  if (r != ICC_OK) return r;
  colour::Matrix3 m;
  for (int row = 0; row < 3; ++row) {
    const double sum = colorant[0][row] + colorant[1][row] + colorant[2][row];
    if (sum == 0) return ICC_READ_ERROR;
    // Each row then sums to the white's component, so full input lands on the white: X colorants
    // 0.4, 0.35 and 0.2 with white X 0.95 are kept as they are.
    for (int c = 0; c < 3; ++c) m[row][c] = colorant[c][row] * white[row] / sum;
  }
  colour::Matrix3 a, out;
  if (!colour::AdaptationToSrgb(white, a)) return ICC_READ_ERROR;
  colour::Multiply(a, m, out);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double v = out[i][j] * 65536.0;
      // The negated comparison rejects NaN too; 0.5 becomes 32768 and 1.0 becomes 65536.
      if (!(std::fabs(v) < 2147483647.0)) return ICC_READ_ERROR;
      cm->alMatrix[i * 3 + j] = LONG(v);
    }
  }
  cm->lMode = COLORMATCH_MATRIX;
  return ICC_OK;
}

}  // namespace

LONG ReadIccProfile(COLORMATCH* cm, const ICCSOURCE* raw) {
  if (cm == nullptr || raw == nullptr || raw->read == nullptr) return ICC_READ_ERROR;
  // Releases an earlier profile's table and clears a preset's near-white flag.
  FreeColorMatch(cm);
  cm->bNearWhite = 0;
  const icc::Source source(raw);
  // Larger than any real profile (a sparse file of gigabytes, say): nothing
  // of it is read.
  if (source.size() > icc::kMaxProfileBytes) return ICC_READ_ERROR;
  BYTE header[kHeaderBytes];
  // A file shorter than the header and tag count fails here.
  if (!source.Read(0, header, sizeof header)) return ICC_READ_ERROR;
  LONG r = CheckHeader(header);
  if (r != ICC_OK) return r;
  icc::TagEntry tags[kTagNames] = {};
  if ((r = ReadTagTable(source, Be32(header + 128), tags)) != ICC_OK) return r;

  const bool scanner = Be32(header + 12) == Sig("scnr");
  const bool labPcs = Be32(header + 20) == Sig("Lab ");
  if (scanner && tags[kA2B0].present && tags[kWTPT].present) {
    icc::Buffer lut;
    r = icc::ReadLutTag(source, tags[kA2B0], &lut);
    // Only ICC_UNSUPPORTED falls through to the matrix mode; other failures end the load.
    if (r != ICC_OK && r != ICC_UNSUPPORTED) return r;
    if (r == ICC_OK) {
      double white[3];
      if ((r = ReadWhite(source, tags[kWTPT], white)) != ICC_OK) return r;
      return icc::LoadLutProfile(lut, white, labPcs, cm);
    }
  }
  bool matrixShaper = true;
  // All seven tags from rTRC to wtpt must be present.
  for (int t = kRTRC; t <= kWTPT; ++t) matrixShaper = matrixShaper && tags[t].present;
  if (!matrixShaper) return ICC_UNSUPPORTED;
  return LoadMatrixShaper(source, tags, cm);
}

namespace {

struct FileSource {
  HANDLE file;
};

// SetFilePointer's error value is also a valid low half of an offset, so the last error is cleared
// first and decides.
bool ReadFromFile(void* context, ULONGLONG offset, void* buffer, DWORD count) {
  HANDLE file = static_cast<FileSource*>(context)->file;
  LONG high = LONG(offset >> 32);
  SetLastError(ERROR_SUCCESS);
  if (SetFilePointer(file, LONG(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS) {
    return false;
  }
  DWORD got = 0;
  return ReadFile(file, buffer, count, &got, nullptr) && got == count;
}

}  // namespace

LONG LoadIccProfile(COLORMATCH* cm, LPCSTR path) {
  if (cm == nullptr) return ICC_CANNOT_OPEN;
  FreeColorMatch(cm);
  cm->bNearWhite = 0;
  if (path == nullptr || *path == '\0') return ICC_CANNOT_OPEN;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return ICC_CANNOT_OPEN;
  // Only disk files proceed; a pipe or device could block.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return ICC_CANNOT_OPEN;
  }
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  // INVALID_FILE_SIZE is also a valid low half, so the cleared last error decides.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    CloseHandle(file);
    return ICC_READ_ERROR;
  }
  FileSource context{file};
  const ICCSOURCE source{&context, (ULONGLONG(high) << 32) | low, ReadFromFile};
  LONG result = ReadIccProfile(cm, &source);
  // A close failure turns success into ICC_CLOSE_FAILED; any failure frees what was built.
  if (!CloseHandle(file) && result == ICC_OK) result = ICC_CLOSE_FAILED;
  if (result != ICC_OK) FreeColorMatch(cm);
  return result;
}

void FreeColorMatch(COLORMATCH* cm) {
  if (cm == nullptr) return;
  if (cm->pLut != nullptr) GlobalFree(cm->pLut);
  // Reset so a second call does not free the table again.
  cm->pLut = nullptr;
  cm->lMode = COLORMATCH_UNUSABLE;
}
