// Text on a printer DC as the engine does it for a driver that hooks
// DrvTextOut: the logical font becomes an engine font of the face
// fontconfig finds (with bold and italic simulated when the face lacks
// them), the string becomes glyphs at device positions along the turned
// baseline, and the driver gets them with the DC's clip and colours.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dc_internal.h"
#include "dc_objects.h"
#include "font_config.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_text.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "screen/raster.h"
#include "win/errors.h"

namespace gdi {
namespace {

std::vector<std::string> g_folders;

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | c >> 6));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | c >> 12));
      out.push_back(char(0x80 | (c >> 6 & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::mutex& FontConfigLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// The host's configuration as FcInit reads it, but for the descriptions of
// the configuration files the system has on offer, which FcInit gathers by
// reading each of them too (a third of all it reads) and which nothing that
// matches or lists faces asks for. A configuration that does not read
// whole, or names no cache folder, is left to fontconfig's own loading,
// which has a fallback for it.
FcConfig* LoadHostConfig() {
  FcConfig* config = FcConfigCreate();
  bool ok = config != nullptr && FcConfigParseAndLoad(config, nullptr, FcTrue);
  if (ok) {
    FcStrList* caches = FcConfigGetCacheDirs(config);
    ok = caches != nullptr && FcStrListNext(caches) != nullptr;
    if (caches) FcStrListDone(caches);
  }
  ok = ok && FcConfigBuildFonts(config);
  if (ok) return config;
  if (config) FcConfigDestroy(config);
  return FcInitLoadConfigAndFonts();
}

FcConfig* g_config = nullptr;

}  // namespace

// The process's own configuration: every call here names it, so nothing
// else in the process depends on it (or pays for it) unless it asks.
FcConfig* FontConfig() {
  static const bool ready = [] {
    g_config = LoadHostConfig();
    std::atexit([] {
      if (g_config) FcConfigDestroy(g_config);
      FcFini();
    });
    return true;
  }();
  (void)ready;
  return g_config;
}

void AddFontFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(FontConfigLock());
  g_folders.push_back(folder);
  FcConfigAppFontAddDir(FontConfig(), reinterpret_cast<const FcChar8*>(folder.c_str()));
}

bool FindFace(const std::u16string& family, bool bold, bool italic, FaceFile* out) {
  std::lock_guard<std::mutex> lock(FontConfigLock());
  FcPattern* p = FcPatternCreate();
  const std::string name = Utf8(family);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(FontConfig(), p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(FontConfig(), p, &result);
  FcPatternDestroy(p);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  const bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (ok) {
    out->path = reinterpret_cast<const char*>(file);
    out->index = index;
  }
  FcPatternDestroy(match);
  return ok;
}

std::vector<std::u16string> StandInFamilies(const std::u16string& family) {
  std::vector<std::u16string> families;
  std::lock_guard<std::mutex> lock(FontConfigLock());
  FcPattern* p = FcPatternCreate();
  if (p == nullptr) return families;
  const std::string name = Utf8(family);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(FontConfig(), p, FcMatchPattern);
  // The configuration binds a family's stand-ins to it; the fallbacks any
  // name gets (the generic families and their faces) come weakly bound.
  FcValue value;
  FcValueBinding binding;
  for (int i = 1; FcPatternGetWithBinding(p, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (binding == FcValueBindingWeak || value.type != FcTypeString) break;
    const std::u16string wide = pxl::Utf8ToUtf16(reinterpret_cast<const char*>(value.u.s));
    if (wide != family && std::find(families.begin(), families.end(), wide) == families.end())
      families.push_back(wide);
  }
  FcPatternDestroy(p);
  return families;
}

namespace detail {

void ReleaseTextState(DrawState& state) {
  if (state.fontObject) DeleteFontObject(state.fontObject);
  state.fontObject = nullptr;
  state.fontSerial = 0;
}

void ReleaseTextObjects(TextObjects& kept) {
  if (kept.clip) DeleteClip(kept.clip);
  for (TextObjects::Solid* solid : {&kept.fore, &kept.back}) {
    if (solid->brush) DeleteBrush(solid->brush);
  }
  kept = {};
}

void ReleaseDocumentFaces(Dc& dc) {
  ReleaseTextState(dc.draw);
  dc.faces.Clear();
}

namespace {

constexpr double kPi = 3.14159265358979323846;

double Scale(const Affine& a) { return std::hypot(a.m21, a.m22); }

// The face of a family and style, through the DC's cache: found and opened
// the first time the document asks for it.
FaceRef CachedFace(FaceCache& cache, const std::u16string& family, bool bold, bool italic, FaceFile* file) {
  const auto key = std::make_tuple(family, bold, italic);
  auto found = cache.found.find(key);
  if (found == cache.found.end()) {
    FaceFile look;
    if (!FindFace(family, bold, italic, &look)) return nullptr;
    found = cache.found.emplace(key, look).first;
  }
  *file = found->second;
  const auto at = std::make_pair(file->path, file->index);
  auto opened = cache.opened.find(at);
  if (opened == cache.opened.end()) {
    FaceRef face = OpenFace(file->path, file->index);
    if (!face) return nullptr;
    opened = cache.opened.emplace(at, std::move(face)).first;
  }
  return opened->second;
}

// The engine font of the DC's logical font at its transform.
FONTOBJ* TextFont(Dc& dc) {
  DrawState& s = dc.draw;
  static const LOGFONTW kDefault = [] {
    LOGFONTW lf{};
    const std::u16string name = u"DejaVu Sans";
    name.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), name.size());
    return lf;
  }();
  const GdiObject* object = s.font ? FindObject(s.font, ObjectKind::kFont) : nullptr;
  const LOGFONTW& lf = object ? object->font : kDefault;
  const unsigned long long serial = object ? object->serial : ~0ull;
  const Affine toDevice = DeviceTransformOf(s);
  const double scale = Scale(toDevice);
  if (s.fontObject && s.fontSerial == serial && s.fontScale == scale) return s.fontObject;
  ReleaseTextState(s);

  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(char16_t(lf.lfFaceName[i]));
  const bool vertical = !face.empty() && face[0] == u'@';
  const std::u16string family = vertical ? face.substr(1) : face;
  const bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  FaceFile file;
  const FaceRef shared = CachedFace(dc.faces, family.empty() ? u"DejaVu Sans" : family, bold, italic, &file);
  if (!shared) return nullptr;
  FontSpec spec;
  spec.path = file.path;
  spec.faceIndex = file.index;
  if (vertical) spec.faceName = face;
  spec.angle = lf.lfEscapement / 10.0;
  // 12 points at the surface's resolution when no height is asked.
  const double dpi = dc.pdev.gdiinfo.ulLogPixelsY ? dc.pdev.gdiinfo.ulLogPixelsY : 600;
  double ppem = lf.lfHeight < 0 ? -lf.lfHeight * scale : lf.lfHeight > 0 ? lf.lfHeight * scale : 12 * dpi / 72;
  spec.ppem = ppem;
  FONTOBJ* probe = CreateFontObject(spec, shared);
  if (!probe) return nullptr;
  const FontMetrics m = FontObjectMetrics(probe);
  // Bold and italic the face lacks are simulated; the face's own metrics
  // say what it is (the matcher reports the style asked for when it would
  // synthesize it).
  const IFIMETRICS* ifi = FONTOBJ_pifi(probe);
  const bool faceBold = ifi->usWinWeight >= 600 || (ifi->fsSelection & FM_SEL_BOLD);
  const bool faceItalic = (ifi->fsSelection & FM_SEL_ITALIC) != 0;
  spec.simulations = (bold && !faceBold ? FO_SIM_BOLD : 0) | (italic && !faceItalic ? FO_SIM_ITALIC : 0);
  if (lf.lfHeight > 0 && m.height > 0) spec.ppem = ppem * ppem / m.height;  // cell height to em height
  if (lf.lfWidth > 0 && m.averageWidth > 0) spec.widthScale = lf.lfWidth * scale / (m.averageWidth * spec.ppem / ppem);
  DeleteFontObject(probe);
  s.fontObject = CreateFontObject(spec, shared);
  s.fontSerial = serial;
  s.fontScale = scale;
  return s.fontObject;
}

// A band along a turned baseline from the origin: `length` along it, from
// `from` to `to` across it (device pixels, down positive), filled with a
// solid brush through the driver. Rotated text gets its background and its
// underline and strike-out bars so, as the driver's rectangles are upright.
bool FillBand(PFN_DrvFillPath fill, SURFOBJ* so, CLIPOBJ* pco, BRUSHOBJ* brush, double ox, double oy, double ux,
              double uy, double vx, double vy, double length, double from, double to) {
  auto at = [&](double a, double c) {
    return POINTFIX{FIX(std::lround((ox + a * ux + c * vx) * 16)), FIX(std::lround((oy + a * uy + c * vy) * 16))};
  };
  PathSpec spec;
  PathFigure figure;
  figure.start = at(0, from);
  figure.pieces.push_back(PathPiece{false, {at(length, from), at(length, to), at(0, to)}});
  figure.closed = true;
  spec.figures.push_back(std::move(figure));
  PATHOBJ* path = CreatePath(spec);
  if (path == nullptr) return false;
  POINTL origin{0, 0};
  const MIX mix = MIX(R2_COPYPEN) | MIX(R2_COPYPEN) << 8;
  const bool ok = fill(so, path, pco, brush, &origin, mix, FP_WINDINGMODE) != FALSE;
  EngDeletePath(path);
  return ok;
}

// std::lround for the device position of every glyph, without a call for
// each: the same result (halves away from zero) for any value a surface can
// hold, and lround itself for any other.
LONG RoundPixel(double v) {
  if (!(std::fabs(v) < 1e15)) return LONG(std::lround(v));
  const long whole = long(v);  // towards zero, exact in this range
  const double rest = v - double(whole);
  return LONG(rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole);
}

struct TextRun {
  std::u16string text;
  std::vector<HGLYPH> glyphs;
  std::vector<double> advances;  // device pixels along the baseline
  std::vector<double> rises;     // ETO_PDY: device pixels across it; empty without
  double width = 0;
};

// Lays the string out into `run`, in the room its arrays have.
void Layout(Dc& dc, FONTOBJ* fo, UINT options, LPCWSTR str, UINT c, const INT* dx, TextRun* out) {
  TextRun& run = *out;
  const double scale = std::hypot(DeviceTransformOf(dc.draw).m11, DeviceTransformOf(dc.draw).m12);
  run.text.assign(reinterpret_cast<const char16_t*>(str), c);
  run.glyphs.resize(c);
  run.advances.resize(c);
  run.width = 0;
  const bool rising = dx && (options & ETO_PDY);
  run.rises.resize(rising ? c : 0);
  LayOutGlyphs(fo, run.text.data(), c, (options & ETO_GLYPH_INDEX) != 0, run.glyphs.data(),
               dx ? nullptr : run.advances.data());
  const int step = (options & ETO_PDY) ? 2 : 1;
  for (UINT i = 0; i < c; ++i) {
    if (dx) run.advances[i] = dx[i * step] * scale;
    if (rising) run.rises[i] = dx[i * 2 + 1] * scale;
    run.width += run.advances[i];
  }
}

// The clip of a text call: the one the call before took while the DC's
// clip and surface are the same.
CLIPOBJ* TextClip(Dc& dc, const std::optional<Region>& extra) {
  const RECTL surface = SurfaceRectOf(dc);
  if (extra) return CreateClip(*extra, surface);
  TextObjects& kept = dc.draw.textObjects;
  const std::optional<Region>& clip = dc.draw.clip;
  const bool same = kept.clip && kept.wholeSurface == !clip &&
                    std::memcmp(&kept.surface, &surface, sizeof surface) == 0 && (!clip || kept.region == *clip);
  if (same) return kept.clip;
  if (kept.clip) DeleteClip(kept.clip);
  kept.clip = CreateClip(ClipOf(dc), surface);
  kept.wholeSurface = !clip;
  kept.region = clip ? *clip : Region();
  kept.surface = surface;
  return kept.clip;
}

// A solid brush of a text call, kept while its colour stays.
BRUSHOBJ* TextBrush(TextObjects::Solid& kept, ULONG colour, PFN_DrvRealizeBrush realize, SURFOBJ* so) {
  if (kept.brush && kept.colour == colour && kept.target == so) return kept.brush;
  if (kept.brush) DeleteBrush(kept.brush);
  BrushSpec spec;
  spec.solidColor = colour;
  kept = {colour, so, CreateBrush(spec, realize, so)};
  return kept.brush;
}

// What a text call lays its string out into, kept for the next call's room.
struct TextScratch {
  TextRun run;
  StringSpec spec;
};
thread_local TextScratch t_text;

BOOL DrawText(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR str, UINT c, const INT* dx) {
  Dc* dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (c == 0 && !(options & ETO_OPAQUE)) return TRUE;
  if ((c > 0 && !str) || c > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto textOut = dc->driver->Get<PFN_DrvTextOut>(INDEX_DrvTextOut);
  if (!textOut) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DrawState& s = dc->draw;
  FONTOBJ* fo = TextFont(*dc);
  if (!fo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Affine toDevice = DeviceTransformOf(s);
  const GdiObject* fontObject = s.font ? FindObject(s.font, ObjectKind::kFont) : nullptr;
  const double angle = (fontObject ? fontObject->font.lfEscapement : 0) / 10.0 * kPi / 180;
  const double ux = std::cos(angle), uy = -std::sin(angle);  // along the baseline
  const double vx = std::sin(angle), vy = std::cos(angle);   // down across it
  TextScratch& scratch = t_text;
  TextRun& run = scratch.run;
  Layout(*dc, fo, options, str, c, dx, &run);
  const double runWidth = run.width;
  const FontMetrics m = FontObjectMetrics(fo);
  double ox = x * toDevice.m11 + y * toDevice.m21 + toDevice.dx;
  double oy = x * toDevice.m12 + y * toDevice.m22 + toDevice.dy;
  const UINT vertical = s.textAlign & TA_BASELINE, horizontal = s.textAlign & TA_CENTER;
  const double down = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -m.descent : m.ascent;
  const double back = horizontal == TA_RIGHT ? run.width : horizontal == TA_CENTER ? run.width / 2 : 0;
  ox += down * vx - back * ux;
  oy += down * vy - back * uy;

  // Inside a path bracket the glyphs' outlines join the path; nothing is
  // drawn.
  if (s.inPath) {
    double pen = 0, rise = 0;
    for (UINT i = 0; i < c; ++i) {
      AppendGlyphOutline(fo, run.glyphs[i], ox + pen * ux + rise * vx, oy + pen * uy + rise * vy, &s.path);
      pen += run.advances[i];
      if (!run.rises.empty()) rise += run.rises[i];
    }
    return TRUE;
  }

  std::vector<POINTL>& positions = scratch.spec.positions;
  positions.resize(c);
  double pen = 0, rise = 0;
  if (run.rises.empty() && uy == 0) {
    // An upright line: every glyph on one row (the terms left out add a
    // zero).
    const LONG row = RoundPixel(oy);
    for (UINT i = 0; i < c; ++i) {
      positions[i] = {RoundPixel(ox + pen * ux), row};
      pen += run.advances[i];
    }
  } else {
    for (UINT i = 0; i < c; ++i) {
      positions[i] = {RoundPixel(ox + pen * ux + rise * vx), RoundPixel(oy + pen * uy + rise * vy)};
      pen += run.advances[i];
      if (!run.rises.empty()) rise += run.rises[i];
    }
  }

  std::optional<Region> clipped;  // the DC's clip and the rectangle, for ETO_CLIPPED
  RECTL deviceRect{};
  if (rect) {
    const LONG l = LONG(std::lround(rect->left * toDevice.m11 + rect->top * toDevice.m21 + toDevice.dx));
    const LONG t = LONG(std::lround(rect->left * toDevice.m12 + rect->top * toDevice.m22 + toDevice.dy));
    const LONG r = LONG(std::lround(rect->right * toDevice.m11 + rect->bottom * toDevice.m21 + toDevice.dx));
    const LONG b = LONG(std::lround(rect->right * toDevice.m12 + rect->bottom * toDevice.m22 + toDevice.dy));
    deviceRect = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    if (options & ETO_CLIPPED) {
      clipped = Region::Combine(ClipOf(*dc),
                                Region::FromRect(deviceRect.left, deviceRect.top, deviceRect.right, deviceRect.bottom),
                                Region::Op::kAnd);
    }
  }
  // The background: the rectangle asked for, or the text's cell when the
  // background mode is opaque (upright text; turned text's cell is a band).
  RECTL opaque{};
  bool haveOpaque = false;
  if (rect && (options & ETO_OPAQUE)) {
    opaque = deviceRect;
    haveOpaque = true;
  } else if (s.bkMode == OPAQUE && angle == 0 && c > 0) {
    opaque = {LONG(std::lround(ox)), LONG(std::lround(oy - m.ascent)), LONG(std::lround(ox + run.width)),
              LONG(std::lround(oy + m.descent))};
    haveOpaque = true;
  }
  // Underline and strike-out bars: their place across the baseline. Upright
  // text hands them to the driver as rectangles, ended by an empty one;
  // turned text has them filled as bands after its glyphs.
  std::vector<RECTL> extra;
  std::vector<std::pair<double, double>> bars;
  const double thick = std::max<LONG>(1, LONG(std::lround(m.height / 20)));
  if (fontObject && c > 0) {
    if (fontObject->font.lfUnderline) bars.push_back({std::round(m.descent / 3), std::round(m.descent / 3) + thick});
    if (fontObject->font.lfStrikeOut) bars.push_back({std::round(-m.ascent / 3), std::round(-m.ascent / 3) + thick});
  }
  if (angle == 0) {
    const LONG left = LONG(std::lround(ox)), right = LONG(std::lround(ox + run.width));
    for (const auto& [from, to] : bars) {
      const LONG top = LONG(std::lround(oy + from));
      extra.push_back({left, top, right, LONG(std::lround(oy + to))});
    }
    if (!extra.empty()) extra.push_back({0, 0, 0, 0});
  }
  // Turned text in the opaque background mode: its cell is filled first.
  const bool turnedBackground = angle != 0 && !haveOpaque && s.bkMode == OPAQUE && c > 0;

  CLIPOBJ* pco = TextClip(*dc, clipped);
  if (!pco) return FALSE;
  // Made for this call alone (the rectangle's clip) or kept by the DC.
  struct OwnClip {
    CLIPOBJ* pco;
    ~OwnClip() {
      if (pco) DeleteClip(pco);
    }
  } own{clipped ? pco : nullptr};
  STROBJ* pstro = nullptr;
  if (c > 0) {
    StringSpec& spec = scratch.spec;
    spec.text.swap(run.text);
    spec.glyphs.swap(run.glyphs);
    spec.accel = (options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0;
    if (angle == 0) spec.accel |= SO_HORIZONTAL;
    pstro = CreateStringObject(fo, spec);
  } else {
    // An opaque rectangle alone: an empty string.
    StringSpec spec;
    spec.text = u" ";
    spec.glyphs = {0};
    spec.positions = {{deviceRect.left, deviceRect.top}};
    pstro = CreateStringObject(fo, spec);
    if (pstro) pstro->cGlyphs = 0, pstro->pgp = nullptr;
  }
  BOOL ok = FALSE;
  if (pstro) {
    LockedSurface locked(dc->pdev);
    SURFOBJ* so = locked.get();
    auto realize = dc->driver->Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    BRUSHOBJ* foreBrush = TextBrush(s.textObjects.fore, DeviceColor(s.textColor), realize, so);
    BRUSHOBJ* backBrush = TextBrush(s.textObjects.back, DeviceColor(s.bkColor), realize, so);
    POINTL origin{0, 0};
    const MIX mix = MIX(R2_COPYPEN) | MIX(R2_COPYPEN) << 8;
    auto fill = dc->driver->Get<PFN_DrvFillPath>(INDEX_DrvFillPath);
    auto band = [&](BRUSHOBJ* brush, double from, double to) {
      return fill != nullptr && FillBand(fill, so, pco, brush, ox, oy, ux, uy, vx, vy, runWidth, from, to);
    };
    if (foreBrush && backBrush) {
      ok = !turnedBackground || band(backBrush, -m.ascent, m.descent);
      ok = ok && textOut(so, pstro, fo, pco, extra.empty() ? nullptr : extra.data(), haveOpaque ? &opaque : nullptr,
                         foreBrush, backBrush, &origin, mix);
      for (size_t i = 0; ok && angle != 0 && i < bars.size(); ++i) ok = band(foreBrush, bars[i].first, bars[i].second);
    }
    DeleteStringObject(pstro);
  }
  return ok;
}

}  // namespace
}  // namespace detail
}  // namespace gdi

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(gdi::detail::MakeFont(*lplf));
}

UINT SetTextAlign(HDC hdc, UINT align) {
  gdi::detail::DrawState* s = gdi::detail::AnyDrawState(hdc);
  if (!s) return 0xFFFFFFFF;
  const UINT old = s->textAlign;
  s->textAlign = align;
  return old;
}

UINT GetTextAlign(HDC hdc) {
  gdi::detail::DrawState* s = gdi::detail::AnyDrawState(hdc);
  return s ? s->textAlign : 0xFFFFFFFF;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gdi::detail::RasterDc* raster = gdi::detail::FindRasterDc(hdc)) {
    return gdi::detail::RasterTextOut(*raster, x, y, 0, nullptr, lpString, UINT(c), nullptr);
  }
  return gdi::detail::DrawText(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx) {
  if (gdi::detail::RasterDc* raster = gdi::detail::FindRasterDc(hdc)) {
    return gdi::detail::RasterTextOut(*raster, x, y, options, lprect, lpString, c, lpDx);
  }
  return gdi::detail::DrawText(hdc, x, y, options, lprect, lpString, c, lpDx);
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpString, int c, int nMaxExtent, INT* lpnFit, INT* lpnDx,
                           SIZE* psizl) {
  gdi::detail::AnyDc any = gdi::detail::FindAnyDc(hdc);
  if (!any || !psizl || c < 0 || (c > 0 && !lpString)) {
    if (any) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (any.raster) return gdi::detail::RasterTextExtent(*any.raster, lpString, c, nMaxExtent, lpnFit, lpnDx, psizl);
  gdi::detail::Dc* dc = any.printer;
  FONTOBJ* fo = gdi::detail::TextFont(*dc);
  if (!fo) return FALSE;
  gdi::detail::TextRun run;
  gdi::detail::Layout(*dc, fo, 0, lpString, UINT(c), nullptr, &run);
  const gdi::FontMetrics m = gdi::FontObjectMetrics(fo);
  const gdi::detail::Affine a = gdi::detail::DeviceTransformOf(dc->draw);
  const double scale = gdi::detail::Scale(a), sx = std::hypot(a.m11, a.m12);
  const double extra = dc->draw.charExtra * sx;
  double width = 0;
  int fitted = 0;
  for (int i = 0; i < c; ++i) {
    width += run.advances[size_t(i)] + extra;
    const int logical = int(std::lround(width / (sx ? sx : 1)));
    if (lpnDx) lpnDx[i] = logical;
    if (lpnFit && (nMaxExtent < 0 || logical <= nMaxExtent) && fitted == i) ++fitted;
  }
  if (lpnFit) *lpnFit = fitted;
  psizl->cx = LONG(std::lround(width / (sx ? sx : 1)));
  psizl->cy = LONG(std::lround(m.height / (scale ? scale : 1)));
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  return GetTextExtentExPointW(hdc, lpString, c, -1, nullptr, nullptr, psizl);
}

int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  gdi::detail::AnyDc any = gdi::detail::FindAnyDc(hdc);
  if (!any || c < 0 || (lpName && c == 0)) {
    if (any) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The family of the face the font engine took, which is not the name asked
  // for when the system has no face of that name.
  std::u16string face;
  if (any.raster) {
    if (!gdi::detail::RasterTextFace(*any.raster, &face)) return 0;
  } else {
    FONTOBJ* fo = gdi::detail::TextFont(*any.printer);
    if (!fo) return 0;
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    for (const char16_t* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
         *p; ++p) {
      face.push_back(*p);
    }
  }
  const gdi::detail::GdiObject* object =
      any.state->font ? gdi::detail::FindObject(any.state->font, gdi::detail::ObjectKind::kFont) : nullptr;
  if (object && object->font.lfFaceName[0] == u'@') face.insert(face.begin(), u'@');
  if (lpName == nullptr) return int(face.size() + 1);
  const size_t n = std::min(face.size(), size_t(c - 1));
  face.copy(reinterpret_cast<char16_t*>(lpName), n);
  lpName[n] = 0;
  return int(n + 1);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  if (gdi::detail::RasterDc* raster = gdi::detail::FindRasterDc(hdc)) {
    if (!lptm) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return gdi::detail::RasterTextMetrics(*raster, lptm);
  }
  gdi::detail::Dc* dc = gdi::detail::FindDc(hdc);
  if (!dc || !lptm) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FONTOBJ* fo = gdi::detail::TextFont(*dc);
  if (!fo) return FALSE;
  const gdi::FontMetrics m = gdi::FontObjectMetrics(fo);
  const double scale = gdi::detail::Scale(gdi::detail::DeviceTransformOf(dc->draw));
  const double k = scale ? 1 / scale : 1;
  const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  *lptm = {};
  lptm->tmAscent = LONG(std::lround(m.ascent * k));
  lptm->tmDescent = LONG(std::lround(m.descent * k));
  lptm->tmHeight = lptm->tmAscent + lptm->tmDescent;
  lptm->tmInternalLeading = std::max<LONG>(0, lptm->tmHeight - LONG(std::lround(m.ppem * k)));
  lptm->tmAveCharWidth = LONG(std::lround(m.averageWidth * k));
  lptm->tmMaxCharWidth = LONG(std::lround(m.maxWidth * k));
  lptm->tmWeight = (fo->flFontType & FO_SIM_BOLD) || (ifi->fsSelection & FM_SEL_BOLD) ? FW_BOLD : FW_NORMAL;
  lptm->tmItalic = (fo->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = LONG(dc->pdev.gdiinfo.ulLogPixelsY);
  lptm->tmFirstChar = ifi->wcFirstChar;
  lptm->tmLastChar = ifi->wcLastChar;
  lptm->tmDefaultChar = ifi->wcDefaultChar;
  lptm->tmBreakChar = ifi->wcBreakChar;
  lptm->tmCharSet = ifi->jWinCharSet;
  return TRUE;
}
