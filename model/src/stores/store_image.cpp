// A store's content as an image: its values sorted by subkey and name the
// way the registry and the spooler compare names (letter case aside), a
// 64-bit hash over that order, the bytes a backup keeps, and the chunk
// format of the spooler's blobs.

#include <algorithm>
#include <cstring>
#include <string>

#include "model/settings_store.h"

namespace {

// The registry and the spooler tell names apart without regard to the case
// of the ASCII and Latin-1 letters.
char16_t Folded(char16_t c) {
  // Only a–z and 0xE0–0xFE fold, each down by 0x20, with 0xF7 left as is; for example 0xE9 becomes
  // 0xC9, while 0xFF and every unit above 0xFF stay unchanged.
  return (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? static_cast<char16_t>(c - 0x20) : c;
}

// Returns -1, 0 or 1 from the folded units, so "abc" equals "ABC"; a name that is a prefix of the
// other sorts first, and since letters fold upward "_x" (0x5F) sorts after "ax" (folded 0x41).
int CompareNames(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Folded(a[i]), y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Subkey decides first and name only within equal subkeys; entries whose subkey and name differ
// only in letter case are neither before the other, and type and bytes never take part.
bool Before(const STOREENTRY& a, const STOREENTRY& b) {
  const int subkey = CompareNames(a.subkey, b.subkey);
  return subkey != 0 ? subkey < 0 : CompareNames(a.name, b.name) < 0;
}

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;  // FNV-1a
constexpr std::uint64_t kHashPrime = 0x100000001b3ull;

void HashBytes(std::uint64_t* h, const void* data, std::size_t size) {
  const auto* p = static_cast<const BYTE*>(data);
  for (std::size_t i = 0; i < size; ++i) *h = (*h ^ p[i]) * kHashPrime;
}

void HashWord(std::uint64_t* h, std::uint32_t v) {
  const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                         static_cast<BYTE>(v >> 24)};
  HashBytes(h, bytes, 4);
}

// The length goes in before the characters so that subkey "ab" with name "c" hashes unlike "a"
// with "bc"; characters are folded first, so names differing only in case hash alike.
void HashName(std::uint64_t* h, const std::u16string& name) {
  HashWord(h, static_cast<std::uint32_t>(name.size()));
  for (char16_t c : name) {
    const char16_t f = Folded(c);
    const BYTE bytes[2] = {static_cast<BYTE>(f), static_cast<BYTE>(f >> 8)};
    HashBytes(h, bytes, 2);
  }
}

// Serialised image: "PXIM", a version word, the entry count, then each
// entry as subkey and name (character count and UTF-16LE characters), type,
// byte count and bytes; all words 32-bit little-endian.
constexpr BYTE kImageMagic[4] = {'P', 'X', 'I', 'M'};
constexpr std::uint32_t kImageVersion = 1;

void PutWord(std::vector<BYTE>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutName(std::vector<BYTE>* out, const std::u16string& name) {
  PutWord(out, static_cast<std::uint32_t>(name.size()));
  for (char16_t c : name) {
    out->push_back(static_cast<BYTE>(c));
    out->push_back(static_cast<BYTE>(c >> 8));
  }
}

// Each check compares against the bytes left (size_ - at_) instead of adding to at_, so a huge
// count cannot wrap, and at_ moves only after a check passes.
class Reader {
 public:
  Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool Word(std::uint32_t* v) {
    if (size_ - at_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= std::uint32_t{data_[at_ + i]} << (8 * i);
    at_ += 4;
    return true;
  }
  bool Name(std::u16string* name) {
    std::uint32_t chars = 0;
    // Halving what is left avoids multiplying chars by two; with 7 bytes left a count of 4 fails,
    // since 7 / 2 is 3.
    if (!Word(&chars) || (size_ - at_) / 2 < chars) return false;
    name->resize(chars);
    for (std::uint32_t i = 0; i < chars; ++i, at_ += 2)
      (*name)[i] = static_cast<char16_t>(data_[at_] | data_[at_ + 1] << 8);
    return true;
  }
  bool Bytes(std::vector<BYTE>* bytes) {
    std::uint32_t count = 0;
    if (!Word(&count) || size_ - at_ < count) return false;
    bytes->assign(data_ + at_, data_ + at_ + count);
    at_ += count;
    return true;
  }
  bool Skip(const BYTE* expected, std::size_t n) {
    if (size_ - at_ < n || std::memcmp(data_ + at_, expected, n) != 0) return false;
    at_ += n;
    return true;
  }
  bool AtEnd() const { return at_ == size_; }
  std::size_t Left() const { return size_ - at_; }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

std::u16string FoldStoreName(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& c : folded) c = Folded(c);
  return folded;
}

bool SameStoreName(const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) == 0; }

void SortStoreImage(STOREIMAGE* image) { std::stable_sort(image->begin(), image->end(), Before); }

const STOREENTRY* FindStoreEntry(const STOREIMAGE& image, const std::u16string& subkey,
                                 const std::u16string& name) {
  // Only subkey and name matter to Before, so this probe's type and bytes are filler; the image
  // must already be sorted with Before, and the first entry not before the probe matches only if
  // the probe is not before it either.
  const STOREENTRY key{subkey, name, 0, {}};
  auto at = std::lower_bound(image.begin(), image.end(), key, Before);
  return at != image.end() && !Before(key, *at) ? &*at : nullptr;
}

// The hash follows the image's present order, so callers sort both images before comparing hashes
// for the same content.
std::uint64_t StoreImageHash(const STOREIMAGE& image) {
  std::uint64_t h = kHashStart;
  HashWord(&h, static_cast<std::uint32_t>(image.size()));
  for (const STOREENTRY& e : image) {
    HashName(&h, e.subkey);
    HashName(&h, e.name);
    HashWord(&h, e.type);
    HashWord(&h, static_cast<std::uint32_t>(e.bytes.size()));
    HashBytes(&h, e.bytes.data(), e.bytes.size());
  }
  return h;
}

std::vector<BYTE> SerializeStoreImage(const STOREIMAGE& image) {
  std::vector<BYTE> out(kImageMagic, kImageMagic + 4);
  PutWord(&out, kImageVersion);
  PutWord(&out, static_cast<std::uint32_t>(image.size()));
  for (const STOREENTRY& e : image) {
    PutName(&out, e.subkey);
    PutName(&out, e.name);
    PutWord(&out, e.type);
    PutWord(&out, static_cast<std::uint32_t>(e.bytes.size()));
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  return out;
}

bool ParseStoreImage(const BYTE* data, std::size_t size, STOREIMAGE* image) {
  image->clear();
  Reader in(data, size);
  std::uint32_t version = 0, count = 0;
  if (!in.Skip(kImageMagic, 4) || !in.Word(&version) || version != kImageVersion || !in.Word(&count)) return false;
  // Every entry takes at least its four words: a count beyond that is damage.
  if (count > in.Left() / 16) return false;
  // With the check above, 40 remaining bytes allow a count of at most 2, so reserve never asks for
  // more entries than the data could hold.
  image->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    STOREENTRY e;
    // Any short field ends the parse with false while the entries pushed so far stay in image, so
    // callers go by the return value.
    if (!in.Name(&e.subkey) || !in.Name(&e.name) || !in.Word(&e.type) || !in.Bytes(&e.bytes)) return false;
    image->push_back(std::move(e));
  }
  if (!in.AtEnd()) return false;
  SortStoreImage(image);
  return true;
}

void AppendStoreChunks(STOREIMAGE* image, const std::u16string& subkey, const std::u16string& prefix,
                       const BYTE* data, std::size_t size) {
  // n counts from 1: a size of 2.5 times STORE_CHUNK_BYTES gives prefix1, prefix2 and prefix3, the
  // last with the remaining half chunk, and size 0 appends nothing. Entries go at the end
  // unsorted, and once sorted "prefix10" comes before "prefix2" because names compare as text.
  for (std::size_t offset = 0, n = 1; offset < size; offset += STORE_CHUNK_BYTES, ++n) {
    const std::size_t bytes = std::min<std::size_t>(STORE_CHUNK_BYTES, size - offset);
    image->push_back(STOREENTRY{subkey, StoreChunkName(prefix, n), REG_BINARY,
                                std::vector<BYTE>(data + offset, data + offset + bytes)});
  }
}

std::u16string StoreChunkName(const std::u16string& prefix, std::size_t n) {
  std::u16string name = prefix;
  for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  return name;
}

bool IsStoreChunkName(const std::u16string& name, const std::u16string& prefix) {
  // At least one character must follow the prefix, the prefix matches without regard to case and
  // the rest are all ASCII digits; "DATA07" passes for prefix "data" though StoreChunkName writes
  // no leading zero.
  if (name.size() <= prefix.size() || !SameStoreName(name.substr(0, prefix.size()), prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char16_t c) { return c >= u'0' && c <= u'9'; });
}
