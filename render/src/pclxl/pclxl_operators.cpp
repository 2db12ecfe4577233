// Operator emitters and the state cache rules.
#include "pclxl/pclxl_operators.h"

#include <cstring>
#include <utility>

#include "render/pdev.h"

namespace {

using xl::Attr;


// Writes the operator byte alone through XlEmit, with no attributes and no cache check, and hands
// back XlEmit's result unchanged.
int Bare(PDEV* pdev, BYTE op) {
  return XlEmit(pdev, [&](XlOut& o) { o.Op(op); });
}

// Writes one unsigned byte value, tags it with the attribute id, then writes the operator, all in
// a single XlEmit call.
int UByteOp(PDEV* pdev, BYTE value, WORD attr, BYTE op) {
  return XlEmit(pdev, [&](XlOut& o) { o.UByte(value).Attr(attr).Op(op); });
}

// A cached byte-valued setter: nothing when the cache holds the value.
int CachedUByte(PDEV* pdev, BYTE* cache, BYTE value, WORD attr, BYTE op) {
  // A value equal to the cache writes nothing. For example, with fillMode cached as 1, a call with
  // 1 returns 0 at once, while a call with 0 writes the operator and then caches 0.
  if (*cache == value) return 0;
  // The cache is updated only after a successful write, so a failed write keeps the old value and
  // the next call with the new value tries again.
  if (UByteOp(pdev, value, attr, op) != 0) return -1;
  *cache = value;
  return 0;
}

// Brush and pen share their rules; each has its own cache and operator.
struct SourceKind {
  // Points into pdev->gs, so a SourceKind stays usable only as long as its PDEV does.
  GSSOURCE* cache;
  // Attribute id that marks the ubyte 0 written by SetSourceNull, as NullBrush or NullPen.
  WORD nullAttr;
  // Operator that selects the source, as SetBrushSource or SetPenSource; every setter below writes
  // its attributes ahead of it.
  BYTE op;
};
// Pairs the brush cache with the brush attribute and operator; Pen does the same for the pen, so
// the shared setters below serve both.
SourceKind Brush(PDEV* pdev) { return {&pdev->gs.brush, Attr::kNullBrush, xl::kSetBrushSource}; }
SourceKind Pen(PDEV* pdev) { return {&pdev->gs.pen, Attr::kNullPen, xl::kSetPenSource}; }

int SetSourceNull(PDEV* pdev, SourceKind s) {
  if (s.cache->kind == GS_SOURCE_NULL) return 0;
  // The null source is written as a ubyte 0 tagged with the kind's null attribute.
  if (UByteOp(pdev, 0, s.nullAttr, s.op) != 0) return -1;
  s.cache->kind = GS_SOURCE_NULL;
  return 0;
}

int SetSourceGray(PDEV* pdev, SourceKind s, BYTE level) {
  // Both the kind and the level must match. A gray level cached under GS_SOURCE_RGB or
  // GS_SOURCE_UNKNOWN is written again, even when the numbers agree.
  if (s.cache->kind == GS_SOURCE_GRAY && s.cache->gray == level) return 0;
  if (UByteOp(pdev, level, Attr::kGrayLevel, s.op) != 0) return -1;
  s.cache->kind = GS_SOURCE_GRAY;
  s.cache->gray = level;
  return 0;
}

int SetSourceRgb(PDEV* pdev, SourceKind s, BYTE r, BYTE g, BYTE b) {
  const BYTE rgb[3] = {r, g, b};
  // Only the three colour bytes are compared, and only when the cached kind is already RGB.
  if (s.cache->kind == GS_SOURCE_RGB && std::memcmp(s.cache->rgb, rgb, 3) == 0) return 0;
  if (XlEmit(pdev, [&](XlOut& o) { o.UByteArray(rgb, 3).Attr(Attr::kRGBColor).Op(s.op); }) != 0) {
    return -1;
  }
  s.cache->kind = GS_SOURCE_RGB;
  std::memcpy(s.cache->rgb, rgb, 3);
  return 0;
}

// Always writes the pattern id. It has no skip test of its own, so each call writes the selection
// again.
int SetSourcePattern(PDEV* pdev, SourceKind s, SHORT id, LONG ox, LONG oy, WORD sx, WORD sy) {
  int r = XlEmit(pdev, [&](XlOut& o) {
    o.SInt16(id).Attr(Attr::kPatternSelectID);
    // An origin of (0,0) is left out; any other origin is written as a pair of SHORTs.
    if (ox != 0 || oy != 0) o.SInt16XY(SHORT(ox), SHORT(oy)).Attr(Attr::kPatternOrigin);
    // A destination size is written only when both sizes are non-zero; for example, (16, 0) writes
    // none.
    if (sx != 0 && sy != 0) o.UInt16XY(sx, sy).Attr(Attr::kNewDestinationSize);
    o.Op(s.op);
  });
  if (r != 0) return -1;
  // Which pattern is now selected is not known to the cache: the next
  // gray, colour or pattern definition must be written again.
  s.cache->kind = GS_SOURCE_UNKNOWN;
  return 0;
}

// Returns true only when the new palette fits the cache, and the depth, the length and every
// palette byte match. A length above GS_PALETTE_MAX never matches, so such a palette is always
// written again.
bool PaletteCurrent(BYTE cachedDepth, WORD cachedLength, const BYTE* cached, BYTE depth,
                    WORD length, const BYTE* palette) {
  return length <= GS_PALETTE_MAX && cachedDepth == depth && cachedLength == length &&
         (length == 0 || std::memcmp(cached, palette, length) == 0);
}

int DefineSourcePattern(PDEV* pdev, SourceKind s, const XLPATTERN* p) {
  GSSOURCE* c = s.cache;
  // The definition is skipped only when the cache already holds a pattern with the same colour
  // space, palette and data. Data that is empty or longer than GS_PATTERN_MAX never passes this
  // test, so such a pattern is defined again on every call.
  if (c->kind == GS_SOURCE_PATTERN && c->patternColorSpace == p->colorSpace &&
      PaletteCurrent(c->patternPaletteDepth, c->patternPaletteLength, c->patternPalette,
                     p->paletteDepth, p->paletteLength, p->palette) &&
      p->dataLength <= GS_PATTERN_MAX && DWORD(c->patternDataLength) == p->dataLength &&
      p->dataLength > 0 && std::memcmp(c->patternData, p->data, p->dataLength) == 0) {
    return 0;
  }
  // A pattern without a palette selects the plain colour space; otherwise the palette goes with
  // it. Both setters have their own cache checks, so the colour space may not be written at all.
  int r = p->paletteLength == 0
              ? xl_SetColorSpace(pdev, p->colorSpace)
              : xl_SetColorSpacePalette(pdev, p->colorSpace, p->paletteDepth, p->paletteLength,
                                        p->palette);
  if (r != 0 ||
      xl_BeginRastPattern(pdev, p->colorMapping, p->colorDepth, p->width, p->height,
                          p->destWidth, p->destHeight, p->patternId, p->persistence) != 0 ||
      xl_ReadRastPatternData(pdev, 0, p->height, p->compressMode, p->padBytes, p->dataLength,
                             p->data) != 0 ||
      xl_EndRastPattern(pdev) != 0 ||
      SetSourcePattern(pdev, s, p->patternId, p->originX, p->originY, 0, 0) != 0) {
    return -1;
  }
  // The kind is set only now because both ColorSpaceChanged and SetSourcePattern may have just
  // marked it GS_SOURCE_UNKNOWN.
  c->kind = GS_SOURCE_PATTERN;
  c->patternColorSpace = p->colorSpace;
  c->patternPaletteDepth = p->paletteDepth;
  // A palette too large for the cache is recorded as GS_NOT_CACHED instead of being copied.
  if (p->paletteLength <= GS_PALETTE_MAX) {
    c->patternPaletteLength = p->paletteLength;
    if (p->paletteLength > 0) std::memcpy(c->patternPalette, p->palette, p->paletteLength);
  } else {
    c->patternPaletteLength = GS_NOT_CACHED;
  }
  // Data too large for the cache is recorded with length 0, which the skip test above never
  // accepts.
  if (p->dataLength <= GS_PATTERN_MAX) {
    c->patternDataLength = SHORT(p->dataLength);
    if (p->dataLength > 0) std::memcpy(c->patternData, p->data, p->dataLength);
  } else {
    c->patternDataLength = 0;
  }
  return 0;
}

// A different space marks both brush and pen unknown, so the next gray, RGB or pattern setter for
// either writes its source again instead of trusting a value cached under the old space.
void ColorSpaceChanged(GSCACHE* gs, BYTE space) {
  if (gs->colorSpace != space) {
    gs->brush.kind = GS_SOURCE_UNKNOWN;
    gs->pen.kind = GS_SOURCE_UNKNOWN;
  }
  gs->colorSpace = space;
}

// A change of the page transform leaves a set clip in the old coordinates.
void PageTransformChanged(GSCACHE* gs, LONG isDefault) {
  // Records whether the transform is now the default one; only the page clip stays valid across
  // the change.
  gs->bDefaultCtm = isDefault;
  if (gs->clipKind != GS_CLIP_PAGE) gs->clipKind = GS_CLIP_INVALID;
}

// A bounded strlen that stops at max even when no terminator comes first; callers pass 0xFFFF, so
// a name or comment never runs past 65535 bytes.
DWORD TextLength(const char* s, DWORD max) {
  DWORD n = 0;
  while (n < max && s[n] != '\0') ++n;
  return n;
}

const BYTE* AsBytes(const char* s) { return reinterpret_cast<const BYTE*>(s); }

// Writes the name as a ubyte array tagged FontName, then the operator; it serves both BeginChar
// and RemoveFont.
int NamedOp(PDEV* pdev, const char* name, BYTE op) {
  DWORD n = TextLength(name, 0xFFFF);
  return XlEmit(pdev, [&](XlOut& o) { o.UByteArray(AsBytes(name), n).Attr(Attr::kFontName).Op(op); });
}

}  // namespace

