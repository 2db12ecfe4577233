// Text on a raster DC: the logical font becomes a cairo font over the
// FreeType face fontconfig finds, at the DC's scale. The metrics are the
// ones Windows reports for a TrueType face (the cell from the face's
// Windows ascent and descent, the average width from its OS/2 table);
// advances are hinted to whole pixels, so measuring and drawing agree. A
// font with an escapement draws its glyphs turned along a turned baseline.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "gdi/dc_text.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "screen/cairo_calls.h"
#include "screen/raster.h"
#include "win/errors.h"

namespace gdi::detail {

// One cached character of a RasterFont. The index comes from FT_Get_Char_Index on the upright
// font's face. The advance is that font's x_advance, which is whole pixels because its metrics are
// hinted.
struct Glyph {
  unsigned long index = 0;
  double advance = 0;  // device pixels along the baseline
};

// Each DC owns one of these through dc.font, built by FontOf for one logical font object at one
// scale. It is rebuilt whenever either the object's serial or the scale differs from the stored
// values.
struct RasterFont {
  unsigned long long serial = 0;
  // The length of the DC transform's logical-y column (ScaleOf), compared exactly to detect a
  // change of zoom.
  double scale = 0;
  cairo_scaled_font_t* upright = nullptr;  // measures
  // When the angle is 0 this is the same scaled font as upright, holding its own extra reference.
  cairo_scaled_font_t* drawn = nullptr;    // draws, turned by the escapement
  double angle = 0;                        // radians, counter-clockwise
  double em = 0;                           // device pixels
  // Device pixels.
  LONG ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0, aveWidth = 0, maxWidth = 0;
  // underlinePos is measured downward from the baseline; strikePos is upward and is negated when
  // drawn; both thicknesses are at least one pixel.
  double underlinePos = 0, underlineThick = 1, strikePos = 0, strikeThick = 1;
  LONG weight = FW_NORMAL;
  bool italic = false, underline = false, strikeOut = false;
  BYTE charSet = ANSI_CHARSET;
  // first and last are replaced by the OS/2 table's character range when FontOf finds a usable
  // table.
  WCHAR first = 0x20, last = 0xFFFC, defaultChar = 0x1F, breakChar = 0x20;
  std::u16string family;
  std::unordered_map<char16_t, Glyph> glyphs;
  // upright and drawn each hold one cairo reference, even when they point at the same font, so
  // destroying both balances the reference count.
  ~RasterFont() {
    if (drawn) cairo_scaled_font_destroy(drawn);
    if (upright) cairo_scaled_font_destroy(upright);
  }
};

namespace {

constexpr double kPi = 3.14159265358979323846;

struct FaceEntry {
  FT_Face face = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

// Faces live for the process: every DC of every thread shares them.
struct FaceCache {
  // One lock guards both maps and the lazily created FreeType library, including the FreeType
  // calls made while filling them.
  std::mutex lock;
  FT_Library library = nullptr;
  // Keyed by file path, face index and cairo synthesize flags. Entries for the same file share one
  // FT_Face, and the flags value 0 is the plain face.
  std::map<std::tuple<std::string, int, int>, FaceEntry> faces;
  // Keyed by face name, bold and italic; a lookup that fails is not stored, so it is retried on
  // the next request.
  std::map<std::tuple<std::u16string, bool, bool>, FaceFile> files;
};
FaceCache& Faces() {
  // The cache is never deleted, so it stays valid even while static objects are being destroyed.
  static auto* cache = new FaceCache;
  return *cache;
}

std::u16string FaceName(const LOGFONTW& lf) {
  std::u16string face;
  // Copies at most LF_FACESIZE characters and stops at the first NUL, so an unterminated name is
  // still read safely.
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(char16_t(lf.lfFaceName[i]));
  // A leading '@' is dropped, so "@Name" resolves to the same face as "Name".
  if (!face.empty() && face[0] == u'@') face.erase(0, 1);
  return face.empty() ? u"DejaVu Sans" : face;
}

// The face of the family and style; synthesized bold or slant when the face
// found lacks them.
bool FaceFor(const LOGFONTW& lf, FaceEntry* out, bool* boldFace, bool* italicFace) {
  FaceCache& c = Faces();
  // Any weight of 600 or more asks for a bold face.
  const bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  std::lock_guard guard(c.lock);
  const auto key = std::make_tuple(FaceName(lf), bold, italic);
  auto found = c.files.find(key);
  if (found == c.files.end()) {
    FaceFile file;
    if (!FindFace(std::get<0>(key), bold, italic, &file)) return false;
    found = c.files.emplace(key, file).first;
  }
  const FaceFile& file = found->second;
  // FreeType is initialised on first use, under the lock.
  if (c.library == nullptr && FT_Init_FreeType(&c.library) != 0) return false;
  FT_Face plain = nullptr;
  // The plain entry (flags 0) is opened once per file and face index; every synthesized variant
  // below reuses its FT_Face.
  auto plainKey = std::make_tuple(file.path, file.index, 0);
  if (auto it = c.faces.find(plainKey); it != c.faces.end()) {
    plain = it->second.face;
  } else {
    if (FT_New_Face(c.library, file.path.c_str(), file.index, &plain) != 0) return false;
    c.faces[plainKey] = FaceEntry{plain, cairo_ft_font_face_create_for_ft_face(plain, 0)};
  }
  // The face counts as bold if FreeType flags it or its OS/2 weight class is 600 or more; italic
  // comes only from the style flags.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(plain, FT_SFNT_OS2));
  *boldFace = (plain->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= 600);
  *italicFace = (plain->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // Only what was asked for and is missing gets synthesized. For example, lfWeight 700 with
  // lfItalic set, on a face flagged italic but not bold, gives CAIRO_FT_SYNTHESIZE_BOLD alone.
  const int synth = (bold && !*boldFace ? CAIRO_FT_SYNTHESIZE_BOLD : 0) |
                    (italic && !*italicFace ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  // When synth is 0 this key equals plainKey, so the lookup returns the plain entry made above.
  auto key2 = std::make_tuple(file.path, file.index, synth);
  auto it = c.faces.find(key2);
  if (it == c.faces.end()) {
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(plain, 0);
    cairo_ft_font_face_set_synthesize(face, unsigned(synth));
    it = c.faces.emplace(key2, FaceEntry{plain, face}).first;
  }
  *out = it->second;
  return true;
}

// Builds a font matrix in device pixels, since the CTM is identity. The x axis is scaled by sx and
// the y axis by em, both turned by angle. The sine terms are signed so that a positive angle turns
// counter-clockwise on a device whose y runs down. At angle 0 the matrix is just diag(sx, em).
cairo_scaled_font_t* ScaledFont(cairo_font_face_t* face, double sx, double em, double angle, bool hintMetrics) {
  cairo_matrix_t font, ctm;
  const double c = std::cos(angle), s = std::sin(angle);
  cairo_matrix_init(&font, sx * c, -sx * s, em * s, em * c, 0, 0);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // With metrics hinting on, advances round to whole pixels, which is what makes measured widths
  // and drawn widths agree; the turned font leaves it off.
  cairo_font_options_set_hint_metrics(options, hintMetrics ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &font, &ctm, options);
  cairo_font_options_destroy(options);
  return scaled;
}

double ScaleOf(const DrawState& s) {
  const Affine a = DeviceTransformOf(s);
  // The device length of one logical unit along y. For example, a transform scaling y by 2 gives
  // 2.
  return std::hypot(a.m21, a.m22);
}

const LOGFONTW& LogFontOf(const DrawState& s, unsigned long long* serial) {
  // A DC with no font, or whose handle no longer resolves to a font object, falls back to the
  // stock font.
  const GdiObject* object = s.font ? FindObject(s.font, ObjectKind::kFont) : nullptr;
  if (object == nullptr) object = FindObject(StockFont(), ObjectKind::kFont);
  *serial = object->serial;
  return object->font;
}

// The DC's font at its scale; made when the font or the scale changes.
RasterFont* FontOf(RasterDc& dc) {
  unsigned long long serial = 0;
  const LOGFONTW& lf = LogFontOf(dc.draw, &serial);
  const double scale = ScaleOf(dc.draw);
  // This is the only cache test; any other LOGFONT change goes through a new object with a new
  // serial.
  if (dc.font && dc.font->serial == serial && dc.font->scale == scale) return dc.font.get();
  FaceEntry entry;
  bool boldFace = false, italicFace = false;
  // On failure the DC keeps its previous font and callers see nullptr.
  if (!FaceFor(lf, &entry, &boldFace, &italicFace)) return nullptr;
  auto font = std::make_shared<RasterFont>();
  font->serial = serial;
  font->scale = scale;
  FT_Face face = entry.face;
  // Guards the divisions below when a face reports 0 units per em.
  const double upem = face->units_per_EM ? face->units_per_EM : 2048;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // If the OS/2 table is absent or its Windows values are zero, the face's ascender and descender
  // are used instead. FreeType's descender is negative, hence the negation.
  const double winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  const double winDescent = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
  // lfHeight < 0 is the em height, > 0 the cell height; 0 is 12 points.
  double em = lf.lfHeight < 0 ? -lf.lfHeight * scale
              : lf.lfHeight > 0 ? lf.lfHeight * scale * upem / (winAscent + winDescent)
                                : 12.0 * kScreenDpi / 72 * scale;
  // The clamp keeps the matrix usable for extreme heights or a zero scale. For lfHeight 16, scale
  // 1, 2048 units per em and a Windows cell of 2400 units, em is 16·2048/2400 ≈ 13.65 pixels.
  em = std::clamp(em, 0.5, 4000.0);
  font->em = em;
  // k converts font units to device pixels.
  const double k = em / upem;
  const double avg = os2 && os2->xAvgCharWidth ? os2->xAvgCharWidth * k : em / 2;
  // A positive lfWidth narrows or widens the glyphs so their average width becomes lfWidth logical
  // units. For example, em 20, an average of 10 and lfWidth 8 at horizontal scale 1 give sx =
  // 20·8/10 = 16, and aveWidth below becomes 10·16/20 = 8.
  const double sx = lf.lfWidth > 0 ? em * (lf.lfWidth * std::hypot(DeviceTransformOf(dc.draw).m11,
                                                                  DeviceTransformOf(dc.draw).m12)) / avg
                                   : em;
  // lfEscapement is in tenths of a degree; for example, 900 gives π/2.
  font->angle = lf.lfEscapement / 10.0 * kPi / 180;
  font->upright = ScaledFont(entry.cairo, sx, em, 0, true);
  font->drawn = font->angle == 0 ? cairo_scaled_font_reference(font->upright)
                                 : ScaledFont(entry.cairo, sx, em, font->angle, false);
  font->ascent = LONG(std::lround(winAscent * k));
  font->descent = LONG(std::lround(winDescent * k));
  // Internal leading is the part of the cell above the em, never negative. For example, ascent 15
  // and descent 4 with em 16 gives 3.
  font->internalLeading = std::max<LONG>(0, font->ascent + font->descent - LONG(std::lround(em)));
  if (hhea) {
    // Any line spacing in the hhea table beyond the Windows cell becomes external leading.
    const double gap = hhea->Ascender - hhea->Descender + hhea->Line_Gap - (winAscent + winDescent);
    font->externalLeading = std::max<LONG>(0, LONG(std::lround(gap * k)));
  }
  font->aveWidth = LONG(std::lround(avg * sx / em));
  // The widest glyph is taken from the face's bounding box, widened or narrowed by the same sx/em
  // factor as the average width.
  font->maxWidth = LONG(std::lround((face->bbox.xMax - face->bbox.xMin) * k * sx / em));
  // FreeType gives the underline position as negative below the baseline, so the negation yields
  // pixels downward from the baseline.
  font->underlinePos = -face->underline_position * k;
  font->underlineThick = std::max(1.0, face->underline_thickness * k);
  font->strikePos = os2 ? os2->yStrikeoutPosition * k : em / 3;
  font->strikeThick = std::max(1.0, os2 ? os2->yStrikeoutSize * k : em / 14);
  // A bold face always reports FW_BOLD. Otherwise a positive lfWeight is reported as given, and a
  // zero weight reports FW_NORMAL.
  font->weight = lf.lfWeight >= 600 || boldFace ? FW_BOLD : FW_NORMAL;
  if (lf.lfWeight > 0 && !boldFace) font->weight = lf.lfWeight;
  font->italic = lf.lfItalic || italicFace;
  font->underline = lf.lfUnderline != 0;
  font->strikeOut = lf.lfStrikeOut != 0;
  font->charSet = lf.lfCharSet;
  if (face->family_name) font->family = pxl::Utf8ToUtf16(face->family_name);
  if (os2 && os2->version != 0xFFFF) {
    font->first = os2->usFirstCharIndex;
    font->last = os2->usLastCharIndex;
  }
  // Replacing the shared pointer releases the DC's hold on the previous font.
  dc.font = std::move(font);
  return dc.font.get();
}

const Glyph& GlyphOf(RasterFont& f, char16_t ch) {
  // Glyphs are cached per character. References returned stay valid because inserting into an
  // unordered_map does not move existing elements.
  auto it = f.glyphs.find(ch);
  if (it != f.glyphs.end()) return it->second;
  Glyph g;
  // The face is locked only for the character lookup; if locking fails, the index stays 0, the
  // missing glyph.
  if (FT_Face face = cairo_ft_scaled_font_lock_face(f.upright)) {
    // Surrogates and missing characters show the face's missing glyph.
    g.index = ch >= 0xD800 && ch < 0xE000 ? 0 : FT_Get_Char_Index(face, ch);
    cairo_ft_scaled_font_unlock_face(f.upright);
  }
  cairo_glyph_t glyph{g.index, 0, 0};
  cairo_text_extents_t extents;
  // The advance is measured on the upright, hinted font even when text is drawn turned, so both
  // use the same widths.
  cairo_scaled_font_glyph_extents(f.upright, &glyph, 1, &extents);
  g.advance = extents.x_advance;
  return f.glyphs.emplace(ch, g).first->second;
}

// Advances of the text in device pixels: the font's, or the caller's.
std::vector<double> Advances(RasterDc& dc, RasterFont& f, LPCWSTR text, UINT c, UINT options, const INT* dx) {
  std::vector<double> out(c);
  const Affine a = DeviceTransformOf(dc.draw);
  // sx is the device length of one logical x unit; it converts character extra and caller advances
  // to pixels.
  const double sx = std::hypot(a.m11, a.m12);
  const double extra = dc.draw.charExtra * sx;
  for (UINT i = 0; i < c; ++i) {
    if (dx) {
      // The caller's advances are logical units, used without character extra. With ETO_PDY the
      // array holds x,y pairs, so the x values are at the even indices.
      out[i] = dx[(options & ETO_PDY) ? 2 * i : i] * sx;
    } else {
      // Glyph-index text gets 0 here and is measured by the loop below.
      out[i] = ((options & ETO_GLYPH_INDEX) ? 0 : GlyphOf(f, char16_t(text[i])).advance) + extra;
    }
  }
  // For glyph indices the text values are used directly as indices and measured uncached, each
  // plus character extra.
  if (options & ETO_GLYPH_INDEX && !dx) {
    for (UINT i = 0; i < c; ++i) {
      cairo_glyph_t glyph{static_cast<unsigned long>(text[i]), 0, 0};
      cairo_text_extents_t e;
      cairo_scaled_font_glyph_extents(f.upright, &glyph, 1, &e);
      out[i] = e.x_advance + extra;
    }
  }
  return out;
}

// The outlines of glyphs (device coordinates) added to the DC's path.
void AddGlyphOutlines(DrawState& s, cairo_scaled_font_t* font, const std::vector<cairo_glyph_t>& glyphs) {
  // The 1×1 surface only exists to get a context. Because the glyph positions are already in
  // device space and the CTM is identity, the copied path is in device coordinates.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_set_scaled_font(cr, font);
  cairo_glyph_path(cr, glyphs.data(), int(glyphs.size()));
  cairo_path_t* path = cairo_copy_path(cr);
  // Converts to 28.4 fixed point; for example, 10.5 pixels becomes 168.
  auto fix = [](const cairo_path_data_t& p) { return POINTFIX{FIX(std::lround(p.point.x * 16)), FIX(std::lround(p.point.y * 16))}; };
  PathFigure* figure = nullptr;
  // Consecutive segments of the same kind share one piece, so a run of curves becomes a single
  // bezier piece with three points per curve.
  auto piece = [&](bool bezier) -> PathPiece& {
    if (figure->pieces.empty() || figure->pieces.back().bezier != bezier) figure->pieces.push_back({bezier, {}});
    return figure->pieces.back();
  };
  // Each record is header.length entries long: the header followed by its points.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        s.path.figures.push_back(PathFigure{});
        figure = &s.path.figures.back();
        figure->start = fix(d[1]);
        break;
      case CAIRO_PATH_LINE_TO:
        // Segments before any move-to have no figure and are dropped.
        if (figure) piece(false).points.push_back(fix(d[1]));
        break;
      case CAIRO_PATH_CURVE_TO:
        if (figure) {
          PathPiece& p = piece(true);
          for (int k = 1; k <= 3; ++k) p.points.push_back(fix(d[k]));
        }
        break;
      case CAIRO_PATH_CLOSE_PATH:
        if (figure) figure->closed = true;
        break;
    }
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
}

// The rectangle is given in baseline coordinates from the origin (ox, oy). Turning by -angle
// matches the direction the glyphs are turned by the font matrix.
void FillTurnedRect(cairo_t* cr, double ox, double oy, double angle, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_translate(cr, ox, oy);
  cairo_rotate(cr, -angle);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

BOOL RasterTextOut(RasterDc& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT c, const INT* dx) {
  // With nothing to draw and no opaque rectangle, the call succeeds without resolving a font.
  if (c == 0 && !(options & ETO_OPAQUE)) return TRUE;
  if ((c > 0 && !text) || c > 8192) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RasterFont* f = FontOf(dc);
  if (!f) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawState& s = dc.draw;
  // With TA_UPDATECP the DC's current position replaces x and y.
  if (s.textAlign & TA_UPDATECP) x = s.position.x, y = s.position.y;
  const Affine a = DeviceTransformOf(s);
  const std::vector<double> advances = Advances(dc, *f, text, c, options, dx);
  double width = 0;
  for (double v : advances) width += v;
  const double ux = std::cos(f->angle), uy = -std::sin(f->angle);  // along the baseline
  const double vx = std::sin(f->angle), vy = std::cos(f->angle);   // down across it
  // The reference point is mapped from logical to device coordinates.
  double ox = x * a.m11 + y * a.m21 + a.dx, oy = x * a.m12 + y * a.m22 + a.dy;
  // Masking with TA_BASELINE isolates the vertical alignment bits and TA_CENTER the horizontal
  // ones, since TA_BOTTOM and TA_RIGHT are subsets of those masks.
  const UINT vertical = s.textAlign & TA_BASELINE, horizontal = s.textAlign & TA_CENTER;
  // The origin is moved onto the baseline: down by the ascent for top alignment, up by the descent
  // for bottom alignment.
  const double down = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -f->descent : f->ascent;
  // Right and centre alignment pull the origin back along the baseline; for example, right-aligned
  // text 50 pixels wide starts 50 pixels before the reference point.
  const double back = horizontal == TA_RIGHT ? width : horizontal == TA_CENTER ? width / 2 : 0;
  ox += down * vx - back * ux;
  oy += down * vy - back * uy;
  // An unturned origin is snapped to whole pixels so that, with whole-pixel advances, every glyph
  // lands on the pixel grid.
  if (f->angle == 0) ox = std::round(ox), oy = std::round(oy);
  if (s.textAlign & TA_UPDATECP) {
    // The current position moves to the end of the text (to its start for
    // right-aligned text).
    const double sx = std::hypot(a.m11, a.m12);
    // The width is converted back to logical x units; centred text leaves the position unchanged.
    const LONG moved = LONG(std::lround(width / (sx ? sx : 1)));
    if (horizontal == TA_LEFT) s.position.x += moved;
    if (horizontal == TA_RIGHT) s.position.x -= moved;
  }

  std::vector<cairo_glyph_t> glyphs(c);
  double pen = 0, rise = 0;
  for (UINT i = 0; i < c; ++i) {
    const unsigned long index = (options & ETO_GLYPH_INDEX) ? text[i] : GlyphOf(*f, char16_t(text[i])).index;
    glyphs[i] = {index, ox + pen * ux + rise * vx, oy + pen * uy + rise * vy};
    pen += advances[i];
    // With ETO_PDY the odd dx entries move each following glyph across the baseline, scaled by the
    // vertical device scale.
    if (dx && (options & ETO_PDY)) rise += dx[2 * i + 1] * std::hypot(a.m21, a.m22);
  }
  // Inside a path bracket the glyphs' outlines join the path.
  if (s.inPath) {
    // In a path bracket, empty text adds nothing, and no opaque rectangle is filled either.
    if (c == 0) return TRUE;
    AddGlyphOutlines(s, f->drawn, glyphs);
    return TRUE;
  }
  PixelTarget t(dc);
  if (!t.ok()) return FALSE;
  // A DC whose clip is empty succeeds without drawing anything.
  if (t.clip().empty()) return TRUE;
  cairo_t* cr = t.Cairo();
  RECT device{};
  if (rect) {
    // Two opposite corners of the rectangle are mapped to device space and then ordered, giving a
    // normalized device rectangle.
    const double l = rect->left * a.m11 + rect->top * a.m21 + a.dx, tp = rect->left * a.m12 + rect->top * a.m22 + a.dy;
    const double r = rect->right * a.m11 + rect->bottom * a.m21 + a.dx,
                 b = rect->right * a.m12 + rect->bottom * a.m22 + a.dy;
    device = {LONG(std::lround(std::min(l, r))), LONG(std::lround(std::min(tp, b))), LONG(std::lround(std::max(l, r))),
              LONG(std::lround(std::max(tp, b)))};
  }
  const ULONG textColour = ResolveColour(s, s.textColor, t.mono());
  const ULONG bkColour = ResolveColour(s, s.bkColor, t.mono());
  // The rectangle fills below are not antialiased, so background and line edges stay on whole
  // pixels.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The opaque rectangle is painted before the clip is applied, and even when there are no
  // characters.
  if (rect && (options & ETO_OPAQUE)) {
    cairo_pattern_t* bk = SolidPattern(bkColour);
    cairo_set_source(cr, bk);
    cairo_rectangle(cr, device.left, device.top, device.right - device.left, device.bottom - device.top);
    cairo_fill(cr);
    cairo_pattern_destroy(bk);
  }
  if (c == 0) return TRUE;
  // save and restore confine the ETO_CLIPPED clip to this call.
  cairo_save(cr);
  if (rect && (options & ETO_CLIPPED)) {
    cairo_rectangle(cr, device.left, device.top, device.right - device.left, device.bottom - device.top);
    cairo_clip(cr);
  }
  // The background box is only needed when an opaque rectangle has not already painted the
  // background. It spans from the ascent above the baseline to the descent below it.
  if (s.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE))) {
    cairo_pattern_t* bk = SolidPattern(bkColour);
    cairo_set_source(cr, bk);
    FillTurnedRect(cr, ox, oy, f->angle, 0, -f->ascent, std::round(width), f->ascent + f->descent);
    cairo_pattern_destroy(bk);
  }
  cairo_pattern_t* ink = SolidPattern(textColour);
  cairo_set_source(cr, ink);
  cairo_set_scaled_font(cr, f->drawn);
  cairo_show_glyphs(cr, glyphs.data(), int(c));
  if (f->underline) FillTurnedRect(cr, ox, oy, f->angle, 0, f->underlinePos, width, f->underlineThick);
  if (f->strikeOut) FillTurnedRect(cr, ox, oy, f->angle, 0, -f->strikePos, width, f->strikeThick);
  cairo_pattern_destroy(ink);
  cairo_restore(cr);
  return TRUE;
}

// dx receives the running total of widths in logical units, rounded at each character. fit counts
// the leading characters whose running total is within maxExtent; a negative maxExtent counts
// every character. Because of the fitted == i test, counting stops at the first character that
// does not fit. For example, totals 5, 11 and 18 with maxExtent 12 give a fit of 2.
BOOL RasterTextExtent(RasterDc& dc, LPCWSTR text, int c, int maxExtent, int* fit, int* dx, SIZE* size) {
  RasterFont* f = FontOf(dc);
  if (!f) return FALSE;
  const Affine a = DeviceTransformOf(dc.draw);
  const double sx = std::hypot(a.m11, a.m12), sy = std::hypot(a.m21, a.m22);
  const std::vector<double> advances = Advances(dc, *f, text, UINT(c), 0, nullptr);
  double width = 0;
  int fitted = 0;
  for (int i = 0; i < c; ++i) {
    width += advances[size_t(i)];
    const int logical = int(std::lround(width / (sx ? sx : 1)));
    if (dx) dx[i] = logical;
    if (fit && (maxExtent < 0 || logical <= maxExtent) && fitted == i) ++fitted;
  }
  if (fit) *fit = fitted;
  if (size) {
    size->cx = LONG(std::lround(width / (sx ? sx : 1)));
    // The height is the cell, ascent plus descent, converted to logical y units.
    size->cy = LONG(std::lround((f->ascent + f->descent) / (sy ? sy : 1)));
  }
  return TRUE;
}

bool RasterTextFace(RasterDc& dc, std::u16string* family) {
  RasterFont* f = FontOf(dc);
  if (!f) return false;
  *family = f->family;
  return true;
}

BOOL RasterTextMetrics(RasterDc& dc, TEXTMETRICW* tm) {
  RasterFont* f = FontOf(dc);
  if (!f) return FALSE;
  // Every metric, widths included, is converted back to logical units by the vertical scale.
  const double scale = f->scale ? f->scale : 1;
  auto logical = [&](double v) { return LONG(std::lround(v / scale)); };
  *tm = {};
  tm->tmAscent = logical(f->ascent);
  tm->tmDescent = logical(f->descent);
  // The height is the sum of the separately rounded ascent and descent, so it always equals their
  // sum exactly.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmInternalLeading = logical(f->internalLeading);
  tm->tmExternalLeading = logical(f->externalLeading);
  tm->tmAveCharWidth = logical(f->aveWidth);
  tm->tmMaxCharWidth = logical(f->maxWidth);
  tm->tmWeight = f->weight;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = kScreenDpi;
  tm->tmFirstChar = f->first;
  tm->tmLastChar = f->last;
  tm->tmDefaultChar = f->defaultChar;
  tm->tmBreakChar = f->breakChar;
  tm->tmItalic = f->italic;
  tm->tmUnderlined = f->underline;
  tm->tmStruckOut = f->strikeOut;
  // TrueType, outline, and (the flag's old meaning) not fixed pitch.
  tm->tmPitchAndFamily = 0x01 | 0x02 | 0x04;
  tm->tmCharSet = f->charSet;
  return TRUE;
}

}  // namespace gdi::detail
