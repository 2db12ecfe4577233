// Sending fonts to the printer: the TrueType file's header tables as a "GT"
// font header and each glyph's outline with its metrics, or a bitmap font
// of the engine's glyph bitmaps; each glyph once, under the character code
// the downloaded-font list gives it.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/engine_text.h"
#include "job/doc_control.h"
#include "kernel/last_error.h"
#include "kernel/os_version.h"
#include "layout/imposition_hooks.h"
#include "pclxl/pclxl_operators.h"
#include "text/text.h"

namespace {

constexpr ITEMID kItemResolutionX = 20;
constexpr ITEMID kItemResolutionY = 21;
constexpr DWORD kHeaderPiece = 65535;

void Put16(BYTE* p, DWORD v) {
  p[0] = BYTE(v >> 8);
  p[1] = BYTE(v);
}

int DownloadTrueTypeFontHeader(PDEV* pdev, const TEXTFONT* tf, WORD capacity, const TTFILE* tt) {
  std::vector<BYTE> header;
  if (BuildTrueTypeFontHeader(tt, tf->wSymbolSet, capacity, &header) != 0) return -1;
  if (xl_BeginFontHeader(pdev, tf->szName) != 0) return -1;
  for (size_t at = 0; at < header.size(); at += kHeaderPiece) {
    const DWORD piece = DWORD(std::min<size_t>(kHeaderPiece, header.size() - at));
    if (xl_ReadFontHeader(pdev, WORD(piece), header.data() + at) != 0) return -1;
  }
  return xl_EndFontHeader(pdev) == 0 ? 0 : -1;
}

int DownloadBitmapFontHeader(PDEV* pdev, const TEXTFONT* tf, WORD capacity) {
  BYTE h[24] = {};
  Put16(h + 2, tf->wSymbolSet);
  h[4] = 254;
  Put16(h + 6, capacity);
  h[8] = 'B';
  h[9] = 'R';
  h[13] = 4;
  Put16(h + 14, PdevGetItemValue(pdev, kItemResolutionX));
  Put16(h + 16, PdevGetItemValue(pdev, kItemResolutionY));
  h[18] = h[19] = 0xFF;
  if (xl_BeginFontHeader(pdev, tf->szName) != 0 || xl_ReadFontHeader(pdev, sizeof(h), h) != 0) return -1;
  return xl_EndFontHeader(pdev) == 0 ? 0 : -1;
}

// The bytes that describe a glyph to the printer, when they can: its
// outline, its metrics and a length the character data's size field holds.
bool ReadOutline(const TTFILE* tt, WORD glyph, const BYTE** data, DWORD* length, WORD* advance, SHORT* lsb,
                 SHORT* tsb) {
  *tsb = 0;
  WORD vAdvance;
  return ReadGlyphData(tt, glyph, data, length) == 0 && ReadHorizontalMetrics(tt, glyph, advance, lsb) == 0 &&
         (!tt->bVertical || ReadVerticalMetrics(tt, glyph, &vAdvance, tsb) == 0) &&
         *length <= 0xFFFFu + 2 - (tt->bVertical ? 12 : 10);
}

// The points of a simple glyph: one past its last contour's end point.
DWORD SimpleGlyphPoints(const BYTE* data, DWORD length) {
  if (length < 10) return 0;
  const SHORT contours = SHORT(ReadU16(data));
  if (contours <= 0 || length < 10 + 2 * DWORD(contours)) return 0;
  return DWORD(ReadU16(data + 10 + 2 * (contours - 1))) + 1;
}

// One glyph's character data; a composite is followed by those of its
// components the font has not been sent yet, under the component code, so
// that a component shared by many glyphs (or used many times by one) goes
// out once. `sent` collects the components sent by this call.
int DownloadTrueTypeGlyph(PDEV* pdev, const TTFILE* tt, DLFONT* font, WORD glyph, WORD code, DWORD depth,
                          std::vector<WORD>& sent) {
  const BYTE* data;
  DWORD length;
  WORD advance;
  SHORT lsb, tsb;
  if (!ReadOutline(tt, glyph, &data, &length, &advance, &lsb, &tsb)) return -1;
  const DWORD head = tt->bVertical ? 12 : 10;
  std::vector<BYTE> c(head + length);
  c[0] = 1;
  c[1] = tt->bVertical ? 2 : 1;
  Put16(&c[2], head + length - 2);
  Put16(&c[4], WORD(lsb));
  Put16(&c[6], advance);
  if (tt->bVertical) {
    Put16(&c[8], WORD(tsb));
    Put16(&c[10], glyph);
  } else {
    Put16(&c[8], glyph);
  }
  if (length) std::memcpy(&c[head], data, length);
  if (xl_ReadChar(pdev, code, DWORD(c.size()), c.data()) != 0) return -1;
  if (!IsCompositeGlyph(data, length)) return 0;
  std::vector<WORD> components;
  if (depth >= TT_MAX_COMPOSITE_DEPTH || ReadCompositeComponents(data, length, &components) != 0) return -1;
  for (WORD part : components) {
    const int fresh = MarkComponentSent(font, part);
    if (fresh < 0) return -1;
    if (fresh == 0) continue;
    sent.push_back(part);
    if (DownloadTrueTypeGlyph(pdev, tt, font, part, CODE_COMPONENT, depth + 1, sent) != 0) return -1;
  }
  return 0;
}

// What a glyph comes to once its composites are expanded, as a rasteriser
// expands them: every component reference is followed, each time it is
// made. The walk remembers each glyph's result, so a glyph is read once
// however often it is referenced, and a glyph met again on its own path is
// a cycle.
class OutlineCheck {
 public:
  explicit OutlineCheck(const TTFILE* tt) : tt_(tt) {}