// None of these emitters check a cache, so each call writes its operator.
int xl_PopGS(PDEV* p) { return Bare(p, xl::kPopGS); }
int xl_PushGS(PDEV* p) { return Bare(p, xl::kPushGS); }
int xl_CloseSubPath(PDEV* p) { return Bare(p, xl::kCloseSubPath); }
int xl_NewPath(PDEV* p) { return Bare(p, xl::kNewPath); }
int xl_PaintPath(PDEV* p) { return Bare(p, xl::kPaintPath); }
int xl_EndRastPattern(PDEV* p) { return Bare(p, xl::kEndRastPattern); }
int xl_EndImage(PDEV* p) { return Bare(p, xl::kEndImage); }
int xl_EndFontHeader(PDEV* p) { return Bare(p, xl::kEndFontHeader); }
int xl_EndChar(PDEV* p) { return Bare(p, xl::kEndChar); }
int xl_EndSession(PDEV* p) { return Bare(p, xl::kEndSession); }
int xl_CloseDataSource(PDEV* p) { return Bare(p, xl::kCloseDataSource); }

// Each setter below keeps its own field in gs and writes only when the value changes, following
// the CachedUByte rules.
int xl_SetFillMode(PDEV* p, BYTE v) {
  return CachedUByte(p, &p->gs.fillMode, v, Attr::kFillMode, xl::kSetFillMode);
}
int xl_SetLineCap(PDEV* p, BYTE v) {
  return CachedUByte(p, &p->gs.lineCap, v, Attr::kLineCapStyle, xl::kSetLineCap);
}
int xl_SetLineJoin(PDEV* p, BYTE v) {
  return CachedUByte(p, &p->gs.lineJoin, v, Attr::kLineJoinStyle, xl::kSetLineJoin);
}
int xl_SetClipMode(PDEV* p, BYTE v) {
  return CachedUByte(p, &p->gs.clipMode, v, Attr::kClipMode, xl::kSetClipMode);
}
int xl_SetPatternTxMode(PDEV* p, BYTE v) {
  // The pattern transparency mode uses the same TxMode attribute as the source mode but a
  // different operator and its own cache field.
  return CachedUByte(p, &p->gs.patternTxMode, v, Attr::kTxMode, xl::kSetPaintTxMode);
}
int xl_SetSourceTxMode(PDEV* p, BYTE v) {
  return CachedUByte(p, &p->gs.sourceTxMode, v, Attr::kTxMode, xl::kSetSourceTxMode);
}
int xl_SetROP(PDEV* p, BYTE v) { return CachedUByte(p, &p->gs.rop, v, Attr::kROP3, xl::kSetROP); }

