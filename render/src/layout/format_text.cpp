#include "layout/format_text.h"

#include <cstring>

namespace {

// Appends to a bounded buffer, keeping room for the NUL.
struct Sink {
  char* out;
  size_t size;
  size_t used = 0;
  void Put(char c) {
    if (used + 1 < size) out[used++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
};

// Digits of an unsigned value in base 10 or 16, most significant first.
int Digits(DWORD v, DWORD base, char* digits) {
  char tmp[16];
  int n = 0;
  do {
    tmp[n++] = "0123456789ABCDEF"[v % base];
    v /= base;
  } while (v != 0);
  for (int i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
  return n;
}

// A field: sign, then the fill up to the width, then the body. A zero fill
// goes between the sign and the digits; a blank fill before the sign.
void PutField(Sink* sink, bool negative, const char* body, int width, bool zeroFill) {
  int len = int(std::strlen(body)) + (negative ? 1 : 0);
  int fill = width > len ? width - len : 0;
  if (!zeroFill)
    while (fill-- > 0) sink->Put(' ');
  if (negative) sink->Put('-');
  if (zeroFill)
    while (fill-- > 0) sink->Put('0');
  sink->Put(body);
}

// 24.8 fixed point: integer part, then up to three decimals of the fraction.
void FixedBody(LONG value, bool* negative, char* body) {
  *negative = value < 0;
  DWORD magnitude = *negative ? DWORD(0) - DWORD(value) : DWORD(value);
  DWORD whole = magnitude >> 8;
  DWORD thousandths = ((magnitude & 0xFF) * 1000 + 128) / 256;
  if (thousandths == 1000) {
    ++whole;
    thousandths = 0;
  }
  int n = Digits(whole, 10, body);
  if (thousandths != 0) {
    body[n++] = '.';
    char frac[3] = {char('0' + thousandths / 100), char('0' + thousandths / 10 % 10), char('0' + thousandths % 10)};
    int keep = frac[2] != '0' ? 3 : frac[1] != '0' ? 2 : 1;
    for (int i = 0; i < keep; ++i) body[n++] = frac[i];
  }
  body[n] = '\0';
  if (whole == 0 && thousandths == 0) *negative = false;
}

}  // namespace

int FormatText(char* out, size_t size, const char* format, std::initializer_list<FORMATARG> args) {
  if (out == nullptr || size == 0) return 0;
  Sink sink{out, size};
  const FORMATARG* arg = args.begin();
  auto next = [&]() -> FORMATARG {
    return arg != args.end() ? *arg++ : FORMATARG(LONG(0));
  };
  for (const char* f = format ? format : ""; *f; ++f) {
    if (*f != '%') {
      sink.Put(*f);
      continue;
    }
    if (*++f == '\0') break;  // a "%" at the end
    bool zeroFill = *f == '0';
    if (zeroFill) ++f;
    int width = 0;
    while (*f >= '0' && *f <= '9') {
      if (width < 1000) width = width * 10 + (*f - '0');
      ++f;
    }
    if (*f == '\0') break;
    char body[40];
    bool negative = false;
    switch (*f) {
      case 'd':
      case 'l': {
        LONG v = next().value;
        negative = v < 0;
        body[Digits(negative ? DWORD(0) - DWORD(v) : DWORD(v), 10, body)] = '\0';
        break;
      }
      case 'u':
        body[Digits(DWORD(next().value), 10, body)] = '\0';
        break;
      case 'x':
      case 'X':
        body[Digits(DWORD(next().value), 16, body)] = '\0';
        break;
      case 'c':
        body[0] = char(next().value);
        body[1] = '\0';
        break;
      case 'b':
        std::strcpy(body, next().value ? "true" : "false");
        break;
      case 'f':
        FixedBody(next().value, &negative, body);
        break;
      case 's': {
        const char* text = next().text;
        sink.Put(text ? text : "");
        continue;
      }
      default:
        sink.Put(*f);
        continue;
    }
    PutField(&sink, negative, body, width, zeroFill);
  }
  out[sink.used] = '\0';
  return int(sink.used);
}
