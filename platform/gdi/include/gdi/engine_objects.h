// The engine's side of the drawing objects: how the front end (or a test
// that calls a driver itself) makes the paths, clip objects, brushes,
// colour translations and transforms it hands to the driver, and what a
// test sees of them. Every object is counted while it lives.
#pragma once

#include <cstddef>
#include <vector>

#include "gdi/region.h"
#include "win/ddi.h"

namespace gdi {

// A path as figures: a start point and pieces of lines or béziers (three
// points per curve), closed or open. All points in 28.4 fixed point.
struct PathPiece {
  bool bezier = false;
  std::vector<POINTFIX> points;
};
struct PathFigure {
  POINTFIX start{};
  std::vector<PathPiece> pieces;
  bool closed = false;
};
struct PathSpec {
  std::vector<PathFigure> figures;
  FLONG fl = 0;  // PO_ELLIPSE for an ellipse; PO_BEZIERS is set from the pieces
};
// A new path (NULL on a requested fault); free with EngDeletePath.
PATHOBJ* CreatePath(const PathSpec& spec);
// The figures of a path, read back.
PathSpec PathFigures(PATHOBJ* ppo);

// A clip object over a region, for drawing on a surface of `surface`
// (device pixels): DC_TRIVIAL when the region holds the whole surface,
// DC_RECT when it is one rectangle, else DC_COMPLEX; the bounds are the
// region's bounds cut to the surface.
CLIPOBJ* CreateClip(const Region& region, const RECTL& surface);
void DeleteClip(CLIPOBJ* pco);
const Region* ClipRegion(CLIPOBJ* pco);

// A colour translation: a table (indices to device colours), or one of the
// pixel translations of direct formats.
enum class XlateKind { kTable, kIdentity, kSwapRedBlue, k565, k555 };
XLATEOBJ* CreateXlate(XlateKind kind, const std::vector<ULONG>& table = {});
void DeleteXlate(XLATEOBJ* pxlo);

XFORMOBJ* CreateXform(const XFORML& m);
void DeleteXform(XFORMOBJ* pxo);

// A brush: solid (a device colour), or a pattern to realize: a hatch index
// 0-5 or HS_DDI_MAX and more for patterns, the pattern's format (BMF_*),
// size and rows (top-down, each padded to four bytes), and the translation
// of its pixels (a table for indexed formats and hatches: entry 0 the
// background, entry 1 the hatch colour). The brush realizes itself through
// `realize` on the target surface when the driver first asks for it.
struct BrushSpec {
  ULONG solidColor = BRUSHOBJ_NOT_SOLID;
  ULONG hatch = HS_DDI_MAX;
  ULONG format = BMF_1BPP;
  SIZEL size{};
  std::vector<BYTE> bits;
  XlateKind xlateKind = XlateKind::kTable;
  std::vector<ULONG> xlateTable;
  bool noXlate = false;  // realize with no translation object
};
BRUSHOBJ* CreateBrush(const BrushSpec& spec, PFN_DrvRealizeBrush realize, SURFOBJ* target);
void DeleteBrush(BRUSHOBJ* pbo);
// What a brush was made from (null for an unknown brush), for the engine's
// own drawing.
const BrushSpec* BrushSource(BRUSHOBJ* pbo);

// Row size of an engine bitmap: padded to four bytes.
LONG BitmapStride(ULONG format, LONG width);

struct DrawingCounts {
  std::size_t paths;
  std::size_t clips;
  std::size_t brushes;
  std::size_t xlates;
  std::size_t xforms;
  bool operator==(const DrawingCounts&) const = default;
};
DrawingCounts LiveDrawingObjects();

// Calls a test may count: clip paths handed out, paths deleted, brush
// realizations asked of the driver, colour translations.
struct DrawingCalls {
  std::size_t clipPaths;
  std::size_t pathsDeleted;
  std::size_t realizations;
  std::size_t xlates;
};
DrawingCalls DrawingCallCounts();
void ResetDrawingCallCounts();

}  // namespace gdi