int xl_SetMiterLimit(PDEV* p, WORD limit) {
  // A negative miterLimit means the real-valued limit is current, so the integer cache matches
  // only when it is non-negative. For example, after SetMiterLimitReal(2.5), a call to
  // SetMiterLimit(10) always writes.
  if (p->gs.miterLimit >= 0 && WORD(p->gs.miterLimit) == limit) return 0;
  if (XlEmit(p, [&](XlOut& o) { o.UInt16(limit).Attr(Attr::kMiterLength).Op(xl::kSetMiterLimit); })) {
    return -1;
  }
  p->gs.miterLimit = SHORT(limit);
  // Whichever form was written last owns the cache; here the real value is discarded.
  p->gs.miterLimitReal = -1.0f;
  return 0;
}

int xl_SetMiterLimitReal(PDEV* p, FLOAT limit) {
  // The real cache counts only while miterLimit is -1, which is the marker that
  // xl_SetMiterLimitReal sets.
  if (p->gs.miterLimit == -1 && p->gs.miterLimitReal == limit) return 0;
  if (XlEmit(p, [&](XlOut& o) { o.Real32(limit).Attr(Attr::kMiterLength).Op(xl::kSetMiterLimit); })) {
    return -1;
  }
  p->gs.miterLimitReal = limit;
  p->gs.miterLimit = -1;
  return 0;
}

int xl_SetPenWidth(PDEV* p, WORD width) {
  // The cached SHORT is compared as a WORD, so widths above 32767 are matched by their bit
  // pattern.
  if (WORD(p->gs.penWidth) == width) return 0;
  if (XlEmit(p, [&](XlOut& o) { o.UInt16(width).Attr(Attr::kPenWidth).Op(xl::kSetPenWidth); })) {
    return -1;
  }
  p->gs.penWidth = SHORT(width);
  return 0;
}

