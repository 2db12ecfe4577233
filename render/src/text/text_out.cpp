// DrvTextOut: each batch of positioned glyphs becomes the text state and a
// Text operator, with the font it names downloaded first when the printer
// lacks it (the face's TrueType outlines, or the engine's glyph bitmaps).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/draw.h"
#include "fonts/device_fonts.h"
#include "gdi/engine.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_text.h"
#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "pclxl/pclxl_operators.h"
#include "render/driver.h"
#include "text/text.h"

namespace {

constexpr ITEMID kItemTrueTypeOption = 17;
constexpr WORD kSubstituteDeviceFonts = 3;  // the TrueType option's "substitute" value
constexpr ITEMID kItemSubstitution = 329;
constexpr ITEMID kItemTrueTypeAsBitmap = 337;
constexpr ITEMID kItemCompatibleRop = 448;
constexpr ITEMID kItemVerticalAsBitmap = 482;
constexpr FLOAT kItalicShear = 0.3162f;
constexpr FLOAT kBoldValue = 0.015f;
constexpr WORD kNoDeviceFont = 0xFFFF;
constexpr DWORD kMaxTextRun = 0xFFFF;  // glyphs of one Text operator

bool IsVerticalFace(const WCHAR* face) { return face && face[0] == u'@'; }

const WCHAR* FaceName(const IFIMETRICS* ifi) {
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

int SelectTextRop(PDEV* pdev, BRUSHOBJ* fore, MIX mix) {
  BYTE rop = BYTE(MixToRop3(mix));
  if (PdevGetItemFlag(pdev, kItemCompatibleRop) && rop == 0xF0) rop = 0xFC;
  if (xl_SetROP(pdev, rop) != 0) return -1;
  if (!fore) return 0;
  const ULONG color = fore->iSolidColor == BRUSHOBJ_NOT_SOLID ? 0 : fore->iSolidColor;
  if (!SelectSolidColor(pdev, color, TARGET_BRUSH, CLASS_TEXT) || xl_SetPatternTxMode(pdev, 0) != 0 ||
      xl_SetSourceTxMode(pdev, 0) != 0 || SelectFillMode(pdev, FP_WINDINGMODE) != 0) {
    return -1;
  }
  return 0;
}

// The style a face is asked to print in: its own weight and slant and the
// engine's simulations.
bool WantsBold(const FONTOBJ* pfo, const IFIMETRICS* ifi) {
  return (pfo->flFontType & FO_SIM_BOLD) || (ifi->fsSelection & FM_SEL_BOLD) || ifi->usWinWeight >= 600;
}
bool WantsItalic(const FONTOBJ* pfo, const IFIMETRICS* ifi) {
  return (pfo->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
}

DEVFONT* const* DeviceFontTable(const PDEV* pdev) { return static_cast<DEVFONT* const*>(pdev->pDevFontRecs); }

// The printer font that replaces a TrueType face when the job substitutes
// them: 0 with *device set (kNoDeviceFont for none), -1 on an error. With
// substitution off in the settings, or without a substitution table for
// the printer, the face is simply downloaded.
int FindSubstituteFont(PDEV* pdev, FONTOBJ* pfo, WORD* device) {
  *device = kNoDeviceFont;
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return -1;
  if (!pdev->pDevFontRecs || pdev->cDevFontRecs == 0 || !(pfo->flFontType & FO_TYPE_TRUETYPE)) return 0;
  if (PdevGetItemValue(pdev, kItemSubstitution) != 1) return 0;
  if (!pdev->hPrinter) return 0;
  WORD index = kNoDeviceFont;
  const int found = FindSubstituteDeviceFont(reinterpret_cast<FONTSUBTABLE**>(&pdev->pFontSubTable),
                                             ifi->jWinCharSet, FaceName(ifi), pdev->hPrinter, pdev->cDevFontRecs,
                                             DeviceFontTable(pdev), &index);
  // DEVFONT_BAD_ARGUMENT with the arguments above means the printer has no
  // substitution table: nothing to substitute, as for DEVFONT_NONE.
  if (found == DEVFONT_FOUND) {
    *device = ChooseStyledDeviceFont(pdev->cDevFontRecs, DeviceFontTable(pdev), index, WantsBold(pfo, ifi),
                                     WantsItalic(pfo, ifi));
  }
  return 0;
}

// The font kind of a batch; -1 when the substitution cannot be worked out.
int ChooseFontKind(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, BYTE* kind, WORD* device) {
  *device = kNoDeviceFont;
  *kind = FONTKIND_OUTLINE;
  if (!(pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
    if (pfo->flFontType & FO_TYPE_DEVICE) {
      // A font the driver offered: none are, so no face index is in range.
      if (pfo->iFace >= 1 && pfo->iFace <= pdev->cDevFonts) {
        *kind = FONTKIND_DEVICE;
        *device = WORD(pfo->iFace - 1);
      }
      return 0;
    }
    if (PdevGetItemValue(pdev, kItemTrueTypeOption) == kSubstituteDeviceFonts) {
      if (FindSubstituteFont(pdev, pfo, device) != 0) return -1;
      if (*device != kNoDeviceFont) {
        *kind = FONTKIND_DEVICE;
        return 0;
      }
    }
  }
  if (PdevGetItemValue(pdev, kItemTrueTypeAsBitmap) == 1) *kind = FONTKIND_BITMAP;
  else *kind = (pfo->flFontType & FO_TYPE_TRUETYPE) ? FONTKIND_OUTLINE : FONTKIND_BITMAP;
  return 0;
}

DWORD FloatBits(FLOAT v) {
  DWORD bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}

// Hexadecimal of a float's bits.
void HexBits(char* out, FLOAT v, int digits) {
  const DWORD bits = FloatBits(v);
  std::snprintf(out, 9, "%0*X", digits, digits == 8 ? bits : bits & 0xFFFF);
}

static_assert(sizeof(TEXTNAMECACHE::szName) == sizeof(TEXTFONT::szName));
constexpr USHORT kNameSelection = FM_SEL_BOLD | FM_SEL_ITALIC;
constexpr FLONG kNameSimulations = FO_SIM_BOLD | FO_SIM_ITALIC;

// Whether the kept name was made from these inputs (see TEXTNAMECACHE).
bool SameNameInputs(const TEXTNAMECACHE& kept, const FONTOBJ* pfo, BYTE kind, const IFIMETRICS* ifi,
                    const TEXTFONT* tf) {
  if (!kept.bValid || kept.codePage != GetACP() || kept.jKind != kind ||
      kept.fsSelection != (ifi->fsSelection & kNameSelection) ||
      kept.flSimulations != (pfo->flFontType & kNameSimulations)) {
    return false;
  }
  if (kind == FONTKIND_BITMAP && (kept.sizeBits != FloatBits(tf->eSize) || kept.wAngle != tf->wAngle ||
                                  kept.widthBits != FloatBits(tf->eScaleX))) {
    return false;
  }
  // The kept face ends in its NUL within its room: a longer face differs
  // from it before its end.
  const WCHAR* face = FaceName(ifi);
  for (DWORD i = 0;; ++i) {
    if (kept.wszFace[i] != face[i]) return false;
    if (face[i] == 0) return true;
  }
}

// Keeps the name just made with its inputs; a face name too long for the
// room is not kept.
void KeepName(TEXTNAMECACHE* kept, const FONTOBJ* pfo, BYTE kind, const IFIMETRICS* ifi, const TEXTFONT& tf) {
  kept->bValid = FALSE;
  const WCHAR* face = FaceName(ifi);
  DWORD chars = 0;
  while (face[chars]) {
    if (chars + 1 >= DWORD(TEXTNAME_FACE_CHARS)) return;
    ++chars;
  }
  std::memcpy(kept->wszFace, face, (chars + 1) * sizeof(WCHAR));
  kept->codePage = GetACP();
  kept->jKind = kind;
  kept->fsSelection = ifi->fsSelection & kNameSelection;
  kept->flSimulations = pfo->flFontType & kNameSimulations;
  kept->sizeBits = FloatBits(tf.eSize);
  kept->wAngle = tf.wAngle;
  kept->widthBits = FloatBits(tf.eScaleX);
  std::memcpy(kept->szName, tf.szName, sizeof(kept->szName));
  kept->wSymbolSet = tf.wSymbolSet;
  kept->bValid = TRUE;
}

// The name of a downloaded font: the face name in the ANSI code page (or
// cut and ended in a hash of the face's own name), then the kind and style.
void MakeTextFontName(const FONTOBJ* pfo, BYTE kind, const IFIMETRICS* ifi, TEXTFONT* tf) {
  const WCHAR* face = FaceName(ifi);
  DWORD faceChars = 0;
  while (face[faceChars]) ++faceChars;
  CHAR converted[TEXT_NAME_MAX + 1] = {};
  ULONG written = 0;
  EngUnicodeToMultiByteN(converted, TEXT_NAME_MAX, &written, const_cast<PWSTR>(face), faceChars * sizeof(WCHAR));
  converted[std::min<ULONG>(written, TEXT_NAME_MAX)] = 0;
  // The conversion kept the name when it converts back to it: characters
  // the code page lacks become its default character, so two faces that
  // differ only in them would share a name (and a downloaded font).
  WCHAR back[TEXT_NAME_MAX + 1] = {};
  ULONG backBytes = 0;
  EngMultiByteToUnicodeN(back, sizeof(back) - sizeof(WCHAR), &backBytes, converted, ULONG(std::strlen(converted)));
  const bool kept = backBytes == faceChars * sizeof(WCHAR) && std::memcmp(back, face, backBytes) == 0;

  char suffix[40] = {};
  if (kind == FONTKIND_BITMAP) {
    char size[9], angle[9], width[9];
    HexBits(size, tf->eSize, 8);
    std::snprintf(angle, sizeof(angle), "%04X", tf->wAngle & 0xFFFF);
    HexBits(width, tf->eScaleX, 8);
    std::snprintf(suffix, sizeof(suffix), ":%s:%s:%s:BM%s%s", size, angle, width,
                  (pfo->flFontType & FO_SIM_BOLD) ? ":B" : "", (pfo->flFontType & FO_SIM_ITALIC) ? ":I" : "");
    tf->wSymbolSet = SYMSET_BITMAP;
  } else {
    std::snprintf(suffix, sizeof(suffix), ":OL%s%s", (ifi->fsSelection & FM_SEL_BOLD) ? ":B" : "",
                  (ifi->fsSelection & FM_SEL_ITALIC) ? ":I" : "");
    tf->wSymbolSet = SYMSET_OUTLINE;
  }
  // Name and whole suffix fit in the font name's room. A face name that is
  // too long, or that the conversion did not keep, ends in a hash of the
  // face's own (wide) name, so that two faces stay two fonts.
  const size_t suffixLen = std::strlen(suffix), faceLen = std::strlen(converted);
  if (!kept || faceLen + suffixLen > TEXT_NAME_MAX) {
    ULONGLONG hash = 14695981039346656037ull;
    for (DWORD i = 0; i < faceChars; ++i) {
      for (BYTE b : {BYTE(face[i]), BYTE(face[i] >> 8)}) hash = (hash ^ b) * 1099511628211ull;
    }
    const size_t keep = std::min(faceLen, TEXT_NAME_MAX - suffixLen - 17);
    // Never cut a double-byte character in half.
    size_t cut = 0;
    while (cut < keep) {
      const size_t step = IsDBCSLeadByte(BYTE(converted[cut])) ? 2 : 1;
      if (cut + step > keep) break;
      cut += step;
    }
    std::snprintf(converted + cut, sizeof(converted) - cut, "~%016llX", static_cast<unsigned long long>(hash));
  }
  const size_t head = std::strlen(converted);
  std::memcpy(tf->szName, converted, head);
  std::memcpy(tf->szName + head, suffix, std::min(suffixLen, sizeof(tf->szName) - 1 - head));
  tf->szName[std::min(head + suffixLen, sizeof(tf->szName) - 1)] = 0;
}

}  // namespace

void NameTextFont(PDEV* pdev, FONTOBJ* pfo, BYTE kind, const IFIMETRICS* ifi, TEXTFONT* tf) {
  if (!pdev || !SameNameInputs(pdev->textName, pfo, kind, ifi, tf)) {
    MakeTextFontName(pfo, kind, ifi, tf);
    if (pdev) KeepName(&pdev->textName, pfo, kind, ifi, *tf);
  } else {
    std::memcpy(tf->szName, pdev->textName.szName, sizeof(tf->szName));
    tf->wSymbolSet = pdev->textName.wSymbolSet;
  }
  // Glyph bitmaps are drawn at their angle and width already.
  if (kind == FONTKIND_BITMAP) {
    tf->wAngle = 0;
    tf->eScaleX = 1.0f;
  }
}

namespace {

// A printer font is named as the printer knows it, under its own symbol set.
void NameDeviceFont(const DEVFONT& font, TEXTFONT* tf) {
  std::memset(tf->szName, 0, sizeof(tf->szName));
  std::memcpy(tf->szName, font.szFontName, std::strlen(font.szFontName));
  tf->wSymbolSet = font.wSymbolSet;
}

// The glyph ids an outline batch sends: the engine's handles, ids past
// the face's glyph count as glyph 0, and a vertical face's glyphs in their
// vertical forms.
void OutlineGlyphs(const TTFILE* tt, DWORD count, const GLYPHPOS* pgp, bool vertical, WORD* glyphs) {
  for (DWORD i = 0; i < count; ++i) {
    glyphs[i] = WORD(pgp[i].hg);
    if (glyphs[i] >= tt->wNumGlyphs) glyphs[i] = 0;
  }
  if (vertical) ApplyVerticalSubstitution(tt, count, glyphs);
}

// The text state of a batch and, for a downloaded kind, the glyphs it
// sends in place of the text in `glyphs`.
int RealizeTextFont(PDEV* pdev, FONTOBJ* pfo, DWORD count, const GLYPHPOS* pgp, BYTE* kind, WORD device,
                    TEXTFONT* tf, TTFILE* tt, WORD* glyphs) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  XFORML m;
  if (!ifi || !xo || XFORMOBJ_iGetXform(xo, &m) == ULONG(DDI_ERROR)) return -1;
  const WCHAR* face = FaceName(ifi);
  DecomposeFontTransform(m.eM11, m.eM12, m.eM21, m.eM22, tf);
  tf->eSize = FLOAT(ifi->fwdUnitsPerEm);
  if (tf->eScaleY != 0) {
    const FLOAT a = tf->eScaleY < 0 ? -tf->eScaleY : tf->eScaleY;
    tf->eSize *= a;
    tf->eScaleY /= a;
    tf->eScaleX /= a;
  }
  const bool vertical = IsVerticalFace(face);
  if (*kind == FONTKIND_OUTLINE) {
    // A damaged file, or one whose glyphs as they would be sent (after the
    // vertical substitution) cannot all be read and drawn, prints as
    // bitmaps instead.
    if ((vertical && PdevGetItemFlag(pdev, kItemVerticalAsBitmap)) || OpenTrueTypeFile(pdev, pfo, face, tt) != 0) {
      *kind = FONTKIND_BITMAP;
    } else {
      OutlineGlyphs(tt, count, pgp, vertical, glyphs);
      if (!BatchReadable(pdev, tt, count, glyphs)) *kind = FONTKIND_BITMAP;
    }
  }
  if (*kind == FONTKIND_BITMAP) {
    for (DWORD i = 0; i < count; ++i) glyphs[i] = WORD(pgp[i].hg);
  }
  tf->jSubMode = tf->jWritingMode = vertical ? 1 : 0;
  tf->eBold = 0;
  if (*kind == FONTKIND_DEVICE) {
    // The printer font carries its own weight and slant; what the face asks
    // for beyond them is simulated.
    if (device >= pdev->cDevFontRecs || !DeviceFontTable(pdev)[device]) return -1;
    const DEVFONT& font = *DeviceFontTable(pdev)[device];
    NameDeviceFont(font, tf);
    if (WantsItalic(pfo, ifi) && !IsItalicDeviceFont(font)) tf->eShearX += kItalicShear;
    if (WantsBold(pfo, ifi) && !IsBoldDeviceFont(font)) tf->eBold = kBoldValue;
    return 0;
  }
  NameTextFont(pdev, pfo, *kind, ifi, tf);
  if (*kind == FONTKIND_OUTLINE) {
    if (pfo->flFontType & FO_SIM_ITALIC) tf->eShearX += kItalicShear;
    if (pfo->flFontType & FO_SIM_BOLD) tf->eBold = kBoldValue;
  }
  return 0;
}

SHORT Clamp16(LONG v) { return SHORT(std::clamp<LONG>(v, -32768, 32767)); }

// Room for a batch's words: on the stack for the lines most text calls
// print, on the heap for longer ones.
template <typename T>
class BatchArray {
 public:
  explicit BatchArray(DWORD count) {
    if (count > kLocal) heap_.resize(count);
    data_ = count > kLocal ? heap_.data() : local_;
  }
  BatchArray(const BatchArray&) = delete;
  BatchArray& operator=(const BatchArray&) = delete;
  T* data() { return data_; }
  T& operator[](DWORD i) { return data_[i]; }

 private:
  static constexpr DWORD kLocal = 256;
  T local_[kLocal];
  std::vector<T> heap_;
  T* data_;
};

int EmitTextRun(PDEV* pdev, STROBJ* pstro, DWORD count, const GLYPHPOS* pgp, const WORD* codes, const TEXTFONT* tf) {
  bool wantX = true, wantY = true;
  BatchArray<SHORT> xs(count), ys(count);
  std::fill_n(xs.data(), count, SHORT(0));
  std::fill_n(ys.data(), count, SHORT(0));
  if (count == 1) {
    wantY = false;
  } else if (pstro->ulCharInc != 0) {
    const bool horizontal = (pstro->flAccel & SO_HORIZONTAL) != 0;
    wantX = horizontal;
    wantY = !horizontal;
    const SHORT step = Clamp16((pstro->flAccel & SO_REVERSED) ? -LONG(pstro->ulCharInc) : LONG(pstro->ulCharInc));
    for (DWORD i = 0; i + 1 < count; ++i) (horizontal ? xs : ys)[i] = step;
  } else {
    // An axis is sent when the glyphs move along it: when one of their
    // steps along it is not 0.
    SHORT movedX = 0, movedY = 0;
    for (DWORD i = 0; i + 1 < count; ++i) {
      xs[i] = Clamp16(pgp[i + 1].ptl.x - pgp[i].ptl.x);
      ys[i] = Clamp16(pgp[i + 1].ptl.y - pgp[i].ptl.y);
      movedX |= xs[i];
      movedY |= ys[i];
    }
    wantX = movedX != 0;
    wantY = movedY != 0;
  }
  const BYTE subMode = tf->jSubMode;
  if (xl_SetCharBoldValue(pdev, tf->eBold) != 0 || xl_SetCharShear(pdev, tf->eShearX, tf->eShearY) != 0 ||
      xl_SetCharScale(pdev, tf->eScaleX, tf->eScaleY) != 0 || xl_SetCharSubMode(pdev, &subMode, 1) != 0 ||
      xl_SetCharAttributes(pdev, tf->jWritingMode) != 0 || xl_SetFont(pdev, tf->szName, tf->eSize, tf->wSymbolSet) != 0 ||
      xl_SetCursor(pdev, pgp[0].ptl.x, pgp[0].ptl.y) != 0 || xl_SetCharAngle(pdev, SHORT(tf->wAngle)) != 0) {
    return -1;
  }
  return xl_Text(pdev, count, codes, wantX ? xs.data() : nullptr, wantY ? ys.data() : nullptr) == 0 ? 0 : -1;
}

// One batch: 1 on success, 0 on failure.
int EmitGlyphRun(PDEV* pdev, BRUSHOBJ* fore, DWORD count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro,
                 const WCHAR* text, MIX mix) {
  if (count == 0) return 1;
  if (!text || !pgp) return 0;
  if (SelectTextRop(pdev, fore, mix) != 0) return 0;
  BatchArray<WORD> buffer(count);
  std::copy(text, text + count, buffer.data());
  WORD device;
  BYTE kind;
  if (ChooseFontKind(pdev, pfo, pstro, &kind, &device) != 0) return 0;
  if (kind == FONTKIND_DEVICE && !(pfo->flFontType & FO_TYPE_DEVICE)) {
    // A substituted face: the text in the printer font's character set, and
    // the whole batch downloaded when the printer font lacks one of its
    // characters. A font whose coverage cannot be checked is not trusted
    // with the text either.
    bool download = false;
    std::vector<WCHAR> adapted(text, text + count);
    if (IsCoveredByDeviceFont(*DeviceFontTable(pdev)[device], DeviceFontCover(pdev), count, adapted.data(),
                              &download) != 0 ||
        download) {
      kind = FONTKIND_OUTLINE;
    } else {
      std::copy(adapted.begin(), adapted.end(), buffer.data());
    }
  }
  TEXTFONT tf{};
  TTFILE tt{};
  // A downloaded kind replaces the text by the glyphs it sends, then by
  // their character codes.
  if (RealizeTextFont(pdev, pfo, count, pgp, &kind, device, &tf, &tt, buffer.data()) != 0) return 0;
  if (kind != FONTKIND_DEVICE) {
    if (DownloadFontHeader(pdev, pfo, count, buffer.data(), kind, &tf, &tt) != 0 ||
        DownloadGlyphs(pdev, pfo, count, pgp, kind, &tf, &tt, buffer.data()) != 0) {
      return 0;
    }
  }
  // The Text operator's arrays hold at most 65535 elements: a longer batch
  // goes out as several, each from its own first glyph's position.
  for (DWORD at = 0; at < count; at += kMaxTextRun) {
    const DWORD n = std::min(count - at, kMaxTextRun);
    if (EmitTextRun(pdev, pstro, n, pgp + at, buffer.data() + at, &tf) != 0) return 0;
  }
  return 1;
}

// Underline, strike-out or opaque rectangles in a brush.
BOOL FillRects(PDEV* pdev, BRUSHOBJ* brush, POINTL* origin, MIX mix, const RECTL* rects, bool many) {
  if (!SelectBrush(pdev, TARGET_BRUSH, origin, brush, MixToRop3(mix)) || xl_SetPenNull(pdev) != 0 ||
      SelectFillMode(pdev, FP_WINDINGMODE) != 0) {
    return FALSE;
  }
  for (const RECTL* r = rects; many ? (r->left | r->top | r->right | r->bottom) != 0 : r == rects; ++r) {
    RECTL n;
    NormalizeRect(&n, r->left, r->top, r->right, r->bottom);
    if (xl_Rectangle(pdev, n.left, n.top, n.right, n.bottom) != 0) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  PDEV* pdev = pso ? PdevFromSurface(pso) : nullptr;
  if (!pdev || !pstro || !pfo || !pboFore) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PdevWriteFailed(pdev)) return FALSE;
  FlushPendingGraphics(pdev);
  if (!SelectClip(pdev, pco, nullptr)) return FALSE;
  if (prclOpaque && !FillRects(pdev, pboOpaque, pptlOrg, mix, prclOpaque, false)) return FALSE;
  if (pstro->pgp == nullptr) {
    STROBJ_vEnumStart(pstro);
    const WCHAR* text = pstro->pwszOrg;
    BOOL more;
    do {
      ULONG count = 0;
      GLYPHPOS* pgp = nullptr;
      more = STROBJ_bEnum(pstro, &count, &pgp);
      if (!EmitGlyphRun(pdev, pboFore, count, pgp, pfo, pstro, text, mix)) return FALSE;
      if (text) text += count;
    } while (more);
  } else if (!EmitGlyphRun(pdev, pboFore, pstro->cGlyphs, pstro->pgp, pfo, pstro, pstro->pwszOrg, mix)) {
    return FALSE;
  }
  if (prclExtra && !FillRects(pdev, pboFore, pptlOrg, mix, prclExtra, true)) return FALSE;
  return TRUE;
}

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_HGLYPHS; }
