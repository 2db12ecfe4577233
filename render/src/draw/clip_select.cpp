// The clip every drawing call selects before it paints: the page, a
// rectangle, or the engine's region outline as a clip path. The last clip
// path is kept (a copy from the PDEV heap) so that the same clip is sent
// once however many drawings it cuts.
#include <algorithm>
#include <cstring>

#include "draw/draw.h"
#include "gdi/engine_draw.h"
#include "model/conversions.h"
#include "pclxl/pclxl_operators.h"

namespace {

// Selects the clip for a drawing and avoids resending a clip already in force. The current clip
// kind, rectangle and saved path live in pdev->gs.clip. CLIP_RESET marks the state after a failed
// send, and every selection turns it into a page clip before going on. A complex clip is measured,
// copied into a flat buffer of segment headers followed by points, and compared byte for byte with
// the saved copy, so an identical clip sends nothing.
constexpr BYTE eInterior = 0;
constexpr BYTE eEvenOdd = 1;

constexpr LONG CLIP_PAGE = 0;
constexpr LONG CLIP_RECT = 1;
constexpr LONG CLIP_PATH = 2;
constexpr LONG CLIP_RESET = 3;

// A flat copy takes 12 bytes per segment header and 8 per point, so two segments of 3 and 4 points
// take 24 + 56 = 80 bytes.
struct PathSize {
  DWORD segments = 0;
  DWORD points = 0;
  DWORD bytes() const { return 12 * segments + 8 * points; }
};

PathSize Measure(PATHOBJ* path) {
  PathSize size;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    // The enumeration's last empty batch ends the count, while a batch with no points but more to
    // come still counts as a segment.
    if (pd.count == 0 && !more) break;
    ++size.segments;
    size.points += pd.count;
  } while (more);
  return size;
}

// Lays the path out as segment headers followed by all points.
void CopyPath(PATHOBJ* path, const PathSize& size, BYTE* out) {
  // Each header holds the flags, the point count and the byte offset of its points from the start
  // of the buffer; in the 80-byte example the points start at 24 and 48.
  auto* seg = reinterpret_cast<CLIPSEGMENT*>(out);
  DWORD offset = 12 * size.segments;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  for (DWORD i = 0; i < size.segments; ++i) {
    PATHOBJ_bEnum(path, &pd);
    seg[i] = {pd.flags, pd.count, offset};
    std::memcpy(out + offset, pd.pptfx, 8 * size_t(pd.count));
    offset += 8 * pd.count;
  }
}

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Sends a page clip only when some other clip is in force.
int ToPage(PDEV* pdev) {
  GSCLIP& clip = pdev->gs.clip;
  if (clip.kind != CLIP_PAGE) {
    if (xl_SetClipToPage(pdev) != 0) return 0;
    clip.kind = CLIP_PAGE;
  }
  return 1;
}

// The copy the path is sent from, refreshed; null to send from the engine.
// *same tells that the path equals the clip already set.
const BYTE* RefreshCopy(PDEV* pdev, PATHOBJ* path, const PathSize& size, bool* same) {
  // Reuses the saved buffer when the kind and sizes match: it copies the path to a scratch buffer,
  // compares, and overwrites the saved copy only when they differ. If the scratch allocation
  // fails, it falls through to build a fresh copy, which reports not same.
  GSCLIP& clip = pdev->gs.clip;
  *same = false;
  if (clip.kind == CLIP_PATH && clip.pSavedPath && clip.cbSavedPath == size.bytes() &&
      clip.cSavedPoints == size.segments) {
    if (auto* temp = static_cast<BYTE*>(AllocLocked(size.bytes()))) {
      CopyPath(path, size, temp);
      *same = std::memcmp(temp, clip.pSavedPath, size.bytes()) == 0;
      if (!*same) std::memcpy(clip.pSavedPath, temp, size.bytes());
      FreeLocked(temp);
      return clip.pSavedPath;
    }
  }
  PdevFree(pdev, clip.pSavedPath);
  clip.pSavedPath = static_cast<BYTE*>(PdevAlloc(pdev, size.bytes()));
  // With no copy the sizes are zeroed so that no later comparison can match stale data; the caller
  // then sends from the engine's path.
  if (clip.pSavedPath == nullptr) {
    clip.cbSavedPath = clip.cSavedPoints = 0;
    return nullptr;
  }
  CopyPath(path, size, clip.pSavedPath);
  clip.cbSavedPath = size.bytes();
  clip.cSavedPoints = size.segments;  // the copy's segment count
  return clip.pSavedPath;
}