int xl_SetColorSpace(PDEV* p, BYTE space) {
  // A plain colour space is skipped only when no palette is cached; setting the same space right
  // after a palette still writes it.
  if (p->gs.colorSpace == space && p->gs.paletteLength == 0) return 0;
  if (UByteOp(p, space, Attr::kColorSpace, xl::kSetColorSpace) != 0) return -1;
  ColorSpaceChanged(&p->gs, space);
  // The palette is cleared from the cache, so a later palette call with the same space and palette
  // writes again.
  p->gs.paletteLength = 0;
  return 0;
}

int xl_SetColorSpacePalette(PDEV* p, BYTE space, BYTE depth, WORD length, const BYTE* palette) {
  GSCACHE& gs = p->gs;
  // The space must match, and the palette must match byte for byte through PaletteCurrent.
  if (gs.colorSpace == space &&
      PaletteCurrent(gs.paletteDepth, gs.paletteLength, gs.palette, depth, length, palette)) {
    return 0;
  }
  int r = XlEmit(p, [&](XlOut& o) {
    o.UByte(space).Attr(Attr::kColorSpace);
    o.UByte(depth).Attr(Attr::kPaletteDepth);
    // The palette bytes go out in full even when they are too long to cache.
    o.UByteArray(palette, length).Attr(Attr::kPaletteData);
    o.Op(xl::kSetColorSpace);
  });
  if (r != 0) return -1;
  ColorSpaceChanged(&gs, space);
  gs.paletteDepth = depth;
  if (length <= GS_PALETTE_MAX) {
    gs.paletteLength = length;
    if (length > 0) std::memcpy(gs.palette, palette, length);
  } else {
    // An oversized palette cannot match the next PaletteCurrent test, so the next palette call
    // always writes.
    gs.paletteLength = GS_NOT_CACHED;
  }
  return 0;
}

// Each brush and pen call picks its cache and operator through Brush or Pen and shares the source
// rules above.
int xl_SetBrushNull(PDEV* p) { return SetSourceNull(p, Brush(p)); }
int xl_SetBrushGray(PDEV* p, BYTE level) { return SetSourceGray(p, Brush(p), level); }
int xl_SetBrushRgb(PDEV* p, BYTE r, BYTE g, BYTE b) { return SetSourceRgb(p, Brush(p), r, g, b); }
int xl_SetBrushPattern(PDEV* p, SHORT id, LONG ox, LONG oy, WORD sx, WORD sy) {
  return SetSourcePattern(p, Brush(p), id, ox, oy, sx, sy);
}
int xl_DefineBrushPattern(PDEV* p, const XLPATTERN* pattern) {
  return DefineSourcePattern(p, Brush(p), pattern);
}
int xl_SetPenNull(PDEV* p) { return SetSourceNull(p, Pen(p)); }
int xl_SetPenGray(PDEV* p, BYTE level) { return SetSourceGray(p, Pen(p), level); }
int xl_SetPenRgb(PDEV* p, BYTE r, BYTE g, BYTE b) { return SetSourceRgb(p, Pen(p), r, g, b); }
int xl_SetPenPattern(PDEV* p, SHORT id, LONG ox, LONG oy, WORD sx, WORD sy) {
  return SetSourcePattern(p, Pen(p), id, ox, oy, sx, sy);
}
int xl_DefinePenPattern(PDEV* p, const XLPATTERN* pattern) {
  return DefineSourcePattern(p, Pen(p), pattern);
}

int xl_SetLineSolid(PDEV* p) {
  // A dashCount of 0 means a solid line is cached, whether it was set here or by xl_SetLineDash
  // with no entries.
  if (p->gs.dashCount == 0) return 0;
  // A solid line is written as ubyte 0 tagged SolidLine on the SetLineDash operator.
  if (UByteOp(p, 0, Attr::kSolidLine, xl::kSetLineDash) != 0) return -1;
  p->gs.dashCount = 0;
  return 0;
}

namespace {
// DashOffset is written unsigned: a negative offset becomes the same place
// one whole pattern further on (an odd count of entries repeats with on and
// off swapped, so its pattern is twice as long).
WORD DashOffsetInPattern(WORD count, const WORD* entries, SHORT offset) {
  // Sums the entries to get one period, which is doubled for an odd count. For entries {3,5,4} the
  // period is 12 doubled to 24, so an offset of -5 gives -5 % 24 = -5, plus 24 = 19. For {2,2}, an
  // offset of -1 gives 3.
  if (offset >= 0) return WORD(offset);
  LONGLONG period = 0;
  for (WORD i = 0; i < count; ++i) period += entries[i];
  if (count % 2 == 1) period *= 2;
  // All-zero entries give no period, and the offset is then written as 0, which means it is left
  // out.
  if (period == 0) return 0;
  LONGLONG within = LONGLONG(offset) % period;
  return WORD(within < 0 ? within + period : within);
}
}  // namespace

