// Font objects over FreeType: the file is mapped read-only and served to
// the driver as it is; FreeType gives the names, metrics, advances and the
// one-bit glyph bitmaps at the font's transform. A file is opened once for
// all the font objects made of it while any of them (or a holder of the
// face, such as a printer DC's face cache) lives; each font object has its
// own FreeType size on the shared face.
#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <limits>
#include <vector>

#include "gdi/engine_objects.h"
#include "gdi/engine_text.h"
#include "kernel/os_version.h"

namespace gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kItalicSlant = 0.2;  // the engine's italic simulation

// Counts of live font objects, live opened faces and faces ever opened, read by LiveFontObjects,
// LiveFaceFiles and FaceFilesOpened; they are atomic because they change outside g_ftLock.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_liveFaces{0};
std::atomic<std::size_t> g_facesOpened{0};

// One FreeType library for the process, made on the first call; every face opened below lives in
// it.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}
std::mutex g_ftLock;  // FreeType faces of one library are not used from two threads at once

// A read-only mapping of a font file; data stays MAP_FAILED when nothing was mapped, so the
// destructor unmaps only a real mapping.
struct MappedFile {
  void* data = MAP_FAILED;
  size_t size = 0;
  ~MappedFile() {
    if (data != MAP_FAILED) munmap(data, size);
  }
};

// Bold simulation in the glyph bitmaps: on systems of version 5.1 or later.
bool EngineEmboldens() { return pxl::SystemIsAtLeast(5, 1); }

// Returns the first Microsoft-platform name record with this id, read as big-endian UTF-16 (bytes
// 0x00 0x41 give u'A'); an odd trailing byte is dropped, and no match gives an empty string.
std::u16string SfntName(FT_Face face, FT_UShort nameId) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
    if (n.platform_id != TT_PLATFORM_MICROSOFT || n.name_id != nameId) continue;
    std::u16string s;
    for (FT_UInt k = 0; k + 1 < n.string_len; k += 2) s.push_back(char16_t(n.string[k] << 8 | n.string[k + 1]));
    return s;
  }
  return {};
}

// Maps each byte to the code unit of the same value; a null pointer gives an empty string.
std::u16string Widen(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(char16_t(static_cast<unsigned char>(*s)));
  return out;
}

}  // namespace

// The mapped file and its FreeType face, shared through FaceRef by every font object made of it;
// file is declared before face, so FT_Done_Face in the destructor runs while the bytes FreeType
// reads are still mapped.
struct FaceData {
  MappedFile file;
  FT_Face face = nullptr;
  // What text layout asks of the face for every character, kept as it is
  // first read: the glyph of a character and a glyph's advance in font
  // units. Neither depends on a font's size, so every font on the face
  // shares them. Under g_ftLock.
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
  std::array<std::unique_ptr<std::array<std::uint32_t, 256>>, 256> glyphOf;
  std::vector<FT_Fixed> advanceOf;  // by glyph; kNoAdvance: not read yet
  static constexpr FT_Fixed kNoAdvance = std::numeric_limits<FT_Fixed>::min();
  // Two-level table indexed by the high and low byte: u'\x4E2D' lands in block 0x4E, slot 0x2D; a
  // block of 256 entries is only allocated when a character in it is first asked for.
  FT_UInt GlyphOfChar(char16_t c) {
    auto& block = glyphOf[c >> 8];
    if (!block) {
      block = std::make_unique<std::array<std::uint32_t, 256>>();
      block->fill(kUnknown);
    }
    std::uint32_t& g = (*block)[c & 0xFF];
    // A missing character's glyph 0 is cached too, so it is not looked up again.
    if (g == kUnknown) g = FT_Get_Char_Index(face, FT_ULong(c));
    return FT_UInt(g);
  }
  // False when FreeType cannot tell the advance (not kept: asked again).
  bool Advance(FT_UInt glyph, FT_Fixed* advance) {
    if (glyph < advanceOf.size() && advanceOf[glyph] != kNoAdvance) {
      *advance = advanceOf[glyph];
      return true;
    }
    // FT_LOAD_NO_SCALE gives the advance in font units, which is why one value serves every font
    // size on the face.
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, advance) != 0) return false;
    if (glyph < FT_UInt(face->num_glyphs)) {
      // The cache is sized to num_glyphs on the first advance kept; glyph numbers past it are
      // returned but never stored.
      if (advanceOf.empty()) advanceOf.assign(size_t(face->num_glyphs), kNoAdvance);
      advanceOf[glyph] = *advance;
    }
    return true;
  }
  FaceData() {
    ++g_liveFaces;
    ++g_facesOpened;
  }
  // FT_Done_Face needs g_ftLock like every other use of the shared library.
  ~FaceData() {
    if (face) {
      std::lock_guard<std::mutex> lock(g_ftLock);
      FT_Done_Face(face);
    }
    --g_liveFaces;
  }
  FaceData(const FaceData&) = delete;
  FaceData& operator=(const FaceData&) = delete;
};

