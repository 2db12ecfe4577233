// Version information found in a file's bytes: the first VS_VERSIONINFO
// block whose lengths hold together and whose fixed part carries its
// signature, read and walked as Windows lays it out.
#include "kernel/file_version.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/file.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

constexpr char16_t kRootKey[] = u"VS_VERSION_INFO";
constexpr std::size_t kHeader = 6;           // length, value length, type
constexpr std::size_t kMaxFile = 256u << 20;  // files larger than this are not searched
// The first DWORD of a candidate's value must equal this for the block to be accepted.
constexpr DWORD kSignature = 0xFEEF04BDu;

// Reads a little-endian 16-bit value at any alignment.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// Rounds up to a multiple of 4: 37 becomes 40, and 40 stays 40.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// A block at `at` of a buffer of `size` bytes (offsets from the block that
// holds everything, which 4-byte boundaries are counted from).
struct Block {
  std::size_t at = 0, length = 0, key = 0, keyChars = 0, value = 0, valueBytes = 0, children = 0;
};

// The length must cover the 6-byte header and fit in size, the key must end with a NUL inside the
// block, and the value must fit too. Type 1 means text, whose value length counts UTF-16 units, so
// it is doubled. For a root at 0 with its 15-character key, the terminator sits at 36, the value
// starts at 40, and with a 52-byte fixed part the children start at 92.
bool ReadBlock(const BYTE* base, std::size_t size, std::size_t at, Block* out) {
  if (at + kHeader > size) return false;
  Block b;
  b.at = at;
  b.length = Word(base + at);
  if (b.length < kHeader || at + b.length > size) return false;
  const WORD valueLength = Word(base + at + 2), type = Word(base + at + 4);
  b.key = at + kHeader;
  std::size_t p = b.key;
  while (p + 2 <= at + b.length && Word(base + p) != 0) p += 2;
  if (p + 2 > at + b.length) return false;
  b.keyChars = (p - b.key) / 2;
  b.value = Align4(p + 2);
  b.valueBytes = type == 1 ? std::size_t{valueLength} * 2 : valueLength;
  if (b.value + b.valueBytes > at + b.length) return false;
  b.children = Align4(b.value + b.valueBytes);
  *out = b;
  return true;
}

// Compares ignoring ASCII case by upper-casing both sides.
bool KeyIs(const BYTE* base, const Block& b, const std::u16string& key) {
  if (b.keyChars != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char16_t c = static_cast<char16_t>(Word(base + b.key + 2 * i)), k = key[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
    if (k >= u'a' && k <= u'z') k = static_cast<char16_t>(k - 0x20);
    if (c != k) return false;
  }
  return true;
}

// The file's version block: where it starts and its length, or false.
bool FindBlock(const std::vector<BYTE>& bytes, std::size_t* start, std::size_t* length) {
  // Builds the root key as little-endian UTF-16 bytes plus its terminator, so hits match the key
  // as stored in the file.
  std::vector<BYTE> pattern;
  for (const char16_t* k = kRootKey; *k != 0; ++k) {
    pattern.push_back(static_cast<BYTE>(*k));
    pattern.push_back(static_cast<BYTE>(*k >> 8));
  }
  pattern.push_back(0);
  pattern.push_back(0);
  // Each hit is tried as the key of a block starting 6 bytes earlier, with offsets counted from
  // that start. The block must parse, have type 0 and hold exactly one VS_FIXEDFILEINFO that
  // begins with the signature. ++it starts the next search one byte past this hit.
  for (auto it = bytes.begin();;) {
    it = std::search(it, bytes.end(), pattern.begin(), pattern.end());
    if (it == bytes.end()) return false;
    const auto key = static_cast<std::size_t>(it - bytes.begin());
    ++it;
    if (key < kHeader) continue;
    const std::size_t at = key - kHeader;
    Block b;
    if (!ReadBlock(bytes.data() + at, bytes.size() - at, 0, &b) || Word(bytes.data() + at + 4) != 0 ||
        b.valueBytes != sizeof(VS_FIXEDFILEINFO))
      continue;
    DWORD signature = 0;
    std::memcpy(&signature, bytes.data() + at + b.value, sizeof signature);
    if (signature != kSignature) continue;
    *start = at;
    *length = b.length;
    return true;
  }
}

// An empty file, or one larger than kMaxFile, is treated as unreadable, and Locate reports that as
// ERROR_FILE_NOT_FOUND.
bool ReadWhole(LPCWSTR file, std::vector<BYTE>* bytes) {
  std::ifstream in(pxl::HostPath(file), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<std::size_t>(size) > kMaxFile) return false;
  in.seekg(0);
  bytes->resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes->data()), size));
}

bool Locate(LPCWSTR file, std::vector<BYTE>* bytes, std::size_t* start, std::size_t* length) {
  if (file == nullptr || !ReadWhole(file, bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!FindBlock(*bytes, start, length)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

// *handle is always zeroed. Returns the block length, or 0 with the last error set by Locate.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  std::vector<BYTE> bytes;
  std::size_t start = 0, length = 0;
  return Locate(file, &bytes, &start, &length) ? static_cast<DWORD>(length) : 0;
}

// Rereads and searches the file, then copies at most length bytes, so a smaller buffer gets a
// cut-off block and the call still returns TRUE. The second argument is unused.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD length, LPVOID data) {
  std::vector<BYTE> bytes;
  std::size_t start = 0, size = 0;
  if (data == nullptr || !Locate(file, &bytes, &start, &size)) return FALSE;
  std::memcpy(data, bytes.data() + start, std::min<std::size_t>(size, length));
  return TRUE;
}

// The path is split on backslashes, runs of them are skipped, and each segment must name a direct
// child of the current block. An empty path, or one of only backslashes, returns the root's value,
// the fixed part. The total size is taken from the block's first WORD, and the returned length
// counts UTF-16 units for text values and bytes otherwise.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length) {
  if (block == nullptr || sub_block == nullptr || buffer == nullptr || length == nullptr) return FALSE;
  const auto* base = static_cast<const BYTE*>(block);
  const std::size_t size = Word(base);
  Block b;
  if (!ReadBlock(base, size, 0, &b)) return FALSE;
  std::u16string path = sub_block;
  std::size_t from = 0;
  while (from < path.size()) {
    while (from < path.size() && path[from] == u'\\') ++from;
    if (from >= path.size()) break;
    const std::size_t end = std::min(path.find(u'\\', from), path.size());
    const std::u16string key = path.substr(from, end - from);
    from = end;
    bool found = false;
    // Children follow each other on 4-byte boundaries up to the parent's end, and a child that
    // fails to parse ends the search for this segment.
    for (std::size_t at = b.children; at < b.at + b.length;) {
      Block child;
      if (!ReadBlock(base, b.at + b.length, at, &child)) break;
      if (KeyIs(base, child, key)) {
        b = child;
        found = true;
        break;
      }
      at = Align4(child.at + child.length);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  *buffer = const_cast<BYTE*>(base + b.value);
  const WORD type = Word(base + b.at + 4);
  *length = static_cast<UINT>(type == 1 ? b.valueBytes / 2 : b.valueBytes);
  return TRUE;
}
