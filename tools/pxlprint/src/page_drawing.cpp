// A page's drawing calls on the DC: the page is mapped so that one logical
// unit is a hundredth of a point from the page's top-left corner (the DC's
// device pixels start at the printable area), then each call runs with the
// DC's pen, brush and clip, which the calls change as they come.
#include "page_drawing.h"
#include "text_calls.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "direct_jpeg.h"
#include "image_calls.h"

namespace pxlprint {
namespace {

// DrawPage's mapping makes 7200 units (72 points) span one inch of device pixels.
constexpr int kUnitsPerPoint = 100;

// Rounds to the nearest unit: 10.5 points become 1050, and 0.004 points become 0.
int Units(double points) { return int(std::lround(points * kUnitsPerPoint)); }

std::vector<POINT> PointsOf(const Drawing& d, size_t from = 0) {
  std::vector<POINT> pts;
  // Takes the numbers from `from` on in pairs as x, y; a last odd number is dropped, so {10, 20,
  // 30} yields the single point (1000, 2000).
  for (size_t i = from; i + 1 < d.numbers.size(); i += 2) pts.push_back({Units(d.numbers[i]), Units(d.numbers[i + 1])});
  return pts;
}

bool Has(const Drawing& d, const std::string& word) {
  for (const std::string& w : d.words) {
    if (w == word) return true;
  }
  return false;
}

// Objects the page made; each is selected out and deleted at the end.
class PageObjects {
 public:
  explicit PageObjects(HDC hdc) : hdc_(hdc) {}
  // Stock objects go back in first, so none of the made objects is still selected when it is
  // deleted; the clip is dropped too.
  ~PageObjects() {
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc_, GetStockObject(DEVICE_DEFAULT_FONT));
    SelectClipRgn(hdc_, nullptr);
    for (HGDIOBJ h : made_) DeleteObject(h);
  }
  // A null handle is refused before it is recorded; any other is recorded for deletion even if
  // selecting it fails.
  bool Select(HGDIOBJ h) {
    if (h == nullptr) return false;
    made_.push_back(h);
    return SelectObject(hdc_, h) != nullptr;
  }
  // Regions are only recorded for deletion at the page's end; the caller selects them.
  HRGN Keep(HRGN r) {
    if (r) made_.push_back(r);
    return r;
  }
  double textAngle = 0;  // of the font selected, which the page's end deselects