// One font object: fo goes to the driver and its pvProducer points back here. The destructor body
// frees size before any member is destroyed, so the size is done while shared still holds the face
// it belongs to.
struct EngineFont {
  FONTOBJ fo{};
  FontSpec spec;
  FaceRef shared;          // the opened file, held while the font lives
  FT_Face face = nullptr;  // shared->face
  FT_Size size = nullptr;  // the font's own size on the face
  XFORMOBJ* xform = nullptr;
  std::vector<BYTE> ifi;
  std::vector<BYTE> bits;  // the last GLYPHBITS handed out
  // The GLYPHDATA handed out by FONTOBJ_cGetGlyphs; it points into bits, so both stay valid only
  // until the next call on the same font.
  GLYPHDATA glyph{};
  double scale = 1;  // pixels per font unit
  ~EngineFont() {
    if (xform) DeleteXform(xform);
    if (size) {
      std::lock_guard<std::mutex> lock(g_ftLock);
      FT_Done_Size(size);
    }
  }
  // Makes the font's size the face's current one; under g_ftLock.
  void Activate() const { FT_Activate_Size(size); }
};

namespace {

// Recovers the font from the pvProducer set in CreateFontObject; a null FONTOBJ gives null.
EngineFont* Of(FONTOBJ* pfo) { return pfo ? static_cast<EngineFont*>(pfo->pvProducer) : nullptr; }

// Lays out IFIMETRICS, then the family name, then the face name, each UTF-16 with a terminator
// left zero by the zero-filled vector; family "Arial" puts the face name at sizeof(IFIMETRICS) +
// 12.
std::vector<BYTE> BuildIfi(FT_Face face, const std::u16string& faceName, const std::u16string& family) {
  const size_t head = sizeof(IFIMETRICS);
  const size_t familyAt = head, faceAt = familyAt + (family.size() + 1) * 2;
  std::vector<BYTE> out(faceAt + (faceName.size() + 1) * 2);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(out.data());
  ifi->cjThis = ULONG(out.size());
  ifi->dpwszFamilyName = PTRDIFF(familyAt);
  ifi->dpwszFaceName = PTRDIFF(faceAt);
  // Style and unique names point at the face name's bytes rather than having their own.
  ifi->dpwszStyleName = ifi->dpwszUniqueName = PTRDIFF(faceAt);
  std::memcpy(out.data() + familyAt, family.data(), family.size() * 2);
  std::memcpy(out.data() + faceAt, faceName.data(), faceName.size() * 2);
  ifi->fwdUnitsPerEm = SHORT(face->units_per_EM);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2) {
    // Only the italic and bold bits of the OS/2 selection are passed on.
    ifi->fsSelection = os2->fsSelection & (FM_SEL_ITALIC | FM_SEL_BOLD);
    ifi->usWinWeight = os2->usWeightClass;
    ifi->fwdWinAscender = SHORT(os2->usWinAscent);
    ifi->fwdWinDescender = SHORT(os2->usWinDescent);
    ifi->fwdAveCharWidth = os2->xAvgCharWidth;
    ifi->fwdTypoAscender = os2->sTypoAscender;
    ifi->fwdTypoDescender = os2->sTypoDescender;
    ifi->fwdTypoLineGap = os2->sTypoLineGap;
    ifi->fwdXHeight = os2->sxHeight;
    ifi->fwdCapHeight = os2->sCapHeight;
  } else {
    // Without an OS/2 table the face's own ascender and descender are used; FreeType's descender
    // is negative, so it is negated to match usWinDescent.
    ifi->fwdWinAscender = face->ascender;
    ifi->fwdWinDescender = SHORT(-face->descender);
  }
  ifi->fwdMaxCharInc = face->max_advance_width;
  ifi->jWinCharSet = 0;
  ifi->wcFirstChar = 0x20;
  ifi->wcLastChar = 0xFFFF;
  ifi->wcDefaultChar = 0x20;
  ifi->wcBreakChar = 0x20;
  return out;
}

}  // namespace

