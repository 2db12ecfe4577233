// Text conversions between the ANSI code page and wide text, and the strict
// decimal parser.
#include <cstring>
#include <string>

#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "model/conversions.h"

namespace {

std::u16string Widen(UINT codePage, LPCSTR src) {
  int n = MultiByteToWideChar(codePage, 0, src, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, src, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));  // without the NUL
  return out;
}

std::string Narrow(UINT codePage, LPCWSTR src) {
  int n = WideCharToMultiByte(codePage, 0, src, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, src, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// The longest prefix of an ANSI text of at most max bytes that ends on a
// character boundary.
std::size_t WholeCharacters(UINT codePage, const std::string& text, std::size_t max) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

// Stores a converted text into a fixed destination, truncated, NUL last.
int StoreNarrow(UINT codePage, const std::string& text, LPSTR dst, int dstBytes) {
  std::size_t keep = WholeCharacters(codePage, text, static_cast<std::size_t>(dstBytes - 1));
  std::memcpy(dst, text.data(), keep);
  dst[keep] = '\0';
  dst[dstBytes - 1] = '\0';
  return static_cast<int>(keep);
}

}  // namespace

int AnsiToWideFixed(LPWSTR dst, LPCSTR src, int dstChars) {
  if (dst == nullptr || src == nullptr) return 0;
  std::u16string wide = Widen(CP_ACP, src);
  // Without a size the destination is taken to hold the whole text.
  std::size_t room = dstChars > 0 ? static_cast<std::size_t>(dstChars) : wide.size() + 1;
  std::size_t keep = wide.size() < room ? wide.size() : room - 1;
  std::memcpy(dst, wide.data(), keep * sizeof(WCHAR));
  dst[keep] = u'\0';
  dst[room - 1] = u'\0';
  return static_cast<int>(keep);
}

int WideToAnsiFixed(LPSTR dst, LPCWSTR src, int dstBytes) {
  if (dst == nullptr || src == nullptr || dstBytes <= 0) return 0;
  return StoreNarrow(CP_ACP, Narrow(CP_ACP, src), dst, dstBytes);
}

void CopyWideBounded(LPWSTR dst, LPCWSTR src, int count) {
  if (dst == nullptr || count <= 0) return;
  int i = 0;
  if (src != nullptr) {
    for (; i < count - 1 && src[i] != 0; ++i) dst[i] = src[i];
  }
  for (; i < count; ++i) dst[i] = 0;
}

int WideToMultiByteCount(UINT codePage, LPCWSTR src, LPSTR dst, int dstBytes) {
  if (src == nullptr || dstBytes < 0) return 0;
  std::string text = Narrow(codePage, src);
  if (dstBytes == 0) return static_cast<int>(text.size());
  if (dst == nullptr) return 0;
  return StoreNarrow(codePage, text, dst, dstBytes);
}

LPWSTR MultiByteToNewWide(UINT codePage, LPCSTR src, int* chars) {
  if (chars != nullptr) *chars = 0;
  if (src == nullptr) return nullptr;
  int count = 0;
  for (const char* p = src; *p != '\0'; ++p, ++count) {
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(*p)) && p[1] != '\0') ++p;
  }
  auto* out = static_cast<LPWSTR>(AllocLocked((static_cast<SIZE_T>(count) + 1) * sizeof(WCHAR)));
  if (out == nullptr) return nullptr;
  // Straight into the block when the wide text has one character per ANSI
  // character (the single-byte pages, and most double-byte text); else
  // through a copy, cut to the characters counted.
  const DWORD error = GetLastError();
  if (count > 0 && MultiByteToWideChar(codePage, 0, src, -1, out, count + 1) != count + 1) {
    SetLastError(error);
    std::memset(out, 0, (static_cast<std::size_t>(count) + 1) * sizeof(WCHAR));
    std::u16string wide = Widen(codePage, src);
    std::size_t keep = wide.size() < static_cast<std::size_t>(count) ? wide.size() : count;
    std::memcpy(out, wide.data(), keep * sizeof(WCHAR));
  }
  if (chars != nullptr) *chars = count;
  return out;
}

bool ParseInt32(LPCSTR text, LONG* value) {
  if (text == nullptr || value == nullptr) return false;
  bool negative = *text == '-';
  const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
  std::size_t n = std::strlen(digits);
  if (n == 0 || n > 10) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
  }
  // Ten digits compare as text against the limit of their sign.
  if (n == 10 && std::strcmp(digits, negative ? "2147483648" : "4294967295") > 0) return false;
  DWORD v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + static_cast<DWORD>(digits[i] - '0');
  *value = static_cast<LONG>(negative ? 0u - v : v);
  return true;
}
