// The message formatter: the platform's wide printf conversions over a
// list of typed arguments, so that a format can never read an argument that
// was not passed, and a text that grows as it needs.

#include "constraints/message_format.h"

#include <cstring>

namespace {

// The argument order a prefix "%<digits>@" gives, or false without one.
bool ReadOrderPrefix(LPCWSTR format, int order[9], int* orders, LPCWSTR* rest) {
  // Reads at most nine order digits after the "%"; for "%21@..." order becomes {2,1} and orders 2.
  // A tenth digit, no digit, or a missing "@" all fail.
  if (format[0] != u'%') return false;
  int n = 0;
  const WCHAR* p = format + 1;
  while (*p >= u'1' && *p <= u'9' && n < 9) order[n++] = *p++ - u'0';
  // On failure *rest is left alone, so the caller keeps the whole format as the text to scan.
  if (n == 0 || *p != u'@') return false;
  *orders = n;
  *rest = p + 1;
  return true;
}

// Appends a formatted integer: digits are gathered least significant first, then reversed into
// body after any sign and "0x" prefix. For example, 255 in base 16 with alternate, zero and width
// 8 gives "0x" + "0000" + "ff".
void AppendNumber(std::u16string* out, DWORD magnitude, bool negative, int base, bool upper, int width,
                  bool left, bool zero, int precision, bool alternate) {
  WCHAR digits[16];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The do-while gives one digit even for magnitude 0. A 32-bit value needs at most 10 decimal or
  // 8 hex digits, so the 16 slots are enough.
  do {
    digits[n++] = static_cast<WCHAR>(set[magnitude % base]);
    magnitude /= base;
  } while (magnitude != 0);
  std::u16string body;
  if (negative) body += u'-';
  if (alternate && base == 16) body += upper ? u"0X" : u"0x";
  // Precision sets a minimum digit count: 42 with precision 5 becomes "00042".
  for (int i = n; i < precision; ++i) body += u'0';
  while (n > 0) body += digits[--n];
  int pad = width - static_cast<int>(body.size());
  if (pad <= 0) {
    *out += body;
  } else if (left) {
    *out += body;
    out->append(static_cast<std::size_t>(pad), u' ');
  } else if (zero && precision < 0) {
    std::size_t sign = (negative ? 1 : 0) + (alternate && base == 16 ? 2 : 0);
    out->append(body, 0, sign);
    out->append(static_cast<std::size_t>(pad), u'0');
    out->append(body, sign, std::u16string::npos);
  } else {
    out->append(static_cast<std::size_t>(pad), u' ');
    *out += body;
  }
}

}  // namespace