int xl_SetLineDash(PDEV* p, WORD count, const WORD* entries, SHORT offset) {
  GSCACHE& gs = p->gs;
  // A match needs the same count, offset and entries. A count above GS_DASH_MAX is never cached,
  // so it never matches.
  if (count <= GS_DASH_MAX && gs.dashCount == count && gs.dashOffset == offset &&
      (count == 0 || std::memcmp(gs.dashes, entries, count * sizeof(WORD)) == 0)) {
    return 0;
  }
  int r = XlEmit(p, [&](XlOut& o) {
    o.UInt16Array(entries, count).Attr(Attr::kLineDashStyle);
    const WORD written = DashOffsetInPattern(count, entries, offset);
    // An offset that comes out as 0 is not written.
    if (written != 0) o.UInt16(written).Attr(Attr::kDashOffset);
    o.Op(xl::kSetLineDash);
  });
  if (r != 0) return -1;
  // The cache keeps the caller's signed offset, not the folded value that was written, so the next
  // call compares like with like.
  gs.dashOffset = offset;
  if (count <= GS_DASH_MAX) {
    gs.dashCount = count;
    if (count > 0) std::memcpy(gs.dashes, entries, count * sizeof(WORD));
  } else {
    gs.dashCount = GS_NOT_CACHED;
  }
  return 0;
}

// The clip replace is always written, because the path it uses is not cached; afterwards the cache
// records a path clip.
int xl_SetClipReplace(PDEV* p, BYTE region) {
  if (UByteOp(p, region, Attr::kClipRegion, xl::kSetClipReplace) != 0) return -1;
  p->gs.clipKind = GS_CLIP_PATH;
  return 0;
}

int xl_SetClipToPage(PDEV* p) {
  // Clip-to-page is the only clip that a later transform change leaves valid.
  if (p->gs.clipKind == GS_CLIP_PAGE) return 0;
  if (Bare(p, xl::kSetClipToPage) != 0) return -1;
  p->gs.clipKind = GS_CLIP_PAGE;
  return 0;
}

int xl_SetPageDefaultCTM(PDEV* p) {
  // The default transform is written only when the cache says another transform is in force.
  if (p->gs.bDefaultCtm) return 0;
  if (Bare(p, xl::kSetPageDefaultCTM) != 0) return -1;
  PageTransformChanged(&p->gs, 1);
  return 0;
}

namespace {
// Emits an operator that moves the page off the default transform.
template <class F>
int PageTransformOp(PDEV* p, F&& write) {
  // Each transform operator is written unconditionally, then marks the transform as not default
  // and invalidates any clip other than the page clip.
  if (XlEmit(p, std::forward<F>(write))) return -1;
  PageTransformChanged(&p->gs, 0);
  return 0;
}
}  // namespace

int xl_SetPageOrigin(PDEV* p, SHORT x, SHORT y) {
  return PageTransformOp(p, [&](XlOut& o) { o.SInt16XY(x, y).Attr(Attr::kPageOrigin).Op(xl::kSetPageOrigin); });
}

int xl_SetPageRotation(PDEV* p, LONG angle) {
  // Angles beyond ±360 are folded into 1 to 360 with their sign kept, so the SHORT cast fits. For
  // example, 450 gives (449 % 360) + 1 = 90, 720 gives 360, and -450 gives -90; angles inside
  // [-360, 360] pass through unchanged.
  if (angle < -360) {
    angle = -(((-angle - 1) % 360) + 1);
  } else if (angle > 360) {
    angle = ((angle - 1) % 360) + 1;
  }
  return PageTransformOp(p, [&](XlOut& o) { o.SInt16(SHORT(angle)).Attr(Attr::kPageAngle).Op(xl::kSetPageRotation); });
}

int xl_SetPageScale(PDEV* p, FLOAT x, FLOAT y) {
  return PageTransformOp(p, [&](XlOut& o) { o.Real32XY(x, y).Attr(Attr::kPageScale).Op(xl::kSetPageScale); });
}

namespace {
int PathWithPoints(PDEV* p, WORD count, BYTE type, const BYTE* points, BYTE op) {
  // Byte point types take 2 bytes per point and all other types take 4. For example, 10 points of
  // a 16-bit type give 40 bytes of embedded data.
  DWORD size = DWORD(count) * (type == xl::eUByte || type == xl::eSByte ? 2 : 4);
  return XlEmit(p, [&](XlOut& o) {
    o.UInt16(count).Attr(Attr::kNumberOfPoints).UByte(type).Attr(Attr::kPointType);
    // The point data follows the operator as embedded data, after the point count and type
    // attributes.
    o.Op(op).EmbeddedData(points, size);
  });
}
}  // namespace

