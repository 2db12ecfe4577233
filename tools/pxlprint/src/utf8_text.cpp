// UTF-8 to UTF-16 in one pass over the string: runs of ASCII are checked
// and widened sixteen bytes at a time; every other sequence is decoded and
// checked on its own, by the kernel's reader.
#include "utf8_text.h"

#include <cstdint>
#include <cstring>

#include "kernel/utf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pxlprint {
namespace {

// How many bytes from `from` on are ASCII.
size_t AsciiRun(const unsigned char* p, size_t from, size_t size) {
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (high != 0) return i + size_t(__builtin_ctz(unsigned(high))) - from;
  }
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, p + i, 8);
    if (eight & 0x8080808080808080u) break;
  }
  while (i < size && p[i] < 0x80) ++i;
  return i - from;
}

// The character of the sequence at s[i] (whose first byte is not ASCII),
// read strictly as the kernel reads UTF-8, and the sequence's length; 0
// when it is not UTF-8.
int DecodeSequence(std::string_view s, size_t i, char32_t* code) {
  size_t next = i;
  return pxl::NextUtf8(s, next, *code) ? int(next - i) : 0;
}

}  // namespace

bool IsUtf8(std::string_view s, size_t* bad) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    i += AsciiRun(p, i, s.size());
    if (i == s.size()) break;
    char32_t code = 0;
    const int length = DecodeSequence(s, i, &code);
    if (length == 0) {
      *bad = i;
      return false;
    }
    i += size_t(length);
  }
  return true;
}

bool Utf8ToUtf16(std::string_view s, char16_t* out, size_t* units, size_t* bad) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  char16_t* w = out;
  bool ok = true;
  for (size_t i = 0; i < s.size();) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= s.size(); i += 16, w += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(bytes) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < s.size() && p[i] < 0x80; ++i) *w++ = char16_t(p[i]);
    if (i == s.size()) break;
    char32_t code = 0;
    const int length = DecodeSequence(s, i, &code);
    if (length == 0) {
      *bad = i;
      ok = false;
      break;
    }
    if (code >= 0x10000) {
      *w++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
      *w++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      *w++ = char16_t(code);
    }
    i += size_t(length);
  }
  *units = size_t(w - out);
  return ok;
}

bool Utf8ToUtf16(std::string_view s, std::u16string* out, size_t* bad) {
  out->resize(s.size());
  size_t units = 0;
  const bool ok = Utf8ToUtf16(s, out->data(), &units, bad);
  out->resize(units);
  return ok;
}

}  // namespace pxlprint
