// Text on a page: fonts by face name, size, style and angle; strings in a
// colour and alignment, through the front end's text calls.
#include "text_calls.h"

#include <cmath>
#include <cstdlib>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"

namespace pxlprint {
namespace {

constexpr int kUnitsPerPoint = 100;

// The value of a key=value word, or empty.
std::string Value(const Drawing& d, const std::string& key) {
  for (const std::string& w : d.words) {
    if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
  }
  return {};
}

bool Has(const Drawing& d, const char* word) {
  for (const std::string& w : d.words) {
    if (w == word) return true;
  }
  return false;
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      out.push_back(char16_t((c & 0x1F) << 6 | (s[i + 1] & 0x3F)));
      i += 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      out.push_back(char16_t((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F)));
      i += 3;
    } else {
      out.push_back(u'?');
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string FontRule(const Drawing& d) {
  if (d.raw.empty() || d.numbers.size() != 1 || d.numbers[0] <= 0 || d.numbers[0] > 1000) {
    return "font needs a \"face name\" and a size in points (above 0, at most 1000), then bold, italic, "
           "underline, strikeout or angle=DEGREES";
  }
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
  const std::string angle = Value(d, "angle");
  lf.lfEscapement = lf.lfOrientation = angle.empty() ? 0 : LONG(std::lround(std::strtod(angle.c_str(), nullptr) * 10));
  const std::u16string face = Utf16(d.raw[0]);
  face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), std::min<size_t>(face.size(), LF_FACESIZE - 1));
  return CreateFontIndirectW(&lf);
}

bool DrawText(HDC hdc, const Drawing& d) {
  const std::string align = Value(d, "align"), valign = Value(d, "valign");
  UINT a = align == "center" ? TA_CENTER : align == "right" ? TA_RIGHT : TA_LEFT;
  a |= valign == "top" ? TA_TOP : valign == "bottom" ? TA_BOTTOM : TA_BASELINE;
  SetTextAlign(hdc, a);
  SetTextColor(hdc, d.colours.empty() ? 0 : d.colours[0]);
  const std::u16string text = Utf16(d.raw[0]);
  return TextOutW(hdc, int(std::lround(d.numbers[0] * kUnitsPerPoint)), int(std::lround(d.numbers[1] * kUnitsPerPoint)),
                  reinterpret_cast<LPCWSTR>(text.data()), int(text.size()));
}

}  // namespace pxlprint