// Output accumulates in *out; any failure clears it, so a caller never gets a partial text.
bool FormatPositional(std::u16string* out, LPCWSTR format, const FormatArg* args, std::size_t count) {
  out->clear();
  if (format == nullptr) return false;
  int order[9] = {};
  int orders = 0;
  LPCWSTR rest = format;
  const bool reordered = ReadOrderPrefix(format, order, &orders, &rest);
  std::size_t conversion = 0;
  // Hands out the next argument in order. With the prefix "%21@", the first conversion takes
  // args[1] and the second args[0]. A third fails because only two orders were given.
  auto next = [&](const FormatArg** arg) {
    std::size_t index = conversion++;
    if (reordered) {
      if (index >= static_cast<std::size_t>(orders)) return false;
      index = static_cast<std::size_t>(order[index] - 1);
    }
    if (index >= count) return false;
    *arg = &args[index];
    return true;
  };
  // Scanning starts after any order prefix.
  for (const WCHAR* p = rest; *p != u'\0'; ++p) {
    if (*p != u'%') {
      *out += *p;
      continue;
    }
    ++p;
    // "%%" writes one percent sign and takes no argument.
    if (*p == u'%') {
      *out += u'%';
      continue;
    }
    bool left = false, zero = false, alternate = false;
    for (;; ++p) {
      if (*p == u'-') left = true;
      else if (*p == u'0') zero = true;
      else if (*p == u'#') alternate = true;
      else break;
    }
    int width = 0;
    while (*p >= u'0' && *p <= u'9' && width < 1000) width = width * 10 + (*p++ - u'0');
    int precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      while (*p >= u'0' && *p <= u'9' && precision < 1000) precision = precision * 10 + (*p++ - u'0');
    }
    bool shortSize = false;
    // "h" keeps the low 16 bits. "l" is the same as no size, since every number argument is four
    // bytes.
    if (*p == u'l' || *p == u'h') shortSize = *p++ == u'h';
    const FormatArg* arg = nullptr;
    WCHAR kind = *p;
    // A format ending in "%" or a conversion with no argument left fails the whole text.
    if (kind == u'\0' || !next(&arg)) {
      out->clear();
      return false;
    }
    if (kind == u's' || kind == u'S') {
      if (arg->kind != FormatArg::kText) {
        out->clear();
        return false;
      }
      // A null text shows as "(null)", and the precision cuts it: "%.2s" of "abc" gives "ab".
      std::u16string text = arg->text != nullptr ? arg->text : u"(null)";
      if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) text.resize(static_cast<std::size_t>(precision));
      int pad = width - static_cast<int>(text.size());
      if (pad > 0 && !left) out->append(static_cast<std::size_t>(pad), u' ');
      *out += text;
      if (pad > 0 && left) out->append(static_cast<std::size_t>(pad), u' ');
      continue;
    }
    if (arg->kind != FormatArg::kNumber) {
      out->clear();
      return false;
    }
    DWORD bits = arg->number;
    switch (kind) {
      case u'c': case u'C': {
        // A character 0 would end the text early: it is left out.
        const WCHAR ch = static_cast<WCHAR>(bits & 0xFFFF);
        int pad = width - (ch != u'\0' ? 1 : 0);
        if (pad > 0 && !left) out->append(static_cast<std::size_t>(pad), u' ');
        if (ch != u'\0') *out += ch;
        if (pad > 0 && left) out->append(static_cast<std::size_t>(pad), u' ');
        break;
      }
      case u'd': case u'i': {
        // With "h", the low 16 bits are sign-extended, so 0xFFFF prints as -1.
        LONG v = shortSize ? static_cast<SHORT>(bits & 0xFFFF) : static_cast<LONG>(bits);
        // Negating in unsigned arithmetic keeps the lowest LONG in range: 0x80000000 gives the
        // magnitude 2147483648.
        DWORD magnitude = v < 0 ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v);
        AppendNumber(out, magnitude, v < 0, 10, false, width, left, zero, precision, false);
        break;
      }
      case u'u':
        AppendNumber(out, shortSize ? bits & 0xFFFF : bits, false, 10, false, width, left, zero, precision, false);
        break;
      case u'x': case u'X':
        AppendNumber(out, shortSize ? bits & 0xFFFF : bits, false, 16, kind == u'X', width, left, zero, precision,
                     alternate);
        break;
      default:
        out->clear();
        return false;
    }
  }
  return true;
}

int FormatPositional(WCHAR* out, std::size_t capacity, LPCWSTR format, const FormatArg* args,
                     std::size_t count) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = u'\0';
  std::u16string text;
  // The text needs room for its terminator too: 5 characters need a capacity of at least 6.
  // Otherwise the buffer stays empty because of the write above.
  if (!FormatPositional(&text, format, args, count) || text.size() >= capacity) return 0;
  std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
  out[text.size()] = u'\0';
  return static_cast<int>(text.size());
}

bool FormatValueText(bool whole, std::u16string* out, LONG divisor, WORD type, const ITEMVALUE* value) {
  out->clear();
  if (value == nullptr) return false;
  bool isSigned = false;
  LONG s = 0;
  DWORD u = 0;
  switch (type) {
    case ITEMTYPE_I16: isSigned = true; s = value->s; break;
    case ITEMTYPE_I32: isSigned = true; s = value->l; break;
    case ITEMTYPE_U16: u = value->w; break;
    case ITEMTYPE_U32: u = value->dw; break;
    case ITEMTYPE_WTEXT:
      if (value->psz != nullptr) *out = value->psz;
      return true;
    default: return false;
  }
  // Divisor 0 is treated like 1, so the value is never divided by zero.
  if (divisor == 1 || divisor == 0) {
    if (isSigned) return FormatMessageText(out, u"%ld", s);
    return FormatMessageText(out, u"%lu", u);
  }
  // The magnitude and the sign apart, so that -5 tenths shows as -0.5.
  const DWORD d = divisor < 0 ? 0u - static_cast<DWORD>(divisor) : static_cast<DWORD>(divisor);
  const bool negative = isSigned && s < 0;
  const DWORD magnitude = isSigned ? (negative ? 0u - static_cast<DWORD>(s) : static_cast<DWORD>(s)) : u;
  const DWORD quotient = magnitude / d, remainder = magnitude % d;
  // Here -5 with divisor 10 has quotient 0 and prints "0" with no minus, while -15 prints "-1".
  if (whole) {
    if (negative && quotient != 0) return FormatMessageText(out, u"-%lu", quotient);
    return FormatMessageText(out, u"%lu", quotient);
  }
  // With divisor 100 the remainder takes two digits, so 105 shows as "1.05". With divisor 10, -15
  // shows as "-1.5".
  return FormatMessageText(out, d == 100 ? u"%s%lu.%02lu" : u"%s%lu.%lu", negative ? u"-" : u"", quotient,
                           remainder);
}