 private:
  HDC hdc_;
  std::vector<HGDIOBJ> made_;
};

HPEN MakePen(const Drawing& d) {
  // The width is in points. Zero gives a one-pixel cosmetic pen, for which the cap and join words
  // are not read.
  const DWORD width = DWORD(Units(d.numbers[0]));
  static constexpr struct {
    const char* name;
    DWORD style;
  } kStyles[] = {{"dash", PS_DASH}, {"dot", PS_DOT}, {"dashdot", PS_DASHDOT}, {"dashdotdot", PS_DASHDOTDOT}, {"alternate", PS_ALTERNATE}};
  DWORD style = PS_SOLID;
  // Later entries win: a drawing with both "dash" and "dot" gets a dotted pen, and one with none
  // gets a solid pen.
  for (const auto& s : kStyles) {
    if (Has(d, s.name)) style = s.style;
  }
  const LOGBRUSH brush{BS_SOLID, d.colours[0], 0};
  if (width == 0) return ExtCreatePen(PS_COSMETIC | style, 1, &brush, 0, nullptr);
  DWORD cap = Has(d, "cap=square") ? PS_ENDCAP_SQUARE : Has(d, "cap=flat") ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
  DWORD join = Has(d, "join=bevel") ? PS_JOIN_BEVEL : Has(d, "join=miter") ? PS_JOIN_MITER : PS_JOIN_ROUND;
  return ExtCreatePen(PS_GEOMETRIC | style | cap | join, width, &brush, 0, nullptr);
}

// A square pattern of diagonal bands, one colour each, as a packed DIB.
HBRUSH MakePattern(const Drawing& d) {
  // numbers[0] is the bit depth and numbers[1] the side in pixels. Depths up to 8 use the colours
  // as a palette; other depths write each pixel's colour in three bytes.
  const int depth = int(d.numbers[0]), size = int(d.numbers[1]);
  const int n = int(d.colours.size());
  const bool indexed = depth <= 8;
  // Rows are padded to whole 32-bit words: 10 pixels at 4 bits is 40 bits, rounded up to 64, which
  // is 8 bytes.
  const int stride = (size * depth + 31) / 32 * 4;
  // The buffer starts zeroed, which the 1- and 4-bit cases need because they OR bits into a row.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + (indexed ? 4 * n : 0) + size_t(stride) * size);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *head = {sizeof(BITMAPINFOHEADER), size, -size, 1, WORD(depth), BI_RGB, 0, 0, 0, DWORD(indexed ? n : 0), 0};
  BYTE* p = dib.data() + sizeof(BITMAPINFOHEADER);
  if (indexed) {
    // Palette entries are written blue, green, red, then a zero byte, taking bits 16 to 23 of the
    // COLORREF first.
    for (unsigned c : d.colours) {
      *p++ = BYTE(c >> 16);
      *p++ = BYTE(c >> 8);
      *p++ = BYTE(c);
      *p++ = 0;
    }
  }
  for (int y = 0; y < size; ++y) {
    BYTE* row = p + y * stride;
    for (int x = 0; x < size; ++x) {
      // Colours cycle along the diagonals. With size 8 and two colours, x + y from 0 to 3 gives
      // colour 0, 4 to 7 gives colour 1, and 8 wraps back to 0.
      const int index = ((x + y) * n / size) % n;
      switch (depth) {
        // 1-bit pixels fill each byte from its high bit, and 4-bit pixels from its high nibble.
        case 1: row[x / 8] |= BYTE(index << (7 - x % 8)); break;
        case 4: row[x / 2] |= BYTE(index << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = BYTE(index); break;
        default:
          row[3 * x] = BYTE(d.colours[index] >> 16);
          row[3 * x + 1] = BYTE(d.colours[index] >> 8);
          row[3 * x + 2] = BYTE(d.colours[index]);
      }
    }
  }
  return CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
}

// "solid" and the six hatch names, listed in the order of the system's HS_ values 0 to 5, get
// stock brush kinds; any other kind or hatch name becomes a pattern brush.
HBRUSH MakeBrush(const Drawing& d) {
  const std::string& kind = d.words[0];
  if (kind == "solid") return CreateSolidBrush(d.colours[0]);
  if (kind == "hatch") {
    static constexpr const char* kHatches[] = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
    for (int i = 0; i < 6; ++i) {
      if (d.words[1] == kHatches[i]) return CreateHatchBrush(i, d.colours[0]);
    }
  }
  return MakePattern(d);
}

// An unknown mix name falls back to plain copying.
int Rop(const std::string& name) {
  static constexpr struct {
    const char* name;
    int rop;
  } kRops[] = {{"copy", R2_COPYPEN}, {"xor", R2_XORPEN},    {"and", R2_MASKPEN}, {"or", R2_MERGEPEN},
               {"notcopy", R2_NOTCOPYPEN}, {"black", R2_BLACK}, {"white", R2_WHITE}, {"nop", R2_NOP}};
  for (const auto& r : kRops) {
    if (name == r.name) return r.rop;
  }
  return R2_COPYPEN;
}

// A logical rectangle as a device region.
HRGN DeviceRectRgn(HDC hdc, const Drawing& d) {
  // Clip regions are in device coordinates, so the corners go through the page's mapping first.
  POINT corners[2] = {{Units(d.numbers[0]), Units(d.numbers[1])}, {Units(d.numbers[2]), Units(d.numbers[3])}};
  LPtoDP(hdc, corners, 2);
  return CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

bool Clip(HDC hdc, PageObjects& objects, const Drawing& d) {
  const std::string& kind = d.words[0];
  auto n = [&](size_t i) { return Units(d.numbers[i]); };
  // "rect" and "exclude" take logical coordinates directly, and "union" ORs a device rectangle
  // into the clip. Any other kind ANDs a polygon of the drawing's points, filled in alternate
  // mode.
  if (kind == "none") return SelectClipRgn(hdc, nullptr) != RGN_ERROR;
  if (kind == "rect") return IntersectClipRect(hdc, n(0), n(1), n(2), n(3)) != RGN_ERROR;
  if (kind == "exclude") return ExcludeClipRect(hdc, n(0), n(1), n(2), n(3)) != RGN_ERROR;
  if (kind == "union") return ExtSelectClipRgn(hdc, objects.Keep(DeviceRectRgn(hdc, d)), RGN_OR) != RGN_ERROR;
  std::vector<POINT> pts = PointsOf(d);
  LPtoDP(hdc, pts.data(), int(pts.size()));
  return ExtSelectClipRgn(hdc, objects.Keep(CreatePolygonRgn(pts.data(), int(pts.size()), ALTERNATE)), RGN_AND) !=
         RGN_ERROR;
}

// One drawing call; a call that knows why it failed says so in `why`.
bool Run(HDC hdc, PageObjects& objects, const Drawing& d, std::string* why) {
  // Calls are matched by name in turn; a name that matches none of them is handled as a clip.
  const std::string& c = d.call;
  auto n = [&](size_t i) { return Units(d.numbers[i]); };
  // Text first: a page of text is mostly text calls.
  if (c == "text") return DrawText(hdc, d, objects.textAngle);
  if (c == "directjpeg") return SendDirectJpeg(hdc, d, why);
  if (c == "image") return DrawImage(hdc, d);
  if (c == "line") {
    std::vector<POINT> pts = PointsOf(d);
    return Polyline(hdc, pts.data(), int(pts.size()));
  }
  if (c == "bezier") {
    std::vector<POINT> pts = PointsOf(d);
    return PolyBezier(hdc, pts.data(), DWORD(pts.size()));
  }
  if (c == "polygon") {
    std::vector<POINT> pts = PointsOf(d);
    return Polygon(hdc, pts.data(), int(pts.size()));
  }
  if (c == "rect") return Rectangle(hdc, n(0), n(1), n(2), n(3));
  if (c == "ellipse") return Ellipse(hdc, n(0), n(1), n(2), n(3));
  if (c == "roundrect") return RoundRect(hdc, n(0), n(1), n(2), n(3), n(4), n(5));
  if (c == "arc") return Arc(hdc, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7));
  if (c == "pie") return Pie(hdc, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7));
  if (c == "chord") return Chord(hdc, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7));
  // A pen with no numbers selects the null pen, so shapes get no outline.
  if (c == "pen") return d.numbers.empty() ? SelectObject(hdc, GetStockObject(NULL_PEN)) != nullptr : objects.Select(MakePen(d));
  if (c == "brush") {
    return d.words[0] == "none" ? SelectObject(hdc, GetStockObject(NULL_BRUSH)) != nullptr : objects.Select(MakeBrush(d));
  }
  if (c == "background") {
    if (!d.colours.empty()) SetBkColor(hdc, d.colours[0]);
    return SetBkMode(hdc, d.words[0] == "transparent" ? TRANSPARENT : OPAQUE) != 0;
  }
  if (c == "fill") return SetPolyFillMode(hdc, d.words[0] == "winding" ? WINDING : ALTERNATE) != 0;
  if (c == "rop") return SetROP2(hdc, Rop(d.words[0])) != 0;
  if (c == "path") {
    const std::string& w = d.words[0];
    if (w == "begin") return BeginPath(hdc);
    if (w == "end") return EndPath(hdc);
    if (w == "fill") return FillPath(hdc);
    if (w == "stroke") return StrokePath(hdc);
    if (w == "strokefill") return StrokeAndFillPath(hdc);
    // Any path word other than the five above turns the path into a clip, intersected with the
    // current one.
    return SelectClipPath(hdc, RGN_AND);
  }
  if (c == "font") {
    objects.textAngle = FontAngle(d);
    if (!objects.Select(MakeFont(d))) return false;
    // A face the system lacks prints in another: the user is told which.
    const std::string used = FaceInUse(hdc);
    std::string asked = d.raw[0];
    // A leading '@' is dropped from the requested face. The face in use is compared
    // case-insensitively with and without the '@', so only a real substitution is reported.
    if (!asked.empty() && asked[0] == '@') asked.erase(0, 1);
    if (!used.empty() && Lower(used) != Lower(asked) && Lower(used) != Lower("@" + asked)) {
      std::fprintf(stderr, "pxlprint: line %d: no face '%s' on this system; its text prints in '%s'\n", d.line,
                   asked.c_str(), used.c_str());
    }
    return true;
  }
  return Clip(hdc, objects, d);
}

}  // namespace

