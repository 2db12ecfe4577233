/*
 * Selects a raster pattern for the brush or the pen, and writes nothing when the cached source
 * already holds the same pattern. The cache entry is compared on its kind, its key, its colour
 * space, its palette and its data. On a miss the entry is marked unknown, the pattern's definition
 * emitter is called, and the key is stored only once that emitter succeeds.
 */
#include "pclxl/pclxl_paint.h"

#include <cstring>

#include "render/pdev.h"

namespace {

GSPATTERNKEY KeyOf(const XLPATTERN* p) {
  return {p->colorMapping, p->colorDepth, p->width,   p->height,    p->destWidth,
          p->destHeight,   p->originX,    p->originY, p->dataLength};
}

bool IsCurrent(const GSSOURCE& c, const XLPATTERN* p) {
  // The key holds mapping, depth, source and destination size, origin and data length, so a change
  // to any of them means the pattern is written again.
  if (c.kind != GS_SOURCE_PATTERN || !(c.patternKey == KeyOf(p)) || c.patternColorSpace != p->colorSpace) {
    return false;
  }
  // Palette bytes are compared only when there are some, so an empty palette never reads either
  // buffer.
  if (c.patternPaletteDepth != p->paletteDepth || c.patternPaletteLength != p->paletteLength ||
      (p->paletteLength > 0 && std::memcmp(c.patternPalette, p->palette, p->paletteLength) != 0)) {
    return false;
  }
  // Only patterns whose data the cache holds whole can be found current.
  return p->dataLength > 0 && p->dataLength <= GS_PATTERN_MAX && DWORD(c.patternDataLength) == p->dataLength &&
         std::memcmp(c.patternData, p->data, p->dataLength) == 0;
}

int Select(PDEV* pdev, GSSOURCE* cache, const XLPATTERN* p, int (*define)(PDEV*, const XLPATTERN*)) {
  if (IsCurrent(*cache, p)) return 0;
  // The definition emitter compares less than the key: make it write.
  cache->kind = GS_SOURCE_UNKNOWN;
  if (define(pdev, p) != 0) return -1;
  // On failure the kind stays unknown, so the next select misses the cache and tries the
  // definition again.
  cache->patternKey = KeyOf(p);
  return 0;
}

}  // namespace

int xl_SelectBrushPattern(PDEV* pdev, const XLPATTERN* p) {
  return Select(pdev, &pdev->gs.brush, p, xl_DefineBrushPattern);
}

int xl_SelectPenPattern(PDEV* pdev, const XLPATTERN* p) { return Select(pdev, &pdev->gs.pen, p, xl_DefinePenPattern); }
