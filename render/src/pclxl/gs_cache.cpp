/*
 * Puts a cached graphics state back to fixed starting values: clip, colour space, brush and pen,
 * line style, transfer modes and ROP, then the text attributes, which can also be reset on their
 * own.
 */
#include "render/gscache.h"

#include <cstring>

namespace {

void ResetSource(GSSOURCE* s) {
  s->kind = GS_SOURCE_RGB;
  s->patternColorSpace = 2;
  s->patternPaletteLength = 0;
  s->rgb[0] = s->rgb[1] = s->rgb[2] = 0;
  s->patternDataLength = 0;
}

}  // namespace

void ResetGsTextState(GSCACHE* gs) {
  gs->bTextDirty = 1;
  gs->charAngle = 0;
  gs->charScale[0] = gs->charScale[1] = 1.0f;
  gs->charShear[0] = gs->charShear[1] = 0.0f;
  gs->charBoldValue = 0.0f;
  gs->charSubMode = 0;
  gs->writingMode = 0;
  std::memset(gs->fontName, 0, sizeof gs->fontName);
  // Zero-filling first leaves no stale bytes after the copied name, and the copy carries its
  // terminator.
  std::memcpy(gs->fontName, "No Font", sizeof "No Font");
  gs->charSize = 0.0f;
  gs->symbolSet = 0;
}

void ResetGsCache(GSCACHE* gs) {
  gs->clip.kind = GS_CLIPSTATE_UNDETERMINED;
  gs->clip.rect = RECTL{};
  gs->clip.pSavedPath = nullptr;
  gs->clip.cbSavedPath = 0;
  gs->clip.cSavedPoints = 0;
  // 2 is the value xl::eRGB has.
  gs->colorSpace = 2;
  gs->paletteLength = 0;
  ResetSource(&gs->brush);
  ResetSource(&gs->pen);
  gs->clipKind = GS_CLIP_PAGE;
  gs->clipMode = 0;
  gs->clipRegion = 0;
  gs->bDefaultCtm = 1;
  gs->fillMode = 0;
  gs->miterLimit = 10;
  gs->miterLimitReal = -1.0f;
  gs->lineCap = 0;
  gs->lineJoin = 0;
  gs->dashCount = 0;
  gs->penWidth = 1;
  gs->patternTxMode = 0;
  gs->sourceTxMode = 0;
  gs->rop = 252;
  ResetGsTextState(gs);
}