  // Whether the glyph can be sent and drawn: readable, and within the
  // bounds of depth, points and component references.
  bool Fits(WORD glyph) {
    Expansion e;
    return Expand(glyph, 0, &e);
  }

 private:
  struct Expansion {
    DWORD points = 0;
    DWORD parts = 0;   // component references, all levels
    DWORD height = 0;  // levels of components below the glyph
  };
  struct Seen {
    bool done = false;  // false while the glyph's own components are walked
    Expansion e;
  };

  bool Expand(WORD glyph, DWORD level, Expansion* out) {
    if (auto it = seen_.find(glyph); it != seen_.end()) {
      if (!it->second.done || level + it->second.e.height > TT_MAX_COMPOSITE_DEPTH) return false;
      *out = it->second.e;
      return true;
    }
    const BYTE* data;
    DWORD length;
    WORD advance;
    SHORT lsb, tsb;
    if (!ReadOutline(tt_, glyph, &data, &length, &advance, &lsb, &tsb)) return false;
    Expansion e;
    if (!IsCompositeGlyph(data, length)) {
      e.points = SimpleGlyphPoints(data, length);
    } else {
      std::vector<WORD> components;
      if (level >= TT_MAX_COMPOSITE_DEPTH || ReadCompositeComponents(data, length, &components) != 0) return false;
      seen_[glyph] = Seen{};
      for (WORD part : components) {
        Expansion sub;
        if (!Expand(part, level + 1, &sub)) return false;
        e.points += sub.points;
        e.parts += 1 + sub.parts;
        e.height = std::max(e.height, sub.height + 1);
        if (e.points > TT_MAX_GLYPH_POINTS || e.parts > TT_MAX_GLYPH_COMPONENTS) return false;
      }
    }
    seen_[glyph] = Seen{true, e};
    *out = e;
    return true;
  }

