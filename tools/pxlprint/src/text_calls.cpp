// Text on a page: fonts by face name, size, style and angle; strings in a
// colour and alignment, through the front end's text calls.
#include "text_calls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/last_error.h"
#include "utf8_text.h"
#include "win/errors.h"

namespace pxlprint {
namespace {

constexpr int kUnitsPerPoint = 100;

// The words after a text call's string or a font call's face: its
// options. The string or face is text whatever it says ("align=right",
// "bold").
std::span<const std::string> Options(const Drawing& d) {
  return d.words.empty() ? std::span<const std::string>() : std::span<const std::string>(d.words).subspan(1);
}

// The value of the first key=value option, or empty.
std::string_view Value(const Drawing& d, std::string_view key) {
  for (const std::string& w : Options(d)) {
    if (w.size() > key.size() && w[key.size()] == '=' && w.compare(0, key.size(), key) == 0) {
      return std::string_view(w).substr(key.size() + 1);
    }
  }
  return {};
}

bool Has(const Drawing& d, const char* word) {
  for (const std::string& w : Options(d)) {
    if (w == word) return true;
  }
  return false;
}

// The UTF-16 of a word its call's rule found to be UTF-8.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  size_t bad = 0;
  Utf8ToUtf16(s, &out, &bad);
  return out;
}

// Empty when the word is UTF-8, else what is wrong with it.
std::string Utf8Rule(const char* call, const char* what, const std::string& word) {
  size_t bad = 0;
  if (IsUtf8(word, &bad)) return {};
  return std::string(call) + "'s " + what + " is not UTF-8 (byte " + std::to_string(bad + 1) + ")";
}

// The most characters the device context takes in one text call; a longer
// string goes out in pieces of this many (a character and its surrogate
// half never apart).
constexpr size_t kPieceChars = 8192;

}  // namespace

std::string FontRule(const Drawing& d) {
  if (d.raw.empty() || d.numbers.size() != 1 || d.numbers[0] <= 0 || d.numbers[0] > 1000) {
    return "font needs a \"face name\" and a size in points (above 0, at most 1000), then bold, italic, "
           "underline, strikeout or angle=DEGREES";
  }
  if (std::string why = Utf8Rule("font", "face name", d.raw[0]); !why.empty()) return why;
  for (size_t i = 1; i < d.words.size(); ++i) {
    const std::string& w = d.words[i];
    if (w == "bold" || w == "italic" || w == "underline" || w == "strikeout") continue;
    char* end = nullptr;
    if (w.rfind("angle=", 0) == 0 && w.size() > 6) {
      std::strtod(w.c_str() + 6, &end);
      if (*end == 0) continue;
    }
    return "font does not know '" + w + "' (bold, italic, underline, strikeout, angle=DEGREES)";
  }
  return {};
}

std::string TextRule(const Drawing& d) {
  if (d.numbers.size() != 2 || d.raw.empty() || d.colours.size() > 1) {
    return "text needs x y in points, a \"string\", then optionally a #colour, align=left|center|right and "
           "valign=top|baseline|bottom";
  }
  if (std::string why = Utf8Rule("text", "string", d.raw[0]); !why.empty()) return why;
  for (size_t i = 1; i < d.words.size(); ++i) {
    const std::string& w = d.words[i];
    if (w == "align=left" || w == "align=center" || w == "align=right" || w == "valign=top" ||
        w == "valign=baseline" || w == "valign=bottom") {
      continue;
    }
    return "text does not know '" + d.raw[i] + "'";
  }
  return {};
}

HFONT MakeFont(const Drawing& d) {
  LOGFONTW lf{};
  lf.lfHeight = -LONG(std::lround(d.numbers[0] * kUnitsPerPoint));
  lf.lfWeight = Has(d, "bold") ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = Has(d, "italic");
  lf.lfUnderline = Has(d, "underline");
  lf.lfStrikeOut = Has(d, "strikeout");
  lf.lfEscapement = lf.lfOrientation = LONG(std::lround(FontAngle(d) * 10));
  const std::u16string face = Utf16(d.raw[0]);
  face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), std::min<size_t>(face.size(), LF_FACESIZE - 1));
  return CreateFontIndirectW(&lf);
}