int xl_LinePath(PDEV* p, WORD count, BYTE type, const BYTE* points) {
  return PathWithPoints(p, count, type, points, xl::kLinePath);
}
int xl_BezierPath(PDEV* p, WORD count, BYTE type, const BYTE* points) {
  return PathWithPoints(p, count, type, points, xl::kBezierPath);
}

namespace {
// Holds the attributes shared by BeginRastPattern and BeginImage, in the order they must appear
// ahead of each operator.
void RasterHeader(XlOut& o, BYTE mapping, BYTE depth, WORD w, WORD h, WORD dw, WORD dh) {
  o.UByte(mapping).Attr(Attr::kColorMapping);
  o.UByte(depth).Attr(Attr::kColorDepth);
  o.UInt16(w).Attr(Attr::kSourceWidth);
  o.UInt16(h).Attr(Attr::kSourceHeight);
  o.UInt16XY(dw, dh).Attr(Attr::kDestinationSize);
}

void RasterBlock(XlOut& o, WORD start, WORD height, BYTE compress, BYTE pad, BYTE op, DWORD len) {
  o.UInt16(start).Attr(Attr::kStartLine);
  o.UInt16(height).Attr(Attr::kBlockHeight);
  o.UByte(compress).Attr(Attr::kCompressMode);
  // Pad values 0 and 4 are left out; any other multiple is written.
  if (pad != 0 && pad != 4) o.UByte(pad).Attr(Attr::kPadBytesMultiple);
  // The operator is followed by its data length. ReadRastPattern and ReadImage stop here, so the
  // len data bytes are not written by them.
  o.Op(op).DataLength(len);
}
}  // namespace

int xl_BeginRastPattern(PDEV* p, BYTE mapping, BYTE depth, WORD w, WORD h, WORD dw, WORD dh,
                        SHORT id, BYTE persistence) {
  return XlEmit(p, [&](XlOut& o) {
    RasterHeader(o, mapping, depth, w, h, dw, dh);
    o.SInt16(id).Attr(Attr::kPatternDefineID);
    o.UByte(persistence).Attr(Attr::kPatternPersistence);
    o.Op(xl::kBeginRastPattern);
  });
}

int xl_ReadRastPattern(PDEV* p, WORD start, WORD height, BYTE compress, BYTE pad, DWORD len) {
  return XlEmit(p, [&](XlOut& o) { RasterBlock(o, start, height, compress, pad, xl::kReadRastPattern, len); });
}

int xl_ReadRastPatternData(PDEV* p, WORD start, WORD height, BYTE compress, BYTE pad, DWORD len,
                           const BYTE* data) {
  return XlEmit(p, [&](XlOut& o) {
    RasterBlock(o, start, height, compress, pad, xl::kReadRastPattern, len);
    // Unlike ReadRastPattern, this call writes the data bytes right after the length, inside the
    // same emit.
    o.Bytes(data, len);
  });
}

int xl_BeginImage(PDEV* p, BYTE mapping, BYTE depth, WORD w, WORD h, WORD dw, WORD dh) {
  return XlEmit(p, [&](XlOut& o) {
    RasterHeader(o, mapping, depth, w, h, dw, dh);
    o.Op(xl::kBeginImage);
  });
}

int xl_ReadImage(PDEV* p, WORD start, WORD height, BYTE compress, BYTE pad, DWORD len) {
  return XlEmit(p, [&](XlOut& o) { RasterBlock(o, start, height, compress, pad, xl::kReadImage, len); });
}

int xl_BeginFontHeader(PDEV* p, const char* name) {
  DWORD n = TextLength(name, 0xFFFF);
  return XlEmit(p, [&](XlOut& o) {
    o.UByteArray(AsBytes(name), n).Attr(Attr::kFontName);
    // The font format is always written as 0.
    o.UByte(0).Attr(Attr::kFontFormat).Op(xl::kBeginFontHeader);
  });
}

int xl_ReadFontHeader(PDEV* p, WORD length, const BYTE* bytes) {
  return XlEmit(p, [&](XlOut& o) {
    o.UInt16(length).Attr(Attr::kFontHeaderLength).Op(xl::kReadFontHeader);
    // The header bytes follow the operator as embedded data, and their count is the same length
    // attribute.
    o.EmbeddedData(bytes, length);
  });
}

int xl_BeginChar(PDEV* p, const char* name) { return NamedOp(p, name, xl::kBeginChar); }
int xl_RemoveFont(PDEV* p, const char* name) { return NamedOp(p, name, xl::kRemoveFont); }

