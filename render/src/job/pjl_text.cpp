#include "job/pjl_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kernel/code_page.h"

std::string SanitizePjlText(const char* text, size_t maxBytes, bool quoted) {
  std::string out;
  if (text == nullptr) return out;
  size_t n = 0;
  while (n < maxBytes && text[n] != '\0') ++n;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    BYTE b = BYTE(text[i]);
    if (IsDBCSLeadByte(b)) {
      // A lead byte at the cut, or one without its trail byte, is left out:
      // it would join whatever the printer reads next.
      if (i + 1 >= n || BYTE(text[i + 1]) < 0x40) continue;
      out += char(b);
      out += text[++i];
      continue;
    }
    bool unsafe = b < 0x20 || b == 0x7F || (quoted && b == '"');
    out += unsafe ? PJL_REPLACEMENT : char(b);
  }
  return out;
}

PjlText& PjlText::Bytes(const char* bytes, size_t count) {
  if (overflowed_ || count >= cap_ - len_) {
    overflowed_ = true;
    return *this;
  }
  std::memcpy(buf_ + len_, bytes, count);
  len_ += count;
  buf_[len_] = '\0';
  return *this;
}

PjlText& PjlText::Fixed(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0 || size_t(n) >= sizeof line) {
    overflowed_ = true;
    return *this;
  }
  return Bytes(line, size_t(n));
}

PjlText& PjlText::Outside(const char* text, size_t maxBytes, bool quoted) {
  std::string safe = SanitizePjlText(text, maxBytes, quoted);
  return Bytes(safe.data(), safe.size());
}
