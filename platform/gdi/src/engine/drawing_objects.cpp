// The engine's drawing objects handed to a driver. Each public record is the
// first member of the engine's object, so the pointer the driver holds is the
// object's handle; the handle tables refuse stale or foreign pointers.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "engine_faults.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "handle_table.h"

namespace gdi {
namespace {

// Each record becomes one PATHDATA handed out by PATHOBJ_bEnum, with next as that enumeration's
// cursor; bounds covers every stored point.
struct EnginePath {
  PATHOBJ po{};
  struct Record {
    FLONG flags;
    std::vector<POINTFIX> points;
  };
  std::vector<Record> records;
  std::size_t next = 0;
  RECTFX bounds{};
};

// The region is already cut to the surface; nextRect is the cursor that CLIPOBJ_bEnum advances.
struct EngineClip {
  CLIPOBJ co{};
  Region region;
  std::size_t nextRect = 0;
};

struct EngineXlate {
  XLATEOBJ xo{};
  XlateKind kind = XlateKind::kTable;
  std::vector<ULONG> table;
};

struct EngineXform {
  XFORMOBJ xo{};
  XFORML m{};
};

// pattern describes the brush's own copy of the bits; rbrush is the storage handed out by
// BRUSHOBJ_pvAllocRbrush, and allocated records that the driver asked for it.
struct EngineBrush {
  BRUSHOBJ bo{};
  BrushSpec spec;
  PFN_DrvRealizeBrush realize = nullptr;
  SURFOBJ* target = nullptr;
  SURFOBJ pattern{};
  XLATEOBJ* xlate = nullptr;
  std::vector<BYTE> rbrush;
  bool allocated = false;
};

// With the public record at offset zero, its address equals the object's, so the handle tables can
// find the object from the pointer the driver passes back.
static_assert(offsetof(EnginePath, po) == 0 && offsetof(EngineClip, co) == 0 &&
              offsetof(EngineXlate, xo) == 0 && offsetof(EngineXform, xo) == 0 &&
              offsetof(EngineBrush, bo) == 0);

auto& Paths() { return detail::TableOf<EnginePath>(); }
auto& Clips() { return detail::TableOf<EngineClip>(); }
auto& Xlates() { return detail::TableOf<EngineXlate>(); }
auto& Xforms() { return detail::TableOf<EngineXform>(); }
auto& Brushes() { return detail::TableOf<EngineBrush>(); }

// Raised only by the exported calls below, read by DrawingCallCounts and zeroed by
// ResetDrawingCallCounts.
std::atomic<std::size_t> g_clipPaths{0}, g_pathsDeleted{0}, g_realizations{0}, g_xlates{0};

// Indexed by bitmap format; BitmapStride treats any index past the end as 0 bits per pixel.
constexpr ULONG kBitsPerPixel[] = {0, 1, 4, 8, 16, 24, 32};

void Extend(RECTFX* b, const POINTFIX& p, bool first) {
  if (first) {
    *b = {p.x, p.y, p.x, p.y};
    return;
  }
  b->xLeft = std::min(b->xLeft, p.x);
  b->yTop = std::min(b->yTop, p.y);
  b->xRight = std::max(b->xRight, p.x);
  b->yBottom = std::max(b->yBottom, p.y);
}

}  // namespace

// Rounds each row up to whole 32-bit words: width 10 at 8 bits per pixel gives (80 + 31) / 32 = 3
// words, so 12 bytes.
LONG BitmapStride(ULONG format, LONG width) {
  ULONG bpp = format < std::size(kBitsPerPixel) ? kBitsPerPixel[format] : 0;
  return LONG(((LONGLONG(width) * bpp + 31) / 32) * 4);
}

PATHOBJ* CreatePath(const PathSpec& spec) {
  if (detail::TakeFault(EngFault::kCreatePath)) return nullptr;
  auto path = std::make_unique<EnginePath>();
  // PO_BEZIERS is dropped from the caller's flags and set again only when a Bezier piece is
  // actually stored.
  path->po.fl = spec.fl & ~PO_BEZIERS;
  bool first = true;
  for (const PathFigure& figure : spec.figures) {
    if (figure.pieces.empty()) continue;
    // Each piece becomes one record: the first also carries the figure's start point and
    // PD_BEGINSUBPATH, and the last carries PD_ENDSUBPATH plus PD_CLOSEFIGURE when closed.
    for (std::size_t k = 0; k < figure.pieces.size(); ++k) {
      const PathPiece& piece = figure.pieces[k];
      EnginePath::Record record{0, {}};
      record.points.reserve(piece.points.size() + 1);
      if (k == 0) {
        record.flags |= PD_BEGINSUBPATH;
        record.points.push_back(figure.start);
      }
      if (k + 1 == figure.pieces.size()) record.flags |= PD_ENDSUBPATH | (figure.closed ? PD_CLOSEFIGURE : 0);
      if (piece.bezier) {
        record.flags |= PD_BEZIERS;
        path->po.fl |= PO_BEZIERS;
        // Three points make one Bezier curve, so a 6-point Bezier piece adds 2, while a 4-point
        // line piece adds 4.
        path->po.cCurves += ULONG(piece.points.size() / 3);
      } else {
        path->po.cCurves += ULONG(piece.points.size());
      }
      for (const POINTFIX& p : piece.points) record.points.push_back(p);
      // first spans the whole path, so the bounds start at the first stored point, including
      // figure start points; skipped empty figures do not reset it.
      for (const POINTFIX& p : record.points) {
        Extend(&path->bounds, p, first);
        first = false;
      }
      path->records.push_back(std::move(record));
    }
  }
  return &Paths().Add<EnginePath*>(std::move(path))->po;
}

PathSpec PathFigures(PATHOBJ* ppo) {
  PathSpec spec;
  EnginePath* path = Paths().Find(ppo);
  if (path == nullptr) return spec;
  spec.fl = path->po.fl;
  for (const auto& record : path->records) {
    // Reverses CreatePath: the start point is lifted back out of a beginning record, and records
    // that come before any beginning record are dropped.
    std::size_t skip = 0;
    if (record.flags & PD_BEGINSUBPATH) {
      spec.figures.push_back({record.points.empty() ? POINTFIX{} : record.points[0], {}, false});
      skip = 1;
    }
    if (spec.figures.empty()) continue;
    PathFigure& figure = spec.figures.back();
    figure.pieces.push_back({(record.flags & PD_BEZIERS) != 0,
                             std::vector<POINTFIX>(record.points.begin() + long(skip), record.points.end())});
    if (record.flags & PD_CLOSEFIGURE) figure.closed = true;
  }
  return spec;
}

CLIPOBJ* CreateClip(const Region& region, const RECTL& surface) {
  auto clip = std::make_unique<EngineClip>();
  Region whole = Region::FromRect(surface.left, surface.top, surface.right, surface.bottom);
  const RECTL b = region.Bounds();
  // A clip already within the surface is kept as is; otherwise it is intersected with the whole
  // surface.
  const bool inside = b.left >= surface.left && b.top >= surface.top && b.right <= surface.right &&
                      b.bottom <= surface.bottom;
  // Most clips lie on the surface already and need no cutting.
  clip->region = inside ? region : Region::Combine(region, whole, Region::Op::kAnd);
  CLIPOBJ& co = clip->co;
  co.rclBounds = clip->region.Bounds();
  // Only a region equal to the whole surface is trivial; one rectangle or an empty region is
  // DC_RECT. Three rectangles, for example, give DC_COMPLEX with FC_RECT4.
  if (clip->region == whole) {
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
  } else if (clip->region.size() <= 1) {
    co.iDComplexity = DC_RECT;
    co.iFComplexity = FC_RECT;
  } else {
    co.iDComplexity = DC_COMPLEX;
    co.iFComplexity = clip->region.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  }
  co.iMode = TC_RECTANGLES;
  static std::atomic<ULONG> uniq{0};
  // Each new clip takes the next value of a shared counter, so a driver can tell this clip from
  // earlier ones.
  co.iUniq = ++uniq;
  return &Clips().Add<EngineClip*>(std::move(clip))->co;
}

void DeleteClip(CLIPOBJ* pco) { Clips().Remove(pco); }

const Region* ClipRegion(CLIPOBJ* pco) {
  EngineClip* clip = Clips().Find(pco);
  return clip ? &clip->region : nullptr;
}

XLATEOBJ* CreateXlate(XlateKind kind, const std::vector<ULONG>& table) {
  auto xlate = std::make_unique<EngineXlate>();
  xlate->kind = kind;
  xlate->table = table;
  XLATEOBJ& xo = xlate->xo;
  if (kind == XlateKind::kTable) {
    xo.flXlate = XO_TABLE;
    xo.cEntries = ULONG(xlate->table.size());
    // pulXlate points into the object's own copy of the table. Kinds other than table and identity
    // leave flXlate zero and are resolved by XLATEOBJ_iXlate.
    xo.pulXlate = xlate->table.empty() ? nullptr : xlate->table.data();
  } else if (kind == XlateKind::kIdentity) {
    xo.flXlate = XO_TRIVIAL;
  }
  return &Xlates().Add<EngineXlate*>(std::move(xlate))->xo;
}

void DeleteXlate(XLATEOBJ* pxlo) { Xlates().Remove(pxlo); }

XFORMOBJ* CreateXform(const XFORML& m) {
  auto xform = std::make_unique<EngineXform>();
  xform->m = m;
  return &Xforms().Add<EngineXform*>(std::move(xform))->xo;
}

void DeleteXform(XFORMOBJ* pxo) { Xforms().Remove(pxo); }

BRUSHOBJ* CreateBrush(const BrushSpec& spec, PFN_DrvRealizeBrush realize, SURFOBJ* target) {
  auto brush = std::make_unique<EngineBrush>();
  brush->spec = spec;
  brush->realize = realize;
  brush->target = target;
  brush->bo.iSolidColor = spec.solidColor;
  // Only patterned brushes get a pattern surface. It points at brush->spec.bits, the brush's copy,
  // so it outlives the caller's spec. The xlate it creates belongs to the brush.
  if (spec.solidColor == BRUSHOBJ_NOT_SOLID) {
    SURFOBJ& so = brush->pattern;
    so.sizlBitmap = spec.size;
    so.iBitmapFormat = spec.format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    so.lDelta = BitmapStride(spec.format, spec.size.cx);
    so.pvBits = so.pvScan0 = brush->spec.bits.empty() ? nullptr : brush->spec.bits.data();
    so.cjBits = ULONG(brush->spec.bits.size());
    if (!spec.noXlate) brush->xlate = CreateXlate(spec.xlateKind, spec.xlateTable);
  }
  return &Brushes().Add<EngineBrush*>(std::move(brush))->bo;
}

// The brush's own xlate is deleted with it.
void DeleteBrush(BRUSHOBJ* pbo) {
  std::unique_ptr<EngineBrush> brush = Brushes().Remove(pbo);
  if (brush && brush->xlate) DeleteXlate(brush->xlate);
}

const BrushSpec* BrushSource(BRUSHOBJ* pbo) {
  // A null pointer is refused before any table lookup.
  EngineBrush* brush = pbo ? Brushes().Find(pbo) : nullptr;
  return brush ? &brush->spec : nullptr;
}

DrawingCounts LiveDrawingObjects() {
  return {Paths().size(), Clips().size(), Brushes().size(), Xlates().size(), Xforms().size()};
}

DrawingCalls DrawingCallCounts() { return {g_clipPaths, g_pathsDeleted, g_realizations, g_xlates}; }

void ResetDrawingCallCounts() {
  g_clipPaths = 0;
  g_pathsDeleted = 0;
  g_realizations = 0;
  g_xlates = 0;
}

}  // namespace gdi

