// Conversions between the supported code pages and UTF-16. Page 1252 is a
// table of its own; the double-byte pairs of page 932 go through the C
// library's converter, one character at a time, so that a bad pair costs one
// default character and not the rest of the text.
#include "kernel/code_page.h"

#include <iconv.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "win/errors.h"

namespace {

std::atomic<UINT> g_ansi{1252};

// Bytes 0x80-0x9F of page 1252; the five bytes the page leaves unassigned map
// to the control character of the same value.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t k932Default = 0x30FB;  // what page 932 gives for a bad pair

UINT Resolve(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_OEMCP:
      return g_ansi.load();
    default:
      return codePage;
  }
}

bool Lead932(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One converter a direction, opened on first use and kept; calls are
// serialised since a converter keeps state.
struct Converter {
  std::mutex mutex;
  iconv_t toWide = reinterpret_cast<iconv_t>(-1);
  iconv_t toMulti = reinterpret_cast<iconv_t>(-1);
};
Converter& converter932() {
  static Converter* c = [] {
    auto* conv = new Converter;
    conv->toWide = iconv_open("UTF-16LE", "CP932");
    conv->toMulti = iconv_open("CP932", "UTF-16LE");
    return conv;
  }();
  return *c;
}

bool Iconv(iconv_t cd, const void* in, std::size_t inBytes, void* out, std::size_t* outBytes) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* inp = const_cast<char*>(static_cast<const char*>(in));
  char* outp = static_cast<char*>(out);
  std::size_t left = *outBytes;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::size_t r = iconv(cd, &inp, &inBytes, &outp, &left);
  if (r == static_cast<std::size_t>(-1) || inBytes != 0) return false;
  *outBytes -= left;
  return true;
}

// Decodes one character of page 932 at src[i]; returns false for a bad one
// (the default character is stored then).
bool Decode932(const BYTE* src, std::size_t n, std::size_t& i, std::u16string& out) {
  BYTE b = src[i];
  if (b < 0x80) {
    out += static_cast<char16_t>(b);
    ++i;
    return true;
  }
  if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
    out += static_cast<char16_t>(0xFEC0 + b);
    ++i;
    return true;
  }
  if (!Lead932(b) || i + 1 >= n) {
    out += k932Default;
    ++i;
    return false;
  }
  char16_t wide[2];
  std::size_t bytes = sizeof wide;
  Converter& c = converter932();
  std::lock_guard lock(c.mutex);
  if (Iconv(c.toWide, src + i, 2, wide, &bytes) && bytes == 2) {
    out += wide[0];
    i += 2;
    return true;
  }
  out += k932Default;
  i += 2;
  return false;
}

// Encodes one UTF-16 character (a surrogate pair counts as one) into page
// `page`; returns false when the page lacks it. UTF-8 writes U+FFFD for a
// lone surrogate and reports it.
bool Encode(UINT page, std::u16string_view src, std::size_t& i, std::string& out) {
  char32_t c = pxl::NextUtf16(src, i);
  if (page == CP_UTF8) {
    bool lone = c >= 0xD800 && c <= 0xDFFF;
    pxl::AppendUtf8(out, lone ? 0xFFFD : c);
    return !lone;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
    return true;
  }
  if (c >= 0x10000) return false;
  if (page == 1252) {
    if (c >= 0xA0 && c <= 0xFF) {
      out += static_cast<char>(c);
      return true;
    }
    for (int k = 0; k < 32; ++k) {
      if (k1252High[k] == c) {
        out += static_cast<char>(0x80 + k);
        return true;
      }
    }
    return false;
  }
  if (c >= 0xFF61 && c <= 0xFF9F) {
    out += static_cast<char>(c - 0xFEC0);
    return true;
  }
  char bytes[4];
  std::size_t len = sizeof bytes;
  char16_t unit = static_cast<char16_t>(c);
  Converter& conv = converter932();
  std::lock_guard lock(conv.mutex);
  if (!Iconv(conv.toMulti, &unit, 2, bytes, &len) || len == 0) return false;
  out.append(bytes, len);
  return true;
}

bool Supported(UINT page) { return page == 1252 || page == 932 || page == CP_UTF8; }

}  // namespace

UINT GetACP() { return g_ansi.load(); }
UINT GetOEMCP() { return g_ansi.load() == 932 ? 932 : 437; }
BOOL IsValidCodePage(UINT codePage) { return Supported(codePage) ? TRUE : FALSE; }
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE test) {
  return Resolve(codePage) == 932 && Lead932(test) ? TRUE : FALSE;
}
BOOL IsDBCSLeadByte(BYTE test) { return IsDBCSLeadByteEx(CP_ACP, test); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars) {
  UINT page = Resolve(codePage);
  if (!Supported(page) || src == nullptr || srcBytes == 0 || srcBytes < -1 || dstChars < 0 ||
      (dstChars > 0 && dst == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcBytes);
  const auto* bytes = reinterpret_cast<const BYTE*>(src);
  std::u16string out;
  bool clean = true;
  for (std::size_t i = 0; i < n;) {
    if (page == 1252) {
      BYTE b = bytes[i++];
      out += b >= 0x80 && b <= 0x9F ? k1252High[b - 0x80] : static_cast<char16_t>(b);
    } else if (page == 932) {
      clean &= Decode932(bytes, n, i, out);
    } else {
      char32_t cp;
      bool ok = pxl::NextUtf8(std::string_view(src, n), i, cp);
      pxl::AppendUtf16(out, ok ? cp : 0xFFFD);
      clean &= ok;
    }
  }
  if (!clean && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (dstChars == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(dstChars)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
  return static_cast<int>(out.size());
}

namespace {
std::atomic<unsigned long> g_wide_conversions{0};
}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  g_wide_conversions.fetch_add(1, std::memory_order_relaxed);
  UINT page = Resolve(codePage);
  if (!Supported(page) || src == nullptr || srcChars == 0 || srcChars < -1 || dstBytes < 0 ||
      (dstBytes > 0 && dst == nullptr) ||
      (page == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t n = 0;
  if (srcChars == -1) {
    while (src[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(srcChars);
  }
  const std::string fallback = defaultChar != nullptr && *defaultChar ? defaultChar : "?";
  std::string out;
  bool usedDefault = false;
  for (std::size_t i = 0; i < n;) {
    if (!Encode(page, std::u16string_view(src, n), i, out)) {
      if (page == CP_UTF8) {
        if (flags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        continue;  // the replacement character is already there
      }
      out += fallback;
      usedDefault = true;
    }
  }
  if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (dstBytes == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(dstBytes)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

namespace pxl {
unsigned long WideToMultiByteCalls() { return g_wide_conversions.load(std::memory_order_relaxed); }

UINT SetAnsiCodePage(UINT codePage) {
  if (codePage != 1252 && codePage != 932) return g_ansi.load();
  return g_ansi.exchange(codePage);
}
}  // namespace pxl

std::optional<std::u16string> pxl::AnsiToWide(LPCSTR text) {
  int chars = text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
  if (chars <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(chars), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), chars);
  wide.pop_back();  // the NUL
  return wide;
}