// Maps the file, opens face faceIndex from the mapping, and accepts only scalable faces with a
// nonzero units per em; any failure returns null.
FaceRef OpenFace(const std::string& path, int faceIndex) {
  // Made first so every failure below unmaps the file through its destructor; the constructor
  // counts this face in g_facesOpened even when opening fails.
  auto opened = std::make_shared<FaceData>();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // An empty or unreadable file leaves data at MAP_FAILED, which the next check turns into a null
  // return.
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    opened->file.size = size_t(st.st_size);
    opened->file.data = mmap(nullptr, opened->file.size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  if (opened->file.data == MAP_FAILED) return nullptr;
  // The lock is declared after opened, so on an early return it is released before opened's
  // destructor takes g_ftLock again for FT_Done_Face.
  std::lock_guard<std::mutex> lock(g_ftLock);
  if (FT_New_Memory_Face(Library(), static_cast<const FT_Byte*>(opened->file.data), FT_Long(opened->file.size),
                         faceIndex, &opened->face) != 0) {
    // Cleared so the destructor does not call FT_Done_Face on a face that was never made.
    opened->face = nullptr;
    return nullptr;
  }
  if (opened->face->units_per_EM == 0 || !FT_IS_SCALABLE(opened->face)) return nullptr;
  return opened;
}

// Opens the file anew for this font; fonts only share a face when the caller passes one FaceRef to
// the overload below.
FONTOBJ* CreateFontObject(const FontSpec& spec) { return CreateFontObject(spec, OpenFace(spec.path, spec.faceIndex)); }

FONTOBJ* CreateFontObject(const FontSpec& spec, FaceRef shared) {
  // Every early return below destroys the unique_ptr, which frees whatever size or transform was
  // already made.
  if (!shared) return nullptr;
  auto font = std::make_unique<EngineFont>();
  font->spec = spec;
  font->face = shared->face;
  font->shared = std::move(shared);
  FT_Face face = font->face;
  {
    std::lock_guard<std::mutex> lock(g_ftLock);
    if (FT_New_Size(face, &font->size) != 0) {
      font->size = nullptr;
      return nullptr;
    }
  }
  // A face is treated as part of a collection when the file holds several faces or starts with the
  // TrueType collection tag.
  const bool collection = face->num_faces > 1 || std::memcmp(font->shared->file.data, "ttcf", 4) == 0;
  std::u16string family = SfntName(face, TT_NAME_ID_FONT_FAMILY);
  if (family.empty()) family = Widen(face->family_name);
  std::u16string name = spec.faceName;
  // The face name is the caller's; otherwise a collection member takes its full name, since its
  // family name could be shared by its siblings, and a single font takes the family name.
  if (name.empty()) name = collection ? SfntName(face, TT_NAME_ID_FULL_NAME) : family;
  font->ifi = BuildIfi(face, name, family);
  font->scale = spec.ppem / face->units_per_EM;
  // The device transform is a turn by angle with x widened by widthScale; at upem 2048, ppem 16
  // and angle 90, s is 1/128, so eM11 and eM22 are 0, eM12 is -widthScale/128 and eM21 is 1/128.
  const double t = spec.angle * kPi / 180, s = font->scale;
  XFORML m{};
  m.eM11 = FLOATL(s * spec.widthScale * std::cos(t));
  m.eM12 = FLOATL(-s * spec.widthScale * std::sin(t));
  m.eM21 = FLOATL(s * std::sin(t));
  m.eM22 = FLOATL(s * std::cos(t));
  font->xform = CreateXform(m);
  if (!font->xform) return nullptr;

  FONTOBJ& fo = font->fo;
  fo.iUniq = 1;
  fo.iFace = 0;
  fo.flFontType = (FT_IS_SFNT(face) ? FO_TYPE_TRUETYPE : FO_TYPE_RASTER) | (spec.simulations & (FO_SIM_BOLD | FO_SIM_ITALIC));
  // A face name starting with '@' marks the vertical variant of the font.
  if (!name.empty() && name[0] == u'@') fo.flFontType |= FO_VERT_FACE;
  fo.cxMax = ULONG(std::ceil(face->max_advance_width * s * spec.widthScale));
  fo.sizLogResPpi = {600, 600};
  // The size in points at the 600 dpi given above: ppem 50 gives 50 * 72 / 600 = 6.
  fo.ulStyleSize = ULONG(std::lround(spec.ppem * 72 / 600));
  fo.pvProducer = font.get();
  {
    std::lock_guard<std::mutex> lock(g_ftLock);
    // FT_Set_Char_Size acts on the face's active size, so this font's size must be activated first
    // or another font's size would change.
    font->Activate();
    // The char size is ppem in 26.6 at 72 dpi, which makes it exactly ppem pixels per em: ppem 12
    // sets 768.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(spec.ppem * 64)), 72, 72);
  }
  // Counted only once nothing can fail, so DeleteFontObject's decrement always matches.
  ++g_live;
  return &font.release()->fo;
}

void DeleteFontObject(FONTOBJ* pfo) {
  EngineFont* font = Of(pfo);
  if (!font) return;
  delete font;  // takes g_ftLock for its size, and for the face when it was the last holder
  --g_live;
}

// Scales the font-unit values kept in the IFIMETRICS; at upem 2048 and ppem 32 the scale is 1/64,
// so a Win ascent of 1856 and descent of 448 give 29, 7 and a height of 36.
FontMetrics FontObjectMetrics(FONTOBJ* pfo) {
  EngineFont* f = Of(pfo);
  if (!f) return {};
  const auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
  const double s = f->scale;
  FontMetrics m{};
  m.ascent = ifi->fwdWinAscender * s;
  m.descent = ifi->fwdWinDescender * s;
  m.height = m.ascent + m.descent;
  m.averageWidth = ifi->fwdAveCharWidth * s * f->spec.widthScale;
  m.maxWidth = ifi->fwdMaxCharInc * s * f->spec.widthScale;
  m.upem = f->face->units_per_EM;
  m.ppem = f->spec.ppem;
  return m;
}

HGLYPH GlyphOf(FONTOBJ* pfo, char16_t c) {
  EngineFont* f = Of(pfo);
  if (!f) return 0;
  // The glyph cache is shared by all fonts on the face, so lookups take g_ftLock.
  std::lock_guard<std::mutex> lock(g_ftLock);
  return f->shared->GlyphOfChar(c);
}

void LayOutGlyphs(FONTOBJ* pfo, const char16_t* text, std::size_t count, bool glyphIndexes, HGLYPH* glyphs,
                  double* advances) {
  EngineFont* f = Of(pfo);
  if (!f) {
    for (std::size_t i = 0; i < count; ++i) {
      // Without a font, glyph indexes are passed through, characters map to glyph 0 and every
      // advance is zero.
      glyphs[i] = glyphIndexes ? HGLYPH(text[i]) : 0;
      if (advances) advances[i] = 0;
    }
    return;
  }
  // Read once: the stores below could otherwise alias them.
  FaceData& face = *f->shared;
  const double scale = f->scale, widthScale = f->spec.widthScale;
  std::lock_guard<std::mutex> lock(g_ftLock);
  for (std::size_t i = 0; i < count; ++i) {
    const HGLYPH glyph = glyphIndexes ? HGLYPH(text[i]) : face.GlyphOfChar(text[i]);
    glyphs[i] = glyph;
    if (!advances) continue;
    FT_Fixed advance = 0;
    // Advance in font units times pixels per unit times width: 1229 units at scale 1/128 and width
    // 1 give about 9.6 pixels; an advance FreeType cannot read gives 0.
    advances[i] = face.Advance(FT_UInt(glyph), &advance) ? double(advance) * scale * widthScale : 0;
  }
}

std::size_t LiveFontObjects() { return g_live.load(); }
std::size_t LiveFaceFiles() { return g_liveFaces.load(); }
std::size_t FaceFilesOpened() { return g_facesOpened.load(); }


namespace {

// Loads a glyph of the font at its transform: width and slant first, then
// the turn (font space, y up), emboldened for the bold simulation. Under
// g_ftLock; the face's transform is cleared again.
FT_Error LoadTransformedGlyph(EngineFont* f, HGLYPH hg, FT_Int32 flags) {
  FT_Face face = f->face;
  f->Activate();
  const double t = f->spec.angle * kPi / 180, w = f->spec.widthScale;
  const double slant = (f->fo.flFontType & FO_SIM_ITALIC) ? kItalicSlant : 0;
  const double c = std::cos(t), s = std::sin(t);
  FT_Matrix m;
  // The matrix is the turn times a width-and-slant matrix [w slant; 0 1], so width and slant apply
  // in the glyph's upright frame before it turns.
  m.xx = FT_Fixed(std::lround(c * w * 65536));
  m.xy = FT_Fixed(std::lround((c * slant - s) * 65536));
  m.yx = FT_Fixed(std::lround(s * w * 65536));
  m.yy = FT_Fixed(std::lround((s * slant + c) * 65536));
  FT_Set_Transform(face, &m, nullptr);
  FT_Error err = FT_Load_Glyph(face, FT_UInt(hg), flags);
  if (err == 0 && (f->fo.flFontType & FO_SIM_BOLD) && EngineEmboldens() &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The embolden strength is in 26.6 units, ppem/24 pixels but at least one pixel: ppem 48 gives
    // 128, two pixels.
    FT_Outline_Embolden(&face->glyph->outline, FT_Pos(std::max(64.0, f->spec.ppem * 64 / 24)));
  }
  // Cleared so later loads on the shared face, possibly for another font, are not transformed by
  // this one.
  FT_Set_Transform(face, nullptr, nullptr);
  return err;
}

// FreeType's outline walk into figures of a path: y turned down, moved to
// the glyph's origin; the quadratic pieces of TrueType outlines become
// cubic ones.
struct OutlineWalk {
  PathSpec* path;
  double x, y;
  FT_Vector last{};
  // Converts a 26.6 point to pixels, offsets it by the glyph's origin with y flipped downward,
  // then stores it as 28.4 FIX; (64, 64) at origin (10, 20) becomes (176, 304).
  POINTFIX At(const FT_Vector* v) const {
    return POINTFIX{FIX(std::lround((x + v->x / 64.0) * 16)), FIX(std::lround((y - v->y / 64.0) * 16))};
  }
  PathPiece& Piece(bool bezier) {
    std::vector<PathPiece>& pieces = path->figures.back().pieces;
    // Consecutive segments of the same kind go into one piece; a line after a curve starts a new
    // one.
    if (pieces.empty() || pieces.back().bezier != bezier) pieces.push_back(PathPiece{bezier, {}});
    return pieces.back();
  }
};

int WalkMove(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  PathFigure figure;
  figure.start = w->At(to);
  // Every figure is closed, as glyph contours are.
  figure.closed = true;
  w->path->figures.push_back(std::move(figure));
  w->last = *to;
  return 0;
}
int WalkLine(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  // A nonzero return stops FT_Outline_Decompose with an error, which makes AppendGlyphOutline
  // return false.
  if (w->path->figures.empty()) return 1;
  w->Piece(false).points.push_back(w->At(to));
  w->last = *to;
  return 0;
}
int WalkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  if (w->path->figures.empty()) return 1;
  PathPiece& p = w->Piece(true);
  p.points.push_back(w->At(c1));
  p.points.push_back(w->At(c2));
  p.points.push_back(w->At(to));
  w->last = *to;
  return 0;
}
int WalkConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  const FT_Vector& from = w->last;
  // Degree elevation: each cubic control point lies two thirds of the way from an end point to the
  // quadratic control point, computed in 26.6 integers.
  const FT_Vector c1{from.x + 2 * (c->x - from.x) / 3, from.y + 2 * (c->y - from.y) / 3};
  const FT_Vector c2{to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
  return WalkCubic(&c1, &c2, to, user);
}

}  // namespace