using gdi::EngineBrush;
using gdi::EngineClip;
using gdi::EnginePath;

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  EngineBrush* brush = gdi::Brushes().Find(pbo);
  if (brush == nullptr || gdi::detail::TakeFault(gdi::EngFault::kAllocRbrush)) return nullptr;
  // Each call replaces and zeroes the storage, so a pointer from an earlier call no longer holds.
  brush->rbrush.assign(cj, 0);
  brush->allocated = true;
  return brush->rbrush.data();
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  EngineBrush* brush = gdi::Brushes().Find(pbo);
  if (brush == nullptr) return nullptr;
  // A realization already made is returned without calling the driver again; solid brushes and
  // brushes without a realize function give null.
  if (pbo->pvRbrush != nullptr) return pbo->pvRbrush;
  if (brush->realize == nullptr || brush->spec.solidColor != BRUSHOBJ_NOT_SOLID) return nullptr;
  ++gdi::g_realizations;
  // Counted even when realization fails. Success also requires that the driver allocated storage
  // through BRUSHOBJ_pvAllocRbrush, earlier or during this call.
  if (!brush->realize(pbo, brush->target, &brush->pattern, nullptr, brush->xlate, brush->spec.hatch) ||
      !brush->allocated) {
    pbo->pvRbrush = nullptr;
    return nullptr;
  }
  // The driver may have stored the record itself; the engine keeps it too.
  pbo->pvRbrush = brush->rbrush.data();
  return pbo->pvRbrush;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  EngineClip* clip = gdi::Clips().Find(pco);
  if (clip == nullptr || gdi::detail::TakeFault(gdi::EngFault::kGetClipPath)) return nullptr;
  gdi::PathSpec spec;
  for (const std::vector<POINT>& loop : clip->region.Outline()) {
    // Region coordinates become 28.4 fixed point by multiplying by 16, so (3,5) becomes (48,80);
    // each outline loop becomes one closed figure with a single line piece.
    gdi::PathFigure figure{{loop[0].x * 16, loop[0].y * 16}, {{false, {}}}, true};
    for (size_t i = 1; i < loop.size(); ++i) figure.pieces[0].points.push_back({loop[i].x * 16, loop[i].y * 16});
    spec.figures.push_back(std::move(figure));
  }
  PATHOBJ* ppo = gdi::CreatePath(spec);
  // Only paths actually created are counted.
  if (ppo) ++gdi::g_clipPaths;
  return ppo;
}

