// Data files: listing, reading, unscrambling and checking.
#include "model/data_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/file.h"
#include "kernel/file_names.h"
#include "model/conversions.h"

namespace {

// The CRC covers every byte from here to the end; bytes 0-7 hold the magic, the length and the CRC
// itself.
constexpr DWORD kCheckedFrom = 8;
constexpr DWORD kReadLimit = 584;  // read more than a header so a longer file shows

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
DWORD Dword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The positions the listing tests: two digits at 6 and 7, F or X at 11.
bool IsDataFileName(const WCHAR* name) {
  std::size_t length = 0;
  while (length < 12 && name[length]) ++length;
  if (length < 12) return false;
  const WCHAR letter = name[11];
  return IsDigit(name[6]) && IsDigit(name[7]) &&
         (letter == u'F' || letter == u'X' || letter == u'f' || letter == u'x');
}

using Name = std::u16string;

// Matching names, each cut to the characters that are used.
bool ListNames(LPCWSTR directory, LPCWSTR prefix, std::vector<Name>* names) {
  const std::u16string pattern = std::u16string(directory) + u"\\" + prefix + u"??.dt?";
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.c_str()), &found);
  // No match, or a failing search, lists nothing, so EnumDataFiles reports no files.
  if (find == INVALID_HANDLE_VALUE) return true;
  do {
    if (!IsDataFileName(found.cFileName)) continue;
    std::size_t length = 0;
    while (length < DATAFILE_NAME_CHARS && found.cFileName[length]) ++length;
    names->emplace_back(found.cFileName, length);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

WCHAR LowerAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

}  // namespace

// MSB-first CRC-16 table for polynomial 0x1021: each entry is the register after one byte is
// shifted in from the top.
void BuildCrcTable(WORD table[256]) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
    table[byte] = static_cast<WORD>(crc);
  }
}

WORD ComputeDataFileCrc(const BYTE* bytes, DWORD count) {
  static const auto table = [] {
    std::vector<WORD> t(256);
    BuildCrcTable(t.data());
    return t;
  }();
  // The register starts at 0xFFFF and the result is complemented, so an empty range gives 0x0000.
  WORD crc = 0xFFFF;
  for (DWORD i = 0; i < count; ++i)
    crc = static_cast<WORD>((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return static_cast<WORD>(~crc);
}

// Bytes 0-5 are never touched, so the magic and length stay as stored; byte 6 is XORed with the
// seed only. E.g. stored bytes s6 and s7 become s6^seed and s7^s6.
void UnscrambleDataFile(BYTE* header) {
  // Each byte is XORed with the stored byte before it: walk down so that
  // byte is still the stored one.
  for (DWORD i = DATAFILE_SIZE - 1; i > 6; --i) header[i] ^= header[i - 1];
  header[6] ^= DATAFILE_SEED;
}

// Source offsets: magic 0, length 4, check 6, name 8 (33 bytes, cut to 32 characters), description
// 41 (129 bytes, cut to 128), numbers from 170.
void ConvertDataFileRecord(const BYTE* h, DATAFILEREC* out) {
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->magic, h, 4);
  out->length = Word(h + 4);
  out->check = Word(h + 6);
  char text[130] = {};
  std::memcpy(text, h + 8, 33);
  text[32] = 0;
  WCHAR wide[129] = {};
  AnsiToWideFixed(wide, text, 33);
  wide[32] = 0;
  std::memcpy(out->name, wide, sizeof out->name);
  std::memset(text, 0, sizeof text);
  std::memcpy(text, h + 41, 129);
  text[128] = 0;
  AnsiToWideFixed(wide, text, 129);
  wide[128] = 0;
  std::memcpy(out->description, wide, sizeof out->description);
  // The numeric fields keep the file's widths and order.
  BYTE* fields = reinterpret_cast<BYTE*>(out) + offsetof(DATAFILEREC, value170);
  DWORD at = 170;
  auto put16 = [&](int n) {
    for (int i = 0; i < n; ++i, at += 2, fields += 2) {
      const WORD v = Word(h + at);
      std::memcpy(fields, &v, 2);
    }
  };
  auto put32 = [&](int n) {
    for (int i = 0; i < n; ++i, at += 4, fields += 4) {
      const DWORD v = Dword(h + at);
      std::memcpy(fields, &v, 4);
    }
  };
  // These runs cover 108 bytes, 170 to 278; the 128-byte block is copied unconverted up to 406,
  // and the last runs end at 460. The record's fields from value170 on must lie packed in exactly
  // this order.
  put32(1), put16(5), put16(5), put16(20), put32(1), put16(7), put32(1), put16(7), put32(1), put16(2);
  std::memcpy(fields, h + at, 128);
  fields += 128, at += 128;
  put16(1), put32(9), put16(4), put16(3), put16(1);
}

BOOL ReadDataFile(LPCWSTR path, DATAFILEREC* out) {
  if (!path || !out) return FALSE;
  // Share mode 0: the open fails while another handle has the file open.
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BYTE header[kReadLimit] = {};
  DWORD total = 0;
  bool ok = true;
  // Read until the limit or the end, so a file of any other size shows.
  while (total < kReadLimit) {
    DWORD got = 0;
    if (!ReadFile(file, header + total, kReadLimit - total, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    total += got;
  }
  CloseHandle(file);
  // A read error or any total other than DATAFILE_SIZE fails.
  if (!ok || total != DATAFILE_SIZE) return FALSE;
  UnscrambleDataFile(header);
  // The CRC is checked on the unscrambled bytes, against the word at offset 6, before the magic
  // and length are.
  if (ComputeDataFileCrc(header + kCheckedFrom, DATAFILE_SIZE - kCheckedFrom) != Word(header + 6)) return FALSE;
  if (std::memcmp(header, "QZDT", 4) != 0 || Word(header + 4) != DATAFILE_SIZE) return FALSE;
  ConvertDataFileRecord(header, out);
  return TRUE;
}

// Orders by the lower-cased letter at position 11 first (a name under 12 characters counts as
// letter 0 and sorts first), then by exact character values, so every F name precedes any X name.
int CompareDataFileNames(const WCHAR* a, const WCHAR* b) {
  auto letter = [](const WCHAR* name) {
    for (int i = 0; i < 11; ++i)
      if (!name[i]) return WCHAR{0};
    return LowerAscii(name[11]);
  };
  const WCHAR la = letter(a), lb = letter(b);
  if (la != lb) return la < lb ? -1 : 1;
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

// Null records returns the number of matching names without reading them; a capacity below that
// number returns -1. Otherwise names are sorted, read in that order, and only files passing
// ReadDataFile fill records, packed from the start; the result is how many did.
int EnumDataFiles(LPCWSTR directory, LPCWSTR prefix, DATAFILEREC* records, int capacity) {
  if (!directory || !prefix) return 0;
  std::vector<Name> names;
  try {
    ListNames(directory, prefix, &names);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!records) return static_cast<int>(names.size());
  if (capacity < 0 || names.size() > static_cast<std::size_t>(capacity)) return -1;
  std::sort(names.begin(), names.end(),
            [](const Name& a, const Name& b) { return CompareDataFileNames(a.c_str(), b.c_str()) < 0; });
  int passed = 0;
  for (const Name& name : names) {
    const std::u16string path = std::u16string(directory) + u"\\" + name;
    if (ReadDataFile(path.c_str(), &records[passed])) ++passed;
  }
  return passed;
}