bool AppendGlyphOutline(FONTOBJ* pfo, HGLYPH hg, double x, double y, PathSpec* path) {
  EngineFont* f = Of(pfo);
  if (!f || !path) return false;
  std::lock_guard<std::mutex> lock(g_ftLock);
  // Unhinted outlines without embedded bitmaps, so the path follows the exact transformed shape.
  if (LoadTransformedGlyph(f, hg, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
      f->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  // Zero shift and delta leave coordinates in FreeType's 26.6, which OutlineWalk::At expects.
  static const FT_Outline_Funcs kFuncs = {WalkMove, WalkLine, WalkConic, WalkCubic, 0, 0};
  OutlineWalk walk{path, x, y};
  return FT_Outline_Decompose(&f->face->glyph->outline, &kFuncs, &walk) == 0;
}

}  // namespace gdi

using gdi::EngineFont;

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  EngineFont* f = gdi::Of(pfo);
  return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  EngineFont* f = gdi::Of(pfo);
  return f ? f->xform : nullptr;
}

// Only a TrueType font hands out its file, as the mapped bytes themselves; otherwise the size is 0
// and the result null.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
  EngineFont* f = gdi::Of(pfo);
  if (pcjFile) *pcjFile = 0;
  if (!f || !(f->fo.flFontType & FO_TYPE_TRUETYPE)) return nullptr;
  if (pcjFile) *pcjFile = ULONG(f->shared->file.size);
  return f->shared->file.data;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  EngineFont* f = gdi::Of(pfo);
  // Only single-glyph requests in FO_GLYPHBITS mode are served; anything else returns 0 glyphs.
  if (!f || iMode != FO_GLYPHBITS || cGlyph != 1 || !phg || !ppvGlyph) return 0;
  std::lock_guard<std::mutex> lock(gdi::g_ftLock);
  FT_Face face = f->face;
  FT_Error err = gdi::LoadTransformedGlyph(f, *phg, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
  if (err == 0) err = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
  FT_Set_Transform(face, nullptr, nullptr);
  if (err != 0) return 0;
  const FT_Bitmap& bm = face->glyph->bitmap;
  // Rows are packed to whole bytes: width 10 takes 2 bytes, and the last byte is masked with 0xFF
  // << 6, so only its top two bits remain.
  const ULONG rowBytes = (bm.width + 7) / 8;
  // At least one byte is allocated so an empty glyph such as a space still gets a GLYPHBITS.
  f->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(1, size_t(rowBytes) * bm.rows), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(f->bits.data());
  // FreeType's bitmap_top counts up from the baseline, so it is negated for the downward device y.
  gb->ptlOrigin = {face->glyph->bitmap_left, -face->glyph->bitmap_top};
  gb->sizlBitmap = {LONG(bm.width), LONG(bm.rows)};
  for (unsigned y = 0; y < bm.rows; ++y) {
    const BYTE* src = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
    BYTE* dst = gb->aj + size_t(y) * rowBytes;
    std::memcpy(dst, src, rowBytes);
    if (bm.width % 8) dst[rowBytes - 1] &= BYTE(0xFF << (8 - bm.width % 8));
  }
  f->glyph = {};
  f->glyph.gdf.pgb = gb;
  f->glyph.hg = *phg;
  // The 26.6 advance becomes a 28.4 FIX by dividing by 4: 640 (ten pixels) gives 160.
  f->glyph.fxD = FIX(std::lround(face->glyph->advance.x / 4.0));
  *ppvGlyph = &f->glyph;
  return 1;
}