// Rewinds the rectangle cursor and returns the total count; the ordering arguments are ignored.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG) {
  EngineClip* clip = gdi::Clips().Find(pco);
  if (clip == nullptr) return 0;
  clip->nextRect = 0;
  return ULONG(clip->region.size());
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  EngineClip* clip = gdi::Clips().Find(pco);
  if (clip == nullptr || cj < sizeof(ENUMRECTS)) return FALSE;
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  // Room is the space left after the leading count: cj = 4 + 3 * 16 = 52 holds 3 rectangles.
  std::size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  const auto& rects = clip->region.rects();
  std::size_t n = std::min(room, rects.size() - clip->nextRect);
  std::memcpy(out->arcl, rects.data() + clip->nextRect, n * sizeof(RECTL));
  out->c = ULONG(n);
  clip->nextRect += n;
  // TRUE while rectangles remain after this batch, so the driver calls again.
  return clip->nextRect < rects.size();
}

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (EnginePath* path = gdi::Paths().Find(ppo)) path->next = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  EnginePath* path = gdi::Paths().Find(ppo);
  // Past the last record, or for an unknown path, any given PATHDATA is zeroed and FALSE is
  // returned.
  if (path == nullptr || ppd == nullptr || path->next >= path->records.size()) {
    if (ppd) *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  auto& record = path->records[path->next++];
  *ppd = PATHDATA{record.flags, ULONG(record.points.size()), record.points.data()};
  // TRUE means more records follow; the last record returns FALSE along with its data.
  return path->next < path->records.size();
}