  const TTFILE* tt_;
  std::unordered_map<WORD, Seen> seen_;
};

// A face read in this document: what was read of its file, and each
// glyph's outline check. A glyph's check depends on the file's bytes
// alone, so it holds for every batch of the document. The file is known
// again by its mapping, its size, the face name asked for and its table
// directory (each table's checksum, offset and length), so that another
// file mapped where a released one was is read afresh.
constexpr BYTE kUnchecked = 0, kDrawn = 1, kNotDrawn = 2;

struct CheckedFace {
  CheckedFace* next = nullptr;
  std::u16string name;
  TTFILE tt{};
  std::vector<BYTE> directory;
  std::vector<BYTE> verdicts;  // per glyph id below the glyph count
};

CheckedFace*& Faces(PDEV* pdev) { return reinterpret_cast<CheckedFace*&>(pdev->faceChecks.pHead); }

// The bytes of a face's table directory (the file's read checked they are
// within it).
DWORD DirectoryBytes(const TTFILE& tt) { return 12 + 16 * DWORD(ReadU16(tt.pDirectory + 4)); }

const CheckedFace* FindCheckedFace(PDEV* pdev, const BYTE* file, DWORD size, const WCHAR* faceName) {
  for (const CheckedFace* face = Faces(pdev); face; face = face->next) {
    if (face->tt.pFile == file && face->tt.cbFile == size && face->name == faceName &&
        std::memcmp(face->tt.pDirectory, face->directory.data(), face->directory.size()) == 0) {
      return face;
    }
  }
  return nullptr;
}

// The face a view was read as; null when none was kept. The rest of a
// view follows from its file, its directory and whether it is vertical.
CheckedFace* FindCheckedFace(PDEV* pdev, const TTFILE& tt) {
  for (CheckedFace* face = Faces(pdev); face; face = face->next) {
    if (face->tt.pFile == tt.pFile && face->tt.cbFile == tt.cbFile && face->tt.pDirectory == tt.pDirectory &&
        face->tt.bVertical == tt.bVertical) {
      return face;
    }
  }
  return nullptr;
}

// Keeps a face read for the document; without memory for it, its glyphs
// are checked batch by batch.
void RememberFace(PDEV* pdev, const TTFILE& tt, const WCHAR* faceName) {
  auto* face = new (std::nothrow) CheckedFace;
  if (!face) return;
  face->name = faceName;
  face->tt = tt;
  face->directory.assign(tt.pDirectory, tt.pDirectory + DirectoryBytes(tt));
  face->verdicts.assign(tt.wNumGlyphs, kUnchecked);
  face->next = Faces(pdev);
  Faces(pdev) = face;
}

// A glyph the engine cannot draw leaves the face nothing to print it with:
// the caller is told the face is damaged.
int GlyphNotDrawn() {
  SetLastError(ERROR_INVALID_DATA);
  return -1;
}

int DownloadBitmapGlyph(PDEV* pdev, FONTOBJ* pfo, const TEXTFONT* tf, GLYPHPOS* gp, WORD code) {
  const GLYPHBITS* gb = gp->pgdf ? gp->pgdf->pgb : nullptr;
  if (!gb) {
    HGLYPH hg = gp->hg;
    GLYPHDATA* gd = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd || !gd->gdf.pgb) {
      return GlyphNotDrawn();
    }
    gb = gd->gdf.pgb;
  }
  LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
  if (cx < 0 || cy < 0 || cx > 0x7FFF || cy > 0x7FFF) return GlyphNotDrawn();
  LONG margins[4] = {};
  BOOL embolden = FALSE;
  if (pfo->flFontType & FO_SIM_BOLD) ComputeBoldExpansion(pdev, tf, margins, &embolden);
  const LONG w = cx + margins[0] + margins[2], h = cy + margins[1] + margins[3];
  const size_t row = size_t(w + 7) / 8;
  std::vector<BYTE> c(10 + row * size_t(h), 0);
  c[0] = 0;
  c[1] = 0;
  Put16(&c[2], WORD(SHORT(gb->ptlOrigin.x - margins[0])));
  Put16(&c[4], WORD(SHORT(margins[1] - gb->ptlOrigin.y)));
  Put16(&c[6], WORD(w));
  Put16(&c[8], WORD(h));
  if (embolden) {
    EmboldenBitmap(gb->aj, cx, cy, margins, &c[10]);
  } else {
    // The source rows unchanged, placed inside the grown cell.
    const size_t srcRow = size_t(cx + 7) / 8;
    for (LONG y = 0; y < cy; ++y) {
      BYTE* dst = &c[10 + size_t(y + margins[1]) * row];
      const BYTE* src = gb->aj + size_t(y) * srcRow;
      if (margins[0] == 0) {
        std::memcpy(dst, src, srcRow);
      } else {
        for (LONG x = 0; x < cx; ++x) {
          if (src[x / 8] & (0x80 >> (x % 8))) dst[(x + margins[0]) / 8] |= BYTE(0x80 >> ((x + margins[0]) % 8));
        }
      }
    }
  }
  return xl_ReadChar(pdev, code, DWORD(c.size()), c.data()) == 0 ? 0 : -1;
}

}  // namespace

