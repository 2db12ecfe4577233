/*
 * Converts between UTF-8 and UTF-16 one code point at a time: a decoder reads one code point and
 * advances an index, and an encoder appends it. The LoneSurrogate policy decides whether surrogate
 * values pass through or become U+FFFD. Malformed UTF-8 becomes one U+FFFD for each rejected
 * sequence.
 */
#include "kernel/utf.h"

namespace pxl {
namespace {
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Expects cp to be at most 0x10FFFF. For example, U+20AC takes the three-byte branch and gives
  // E2 82 AC.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  // For U+1F600, subtracting 0x10000 leaves 0xF600, which gives 0xD83D followed by 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

char32_t NextUtf16(std::u16string_view text, std::size_t& i) {
  char32_t c = text[i++];
  // Only a high surrogate followed by a low one is combined; a lone surrogate comes back as is,
  // for the caller's policy to handle.
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

bool NextUtf8(std::string_view text, std::size_t& i, char32_t& cp, LoneSurrogate lone) {
  auto b = static_cast<unsigned char>(text[i]);
  ++i;
  if (b < 0x80) {
    cp = b;
    return true;
  }
  // extra is the number of continuation bytes the lead byte promises; a stray continuation byte,
  // or a byte from 0xF8 up, gives 0 and is rejected after one byte is consumed.
  std::size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0) return false;
  cp = b & (0x3F >> extra);
  std::size_t k = 0;
  // Stops at the first byte that is not a continuation, without consuming it, so a cut-off
  // sequence costs one replacement and the next character still decodes.
  for (; k < extra && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++k, ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  // The minimums reject overlong forms; for example, C0 80 decodes to 0, below the two-byte
  // minimum of 0x80.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  return k == extra && cp >= kMin[extra] && cp <= 0x10FFFF &&
         (lone == LoneSurrogate::kKeep || !IsSurrogate(cp));
}

std::string Utf16ToUtf8(std::u16string_view text, LoneSurrogate lone) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextUtf16(text, i);
    AppendUtf8(out, lone == LoneSurrogate::kReplace && IsSurrogate(c) ? 0xFFFD : c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text, LoneSurrogate lone) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    AppendUtf16(out, NextUtf8(text, i, cp, lone) ? cp : 0xFFFD);
  }
  return out;
}

}  // namespace pxl