bool DrawPage(HDC hdc, const Page& page, std::string* error) {
  if (page.drawings.empty()) return true;
  // Logical units of 1/100 point; the device's origin is the printable area.
  const int dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  // 7200 logical units map to the device's dots per inch: at 600 dpi, 100 units (one point) cover
  // about 8.3 pixels.
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExtEx(hdc, 72 * kUnitsPerPoint, 72 * kUnitsPerPoint, nullptr);
  SetViewportExtEx(hdc, dpiX, dpiY, nullptr);
  // The viewport origin moves back by the physical offset so that logical (0, 0) is the paper's
  // corner rather than the printable area's.
  SetViewportOrgEx(hdc, -GetDeviceCaps(hdc, PHYSICALOFFSETX), -GetDeviceCaps(hdc, PHYSICALOFFSETY), nullptr);
  // Every page starts from the DC's defaults.
  SetBkMode(hdc, OPAQUE);
  SetBkColor(hdc, RGB(255, 255, 255));
  SetPolyFillMode(hdc, ALTERNATE);
  SetROP2(hdc, R2_COPYPEN);
  // Its destructor runs on every return below, restoring stock objects and deleting what the page
  // made.
  PageObjects objects(hdc);
  for (const Drawing& d : page.drawings) {
    std::string why;
    if (!Run(hdc, objects, d, &why)) {
      // The refusal is said once: the call's own reason when it has one.
      if (!why.empty()) {
        *error = "line " + std::to_string(d.line) + ": " + why;
        return false;
      }
      *error = "line " + std::to_string(d.line) + ": " + d.call + " failed";
      // When the call gave no reason, only a failed text call adds a detail, taken from
      // TextFailure.
      why = d.call == "text" ? TextFailure(hdc) : std::string();
      if (!why.empty()) *error += ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace pxlprint