int OpenTrueTypeFile(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TTFILE* tt) {
  ULONG size = 0;
  const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
  if (!file || !faceName) return -1;
  if (const CheckedFace* face = FindCheckedFace(pdev, file, size, faceName)) {
    *tt = face->tt;
    return 0;
  }
  if (ReadTrueTypeFile(file, size, faceName, tt) != 0) return -1;
  RememberFace(pdev, *tt, faceName);
  return 0;
}

bool BatchReadable(const TTFILE* tt, DWORD count, const WORD* glyphs) {
  OutlineCheck check(tt);
  for (DWORD i = 0; i < count; ++i) {
    if (!check.Fits(glyphs[i])) return false;
  }
  return true;
}

bool BatchReadable(PDEV* pdev, const TTFILE* tt, DWORD count, const WORD* glyphs) {
  CheckedFace* face = FindCheckedFace(pdev, *tt);
  OutlineCheck check(tt);
  for (DWORD i = 0; i < count; ++i) {
    const WORD glyph = glyphs[i];
    BYTE* verdict = face && glyph < face->verdicts.size() ? &face->verdicts[glyph] : nullptr;
    if (verdict && *verdict != kUnchecked) {
      if (*verdict == kNotDrawn) return false;
      continue;
    }
    ++pdev->faceChecks.cGlyphChecks;
    const bool fits = check.Fits(glyph);
    if (verdict) *verdict = fits ? kDrawn : kNotDrawn;
    if (!fits) return false;
  }
  return true;
}

void ResetFaceChecks(PDEV* pdev) {
  while (CheckedFace* face = Faces(pdev)) {
    Faces(pdev) = face->next;
    delete face;
  }
  pdev->faceChecks = FACECHECKLIST{};
}

int DownloadFontHeader(PDEV* pdev, FONTOBJ*, DWORD count, const WORD* glyphs, BYTE kind, const TEXTFONT* tf,
                       const TTFILE* tt) {
  const bool goesAhead = FontsGoAhead(pdev);
  FontOperatorsAhead ahead(pdev, goesAhead);
  // A code table the new glyphs would overflow: the font is sent afresh
  // under the same name with codes from 0.
  if (DLFONT* known = FindFontEntry(pdev, tf->szName)) {
    if (!CodesWouldOverflow(known, count, glyphs)) {
      BringFontToFront(pdev, known);
      return 0;
    }
    if (RemoveDownloadedFont(pdev, tf->szName) != 0) return -1;
    ResetFontState(pdev);
  }
  // A font sent ahead of the pages takes a table for the whole face.
  const BOOL external = count >= DL_INLINE_CODES || goesAhead;
  WORD capacity = DL_INLINE_CODES;
  if (external) {
    // Outline glyph ids past the glyph count are sent as glyph 0, so the
    // glyph count bounds the distinct glyphs of an outline font; a bitmap
    // font's glyphs are the engine's 16-bit handles.
    const DWORD bitmapGlyphs = goesAhead ? 0xFFFF : std::min<DWORD>(count, 0xFFFF);
    capacity = kind == FONTKIND_BITMAP ? WORD(bitmapGlyphs) : std::max<WORD>(tt->wNumGlyphs, 1);
  }
  const int found = AddDownloadedFont(pdev, kind, external, capacity, tf->szName);
  if (found != 0) return found == 1 ? 0 : -1;
  const int rc = kind == FONTKIND_BITMAP ? DownloadBitmapFontHeader(pdev, tf, capacity)
                                         : DownloadTrueTypeFontHeader(pdev, tf, capacity, tt);
  // A font whose header did not get through is not on the printer: later
  // text must not name it.
  if (rc != 0) DropDownloadedFont(pdev, tf->szName);
  return rc;
}