std::string TextFailure(HDC hdc) {
  if (GetLastError() != ERROR_INVALID_DATA) return {};
  return "the face '" + FaceInUse(hdc) +
         "' is damaged: its glyphs can be neither sent to the printer as outlines nor drawn by the font engine";
}

std::string FaceInUse(HDC hdc) {
  WCHAR face[LF_FACESIZE * 2] = {};
  if (GetTextFaceW(hdc, int(std::size(face)), face) <= 0) return {};
  std::string out;
  for (const WCHAR* p = face; *p; ++p) {
    const char32_t c = *p;
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    } else {
      out += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

double FontAngle(const Drawing& d) {
  const std::string angle(Value(d, "angle"));
  return angle.empty() ? 0 : std::lround(std::strtod(angle.c_str(), nullptr) * 10) / 10.0;
}

bool DrawText(HDC hdc, const Drawing& d, double angle) {
  SetLastError(ERROR_SUCCESS);
  const std::string_view align = Value(d, "align"), valign = Value(d, "valign");
  const UINT vertical = valign == "top" ? TA_TOP : valign == "bottom" ? TA_BOTTOM : TA_BASELINE;
  SetTextColor(hdc, d.colours.empty() ? 0 : d.colours[0]);
  // The string in UTF-16: most fit a buffer on the stack.
  const std::string& string = d.raw[0];
  char16_t local[512];
  std::u16string large;
  char16_t* units = local;
  if (string.size() > std::size(local)) {
    large.resize(string.size());
    units = large.data();
  }
  size_t count = 0, bad = 0;
  Utf8ToUtf16(string, units, &count, &bad);
  const std::u16string_view text(units, count);
  auto call = [&](int x, int y, std::u16string_view piece) {
    return TextOutW(hdc, x, y, reinterpret_cast<LPCWSTR>(piece.data()), int(piece.size()));
  };
  const int x = int(std::lround(d.numbers[0] * kUnitsPerPoint)), y = int(std::lround(d.numbers[1] * kUnitsPerPoint));
  if (text.size() <= kPieceChars) {  // one call takes it
    SetTextAlign(hdc, (align == "center" ? TA_CENTER : align == "right" ? TA_RIGHT : TA_LEFT) | vertical);
    return call(x, y, text.empty() ? std::u16string_view() : text);
  }
  // The pieces of a long string, none splitting a surrogate pair.
  std::vector<std::u16string_view> pieces;
  for (size_t at = 0; at < text.size();) {
    size_t n = std::min(kPieceChars, text.size() - at);
    if (at + n < text.size() && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;
    pieces.push_back(text.substr(at, n));
    at += n;
  }
  // Each piece starts where the one before ends, along the turned baseline;
  // the alignment moves the start by the whole string's width.
  std::vector<LONG> widths;
  LONG total = 0;
  for (std::u16string_view piece : pieces) {
    SIZE size{};
    if (!GetTextExtentPoint32W(hdc, reinterpret_cast<LPCWSTR>(piece.data()), int(piece.size()), &size)) return false;
    widths.push_back(size.cx);
    total += size.cx;
  }
  const double radians = angle * 3.14159265358979323846 / 180;
  const double ux = std::cos(radians), uy = -std::sin(radians);
  double along = align == "center" ? -total / 2.0 : align == "right" ? -double(total) : 0;
  SetTextAlign(hdc, TA_LEFT | vertical);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!call(x + int(std::lround(along * ux)), y + int(std::lround(along * uy)), pieces[i])) return false;
    along += double(widths[i]);
  }
  return true;
}

}  // namespace pxlprint