void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  EnginePath* path = gdi::Paths().Find(ppo);
  if (prectfx) *prectfx = path ? path->bounds : RECTFX{};
}

void EngDeletePath(PATHOBJ* ppo) {
  // Only paths that existed are counted.
  if (gdi::Paths().Remove(ppo)) ++gdi::g_pathsDeleted;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  ++gdi::g_xlates;
  gdi::EngineXlate* xlate = gdi::Xlates().Find(pxlo);
  // Unknown objects pass the color through, yet each call is still counted.
  if (xlate == nullptr) return iColor;
  switch (xlate->kind) {
    case gdi::XlateKind::kTable:
      // An index beyond the table maps to 0.
      return iColor < xlate->table.size() ? xlate->table[iColor] : 0;
    case gdi::XlateKind::kIdentity:
      return iColor & 0xFFFFFF;
    case gdi::XlateKind::kSwapRedBlue:
      // Drops the top byte and swaps the low and high bytes: 0x112233 becomes 0x332211.
      return ((iColor & 0xFF) << 16) | (iColor & 0xFF00) | ((iColor >> 16) & 0xFF);
    case gdi::XlateKind::k565: {
      ULONG r = (iColor >> 11) & 0x1F, g = (iColor >> 5) & 0x3F, b = iColor & 0x1F;
      // Each field is widened by repeating its top bits: red 31 gives (31 << 3) | (31 >> 2) = 255,
      // so 0xF800 becomes 0xFF0000.
      return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    case gdi::XlateKind::k555: {
      ULONG r = (iColor >> 10) & 0x1F, g = (iColor >> 5) & 0x1F, b = iColor & 0x1F;
      return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
  }
  return iColor;
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  gdi::EngineXform* xform = gdi::Xforms().Find(pxo);
  // An unknown object reports identity and leaves pxform untouched.
  if (xform == nullptr) return GX_IDENTITY;
  const XFORML& m = xform->m;
  if (pxform) *pxform = m;
  bool unit = m.eM11 == 1.0f && m.eM22 == 1.0f && m.eM12 == 0.0f && m.eM21 == 0.0f;
  if (unit) return m.eDx == 0.0f && m.eDy == 0.0f ? GX_IDENTITY : GX_OFFSET;
  // Only positive diagonal scaling counts as GX_SCALE; a mirrored matrix such as eM11 = -1 is
  // GX_GENERAL.
  if (m.eM12 == 0.0f && m.eM21 == 0.0f && m.eM11 > 0.0f && m.eM22 > 0.0f) return GX_SCALE;
  return GX_GENERAL;
}