int SelectComplexClip(PDEV* pdev, CLIPOBJ* co) {
  PATHOBJ* path = CLIPOBJ_ppoGetPath(co);
  if (path == nullptr) return 0;
  const PathSize size = Measure(path);
  int ok = 0;
  // An empty path leaves the clip untouched and fails.
  if (size.segments > 0 && size.points > 0) {
    bool same = false;
    const BYTE* copy = RefreshCopy(pdev, path, size, &same);
    if (same) {
      ok = 1;
    } else {
      ok = EmitPathObject(pdev, copy ? nullptr : path, copy, copy ? size.segments : 0, nullptr, PATHMODE_CLIP) &&
           xl_SetClipMode(pdev, eEvenOdd) == 0 && xl_SetClipReplace(pdev, eInterior) == 0;
      // A failed send marks CLIP_RESET, so the saved copy, which may already be overwritten, is
      // not taken as the clip in force.
      pdev->gs.clip.kind = ok ? CLIP_PATH : CLIP_RESET;
    }
  }
  // Every path obtained from CLIPOBJ_ppoGetPath is deleted here, whichever branch ran.
  EngDeletePath(path);
  return ok;
}

}  // namespace

bool RectInside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool CutToClipRect(RECTL* r, const RECTL& clip) {
  r->left = std::max(r->left, clip.left);
  r->top = std::max(r->top, clip.top);
  r->right = std::min(r->right, clip.right);
  r->bottom = std::min(r->bottom, clip.bottom);
  // The rectangle is cut even when the result is empty; the return is true only when some area is
  // left.
  return r->left < r->right && r->top < r->bottom;
}

int SelectClip(PDEV* pdev, CLIPOBJ* co, const RECTL* bounds) {
  GSCLIP& clip = pdev->gs.clip;
  // A clip left unknown by a failed send is first set to the page.
  if (clip.kind == CLIP_RESET) {
    if (xl_SetClipToPage(pdev) != 0) return 0;
    clip.kind = CLIP_PAGE;
  }
  if (co == nullptr || co->iDComplexity == DC_TRIVIAL) return ToPage(pdev);
  if (co->iDComplexity == DC_RECT) {
    // When the drawing's bounds lie inside the clip rectangle, the clip cuts nothing and the page
    // clip serves.
    if (bounds && RectInside(*bounds, co->rclBounds)) return ToPage(pdev);
    if (clip.kind == CLIP_RECT && SameRect(clip.rect, co->rclBounds)) return 1;
    RECTL r;
    NormalizeRect(&r, co->rclBounds.left, co->rclBounds.top, co->rclBounds.right, co->rclBounds.bottom);
    if (xl_SetClipRectangle(pdev, eInterior, r.left, r.top, r.right, r.bottom) != 0) return 0;
    // The bounds are saved as the engine gave them, unnormalized, so the next comparison matches
    // them exactly.
    clip.rect = co->rclBounds;
    clip.kind = CLIP_RECT;
    return 1;
  }
  if (co->iDComplexity == DC_COMPLEX) return SelectComplexClip(pdev, co);
  // Any other complexity is refused.
  return 0;
}

// Returns a flat copy for the caller, allocated with AllocLocked, along with its size and segment
// count. It returns null with both counts zero when the clip has no path or the path is empty.
BYTE* CopyClipOutline(CLIPOBJ* co, DWORD* bytes, DWORD* segments) {
  *bytes = *segments = 0;
  PATHOBJ* path = co ? CLIPOBJ_ppoGetPath(co) : nullptr;
  if (path == nullptr) return nullptr;
  const PathSize size = Measure(path);
  BYTE* copy = nullptr;
  if (size.segments > 0 && size.points > 0 && (copy = static_cast<BYTE*>(AllocLocked(size.bytes())))) {
    CopyPath(path, size, copy);
    *bytes = size.bytes();
    *segments = size.segments;
  }
  EngDeletePath(path);
  return copy;
}

int SelectClipOutline(PDEV* pdev, const BYTE* copy, DWORD bytes, DWORD segments) {
  GSCLIP& clip = pdev->gs.clip;
  // The comparison comes before the reset check, so an identical saved clip needs no stream
  // output.
  if (clip.kind == CLIP_PATH && clip.pSavedPath && clip.cbSavedPath == bytes && clip.cSavedPoints == segments &&
      std::memcmp(clip.pSavedPath, copy, bytes) == 0) {
    return 1;
  }
  if (clip.kind == CLIP_RESET) {
    if (xl_SetClipToPage(pdev) != 0) return 0;
    clip.kind = CLIP_PAGE;
  }
  PdevFree(pdev, clip.pSavedPath);
  clip.pSavedPath = static_cast<BYTE*>(PdevAlloc(pdev, bytes));
  // The counts stay zero until the copy is in place, so a failed allocation leaves no size that
  // could match later.
  clip.cbSavedPath = clip.cSavedPoints = 0;
  if (clip.pSavedPath == nullptr) return 0;
  std::memcpy(clip.pSavedPath, copy, bytes);
  clip.cbSavedPath = bytes;
  clip.cSavedPoints = segments;
  const int ok = EmitPathObject(pdev, nullptr, clip.pSavedPath, segments, nullptr, PATHMODE_CLIP) &&
                 xl_SetClipMode(pdev, eEvenOdd) == 0 && xl_SetClipReplace(pdev, eInterior) == 0;
  clip.kind = ok ? CLIP_PATH : CLIP_RESET;
  return ok;
}