int xl_ReadChar(PDEV* p, WORD code, DWORD size, const BYTE* bytes) {
  return XlEmit(p, [&](XlOut& o) {
    // CharDataSize is a uint16 in the standard; only a character too large
    // for it is written as a uint32, which some readers also take.
    o.UInt16(code).Attr(Attr::kCharCode);
    // For example, a size of 70000 cannot fit in 16 bits and is written as a UInt32.
    if (size <= 0xFFFF) {
      o.UInt16(WORD(size)).Attr(Attr::kCharDataSize);
    } else {
      o.UInt32(size).Attr(Attr::kCharDataSize);
    }
    o.Op(xl::kReadChar).EmbeddedData(bytes, size);
  });
}

int xl_SetFont(PDEV* p, const char* name, FLOAT size, WORD symbolSet) {
  GSCACHE& gs = p->gs;
  DWORD n = TextLength(name, 0xFFFF);
  // A match needs a name short enough to fit with its terminator, identical bytes, a terminator
  // right after them in the cache, and the same size and symbol set.
  bool same = n < GS_FONTNAME_MAX && std::memcmp(gs.fontName, name, n) == 0 &&
              gs.fontName[n] == '\0' && gs.charSize == size && gs.symbolSet == symbolSet;
  // While bTextDirty is set, the font is written even when everything matches.
  if (!gs.bTextDirty && same) return 0;
  // A name of GS_FONTNAME_MAX bytes or more is cached cut short. It never passes the match test
  // above, so it is written on every call.
  DWORD kept = n < GS_FONTNAME_MAX - 1 ? n : GS_FONTNAME_MAX - 1;
  std::memcpy(gs.fontName, name, kept);
  gs.fontName[kept] = '\0';
  gs.charSize = size;
  gs.symbolSet = symbolSet;
  return XlEmit(p, [&](XlOut& o) {
    o.UByteArray(AsBytes(name), n).Attr(Attr::kFontName);
    o.Real32(size).Attr(Attr::kCharSize);
    o.UInt16(symbolSet).Attr(Attr::kSymbolSet).Op(xl::kSetFont);
  });
}

namespace {
// CharAngle is written unsigned, so the angle is brought into 0-359 first:
// -90 is the same turn as 270.
SHORT NormalCharAngle(SHORT angle) {
  // Examples: -90 % 360 is -90, which becomes 270; 725 becomes 5.
  int a = angle % 360;
  return SHORT(a < 0 ? a + 360 : a);
}
}  // namespace

int xl_SetCharAngle(PDEV* p, SHORT angle) {
  angle = NormalCharAngle(angle);
  // The normalised angle is what is compared and cached, so -90 and 270 count as the same value.
  if (!p->gs.bTextDirty && p->gs.charAngle == angle) return 0;
  p->gs.charAngle = angle;
  return XlEmit(p, [&](XlOut& o) { o.UInt16(WORD(angle)).Attr(Attr::kCharAngle).Op(xl::kSetCharAngle); });
}

namespace {
// Scale and shear: when written into a clean text state, the cached angle is
// written again behind them.
int CharPair(PDEV* p, FLOAT* cache, FLOAT x, FLOAT y, WORD attr, BYTE op) {
  // Cleanness is read before the cache is written, and it decides both the skip test and whether
  // the angle goes out again. When the state is dirty, only the pair operator is written.
  bool clean = !p->gs.bTextDirty;
  if (clean && cache[0] == x && cache[1] == y) return 0;
  cache[0] = x;
  cache[1] = y;
  return XlEmit(p, [&](XlOut& o) {
    o.Real32XY(x, y).Attr(attr).Op(op);
    if (clean) o.UInt16(WORD(p->gs.charAngle)).Attr(Attr::kCharAngle).Op(xl::kSetCharAngle);
  });
}
}  // namespace

int xl_SetCharScale(PDEV* p, FLOAT x, FLOAT y) {
  return CharPair(p, p->gs.charScale, x, y, Attr::kCharScale, xl::kSetCharScale);
}
int xl_SetCharShear(PDEV* p, FLOAT x, FLOAT y) {
  return CharPair(p, p->gs.charShear, x, y, Attr::kCharShear, xl::kSetCharShear);
}

int xl_SetCharBoldValue(PDEV* p, FLOAT value) {
  if (!p->gs.bTextDirty && p->gs.charBoldValue == value) return 0;
  p->gs.charBoldValue = value;
  return XlEmit(p, [&](XlOut& o) { o.Real32(value).Attr(Attr::kCharBoldValue).Op(xl::kSetCharBoldValue); });
}

int xl_SetCharSubMode(PDEV* p, const BYTE* modes, DWORD count) {
  // Only the first mode is cached, so arrays that differ only after their first entry count as
  // equal. An empty array caches 0.
  BYTE first = count > 0 ? modes[0] : 0;
  if (!p->gs.bTextDirty && p->gs.charSubMode == first) return 0;
  p->gs.charSubMode = first;
  return XlEmit(p, [&](XlOut& o) {
    o.UByteArray(modes, count).Attr(Attr::kCharSubModeArray).Op(xl::kSetCharSubMode);
  });
}