int DownloadGlyphs(PDEV* pdev, FONTOBJ* pfo, DWORD count, GLYPHPOS* pgp, BYTE kind, const TEXTFONT* tf,
                   const TTFILE* tt, WORD* buffer) {
  DLFONT* font = FindFontEntry(pdev, tf->szName);
  if (!font) return -1;
  // Outline glyph ids past the face's glyph count are sent as glyph 0.
  const DWORD glyphLimit = kind == FONTKIND_BITMAP ? 0x10000 : tt->wNumGlyphs;
  // The glyphs the font has codes for already, up to the first new one,
  // take their codes and need nothing else.
  const DWORD known = CodesOfKnownGlyphs(font, count, buffer, glyphLimit);
  if (known == count) return 0;
  FontOperatorsAhead ahead(pdev);
  const WORD usedBefore = font->wUsed;
  std::vector<WORD> components;
  bool open = false;
  int rc = 0;
  for (DWORD i = known; i < count && rc == 0; ++i) {
    const WORD glyph = buffer[i] < glyphLimit ? buffer[i] : 0;
    WORD code = 0;
    const int sent = MapGlyphToCode(font, glyph, &code);
    if (sent < 0) {
      rc = -1;
      break;
    }
    if (sent == 0) {
      if (!open) {
        if (xl_BeginChar(pdev, tf->szName) != 0) {
          rc = -1;
          break;
        }
        open = true;
      }
      rc = kind == FONTKIND_BITMAP ? DownloadBitmapGlyph(pdev, pfo, tf, &pgp[i], code)
                                   : DownloadTrueTypeGlyph(pdev, tt, font, glyph, code, 0, components);
    }
    buffer[i] = code;
  }
  if (open && xl_EndChar(pdev) != 0) rc = -1;
  if (rc != 0) {
    // Codes and components handed out in a failed batch name glyphs the
    // printer may lack.
    ForgetCodesFrom(font, usedBefore);
    for (WORD part : components) ForgetComponentSent(font, part);
  }
  return rc;
}

void ComputeBoldExpansion(PDEV* pdev, const TEXTFONT* tf, LONG margins[4], BOOL* embolden) {
  margins[0] = margins[1] = margins[2] = margins[3] = 0;
  *embolden = FALSE;
  if (pxl::SystemIsAtLeast(5, 1)) return;
  LONG xres = PdevGetItemValue(pdev, kItemResolutionX);
  if (xres == 0) xres = 72;
  const LONG h = LONG(tf->eSize) * 7200 / xres;
  LONG l = 0, t = 0, r = 0, b = 0;
  if (h < 650) return;
  if (h < 1500) t = r = 1;
  else if (h < 2100) l = t = r = b = 1;
  else if (h < 2500) l = b = 1, t = r = 2;
  else if (h < 2900) l = t = r = b = 2;
  else {
    const LONG n = (h - 2900) / 600 + 5;
    l = b = n / 2;
    t = r = n - n / 2;
  }
  margins[0] = l;
  margins[1] = t;
  margins[2] = r;
  margins[3] = b;
  *embolden = TRUE;
}

void EmboldenBitmap(const BYTE* src, LONG cx, LONG cy, const LONG m[4], BYTE* dst) {
  const LONG w = cx + m[0] + m[2], h = cy + m[1] + m[3];
  const size_t srcRow = size_t(cx + 7) / 8, row = size_t(w + 7) / 8;
  std::memset(dst, 0, row * size_t(h));
  auto place = [&](LONG dx, LONG dy) {
    for (LONG y = 0; y < cy; ++y) {
      const BYTE* s = src + size_t(y) * srcRow;
      BYTE* d = dst + size_t(y + m[1] + dy) * row;
      for (LONG x = 0; x < cx; ++x) {
        if (s[x / 8] & (0x80 >> (x % 8))) {
          const LONG X = x + m[0] + dx;
          d[X / 8] |= BYTE(0x80 >> (X % 8));
        }
      }
    }
  };
  place(0, 0);
  for (LONG dy = -m[1]; dy <= m[3]; ++dy) {
    for (LONG dx = -m[0]; dx <= m[2]; ++dx) {
      if (dy == -m[1] || dy == m[3] || dx == -m[0] || dx == m[2]) place(dx, dy);
    }
  }
}