int xl_SetCharAttributes(PDEV* p, BYTE mode) {
  // The writing mode follows the same dirty-or-changed rule as the other text setters.
  if (!p->gs.bTextDirty && p->gs.writingMode == mode) return 0;
  p->gs.writingMode = mode;
  return UByteOp(p, mode, Attr::kWritingMode, xl::kSetCharAttributes);
}

int xl_Text(PDEV* p, DWORD count, const WORD* codes, const SHORT* xs, const SHORT* ys) {
  int r = XlEmit(p, [&](XlOut& o) {
    o.UInt16Array(codes, count).Attr(Attr::kTextData);
    // Each spacing array is optional; when present, it holds count entries, as the codes do.
    if (xs) o.SInt16Array(xs, count).Attr(Attr::kXSpacingData);
    if (ys) o.SInt16Array(ys, count).Attr(Attr::kYSpacingData);
    o.Op(xl::kText);
  });
  if (r != 0) return -1;
  // After a successful Text, the text state is clean, and from then on the text setters skip
  // values that their caches already hold.
  p->gs.bTextDirty = 0;
  return 0;
}

int xl_Comment(PDEV* p, const char* text) {
  DWORD n = TextLength(text, 0xFFFF);
  return XlEmit(p, [&](XlOut& o) { o.UByteArray(AsBytes(text), n).Attr(Attr::kCommentData).Op(xl::kComment); });
}

int xl_BeginSession(PDEV* p, WORD ux, WORD uy, BYTE measure, BYTE errorReport) {
  return XlEmit(p, [&](XlOut& o) {
    o.UInt16XY(ux, uy).Attr(Attr::kUnitsPerMeasure);
    o.UByte(measure).Attr(Attr::kMeasure);
    o.UByte(errorReport).Attr(Attr::kErrorReport).Op(xl::kBeginSession);
  });
}

int xl_OpenDataSource(PDEV* p, BYTE sourceType, BYTE dataOrg) {
  return XlEmit(p, [&](XlOut& o) {
    o.UByte(sourceType).Attr(Attr::kSourceType);
    o.UByte(dataOrg).Attr(Attr::kDataOrg).Op(xl::kOpenDataSource);
  });
}

int xl_BeginPage(PDEV* p, const XLPAGEINFO* page) {
  return XlEmit(p, [&](XlOut& o) {
    o.UByte(page->orientation).Attr(Attr::kOrientation);
    // A negative media source means none is written.
    if (page->mediaSource >= 0) o.UByte(BYTE(page->mediaSource)).Attr(Attr::kMediaSource);
    // With the custom flag set, the custom width, height and units replace the media size byte.
    if (page->mediaSize & XL_CUSTOM_SIZE) {
      o.Real32XY(page->customWidth, page->customHeight).Attr(Attr::kCustomMediaSize);
      o.UByte(page->customUnits).Attr(Attr::kCustomMediaSizeUnits);
    } else {
      o.UByte(BYTE(page->mediaSize)).Attr(Attr::kMediaSize);
    }
    if (page->mediaType != nullptr && page->mediaType[0] != '\0') {
      o.UByteArray(AsBytes(page->mediaType), TextLength(page->mediaType, 0xFFFF)).Attr(Attr::kMediaType);
    }
    if (!(page->destination & XL_ABSENT)) o.UByte(BYTE(page->destination)).Attr(Attr::kMediaDestination);
    if (!(page->simplexMode & XL_ABSENT)) o.UByte(BYTE(page->simplexMode)).Attr(Attr::kSimplexPageMode);
    // The duplex side is written only when the duplex mode is also present.
    if (!(page->duplexMode & XL_ABSENT)) {
      o.UByte(BYTE(page->duplexMode)).Attr(Attr::kDuplexPageMode);
      if (!(page->duplexSide & XL_ABSENT)) o.UByte(BYTE(page->duplexSide)).Attr(Attr::kDuplexPageSide);
    }
    o.Op(xl::kBeginPage);
  });
}

int xl_EndPage(PDEV* p, DWORD copies) {
  // When any of these device item conditions holds, the page ends with a single copy, whatever
  // count was asked for.
  bool single = PdevGetItemFlag(p, 413) == 3 || PdevGetItemFlag(p, 407) != 0 ||
                (PdevGetItemFlag(p, 273) != 0 && PdevGetItemFlag(p, 264) == 4 &&
                 PdevGetItemFlag(p, 267) == 3);
  if (single) copies = 1;
  // Counts above 16 bits are clamped; for example, 70000 becomes 65535. A count of 0 is passed
  // through unchanged.
  if (copies > 0xFFFF) copies = 0xFFFF;
  return XlEmit(p, [&](XlOut& o) { o.UInt16(WORD(copies)).Attr(Attr::kPageCopies).Op(xl::kEndPage); });
}
