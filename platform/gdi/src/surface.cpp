/*
 * Keeps engine devices and surfaces in handle tables. A device stores the driver's PDEV and
 * copy-bits hook. A surface stores a SURFOBJ record and, for engine bitmaps whose memory is
 * allocated here, the pixels. Device surfaces are created empty and then associated with a device,
 * which copies the device's PDEV and the hook flags into the record. Locking fills in a PDEV
 * enabled after association and counts locks, and bitmaps are laid out top-down or bottom-up from
 * their stride.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine_faults.h"
#include "gdi/engine.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace gdi {
namespace {

struct Surface {
  SurfaceRecord record{};
  // Empty when the caller supplies the pixel memory.
  std::vector<BYTE> bits;  // an engine bitmap's own memory
};

struct Device {
  DHPDEV dhpdev = nullptr;
  PFN_DrvCopyBits copyBits = nullptr;
};

auto& Surfaces() { return detail::TableOf<Surface>(); }
auto& Devices() { return detail::TableOf<Device>(); }

// Unlike a bare table lookup, this sets ERROR_INVALID_HANDLE on a miss.
Surface* FindSurface(HSURF hsurf) {
  Surface* surface = Surfaces().Find(hsurf);
  if (surface == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return surface;
}

}  // namespace

HDEV CreateDevice() { return Devices().Add<HDEV>(std::make_unique<Device>()); }

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  if (Device* device = Devices().Find(hdev)) device->dhpdev = dhpdev;
}

DHPDEV DevicePdev(HDEV hdev) {
  Device* device = Devices().Find(hdev);
  return device ? device->dhpdev : nullptr;
}

void SetDeviceCopyBits(HDEV hdev, PFN_DrvCopyBits copyBits) {
  if (Device* device = Devices().Find(hdev)) device->copyBits = copyBits;
}

PFN_DrvCopyBits DeviceCopyBits(HDEV hdev) {
  Device* device = Devices().Find(hdev);
  return device ? device->copyBits : nullptr;
}

void DeleteDevice(HDEV hdev) { Devices().Remove(hdev); }

bool GetSurfaceRecord(HSURF hsurf, SurfaceRecord* out) {
  Surface* surface = Surfaces().Find(hsurf);
  if (surface == nullptr || out == nullptr) return false;
  *out = surface->record;
  return true;
}

std::size_t LiveSurfaceCount() { return Surfaces().size(); }
std::size_t LiveDeviceCount() { return Devices().size(); }

}  // namespace gdi

using gdi::Surface;

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (gdi::detail::TakeFault(gdi::EngFault::kCreateDeviceSurface)) return nullptr;
  auto surface = std::make_unique<Surface>();
  SURFOBJ& so = surface->record.so;
  so.dhsurf = dhsurf;
  so.sizlBitmap = sizl;
  so.iBitmapFormat = iFormatCompat;
  so.iType = STYPE_DEVICE;
  Surface* raw = surface.get();
  HSURF hsurf = gdi::Surfaces().Add<HSURF>(std::move(surface));
  // The handle is only known after Add. It is written back so that EngUnlockSurface can find the
  // surface through pso->hsurf.
  raw->record.so.hsurf = hsurf;
  return hsurf;
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Surface* surface = gdi::FindSurface(hsurf);
  if (surface == nullptr) return FALSE;
  if (hdev == nullptr || (flHooks & ~HOOK_FLAGS) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gdi::detail::TakeFault(gdi::EngFault::kAssociateSurface)) return FALSE;
  surface->record.so.hdev = hdev;
  surface->record.so.dhpdev = gdi::DevicePdev(hdev);
  surface->record.hooks = flHooks;
  surface->record.associated = true;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) {
  if (gdi::Surfaces().Remove(hsurf) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

SURFOBJ* EngLockSurface(HSURF hsurf) {
  Surface* surface = gdi::FindSurface(hsurf);
  if (surface == nullptr) return nullptr;
  // The PDEV may have been enabled after the surface was associated.
  if (surface->record.so.dhpdev == nullptr && surface->record.so.hdev != nullptr) {
    surface->record.so.dhpdev = gdi::DevicePdev(surface->record.so.hdev);
  }
  ++surface->record.locks;
  return &surface->record.so;
}

void EngUnlockSurface(SURFOBJ* pso) {
  if (pso == nullptr) return;
  // The lock count never drops below zero, so extra unlocks are ignored.
  if (Surface* surface = gdi::Surfaces().Find(pso->hsurf); surface && surface->record.locks > 0) {
    --surface->record.locks;
  }
}

HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || iFormat < BMF_1BPP || iFormat > BMF_32BPP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG minimum = gdi::BitmapStride(iFormat, sizl.cx);
  // A stride of 0 means the format's minimum stride.
  const LONG stride = lWidth == 0 ? minimum : lWidth;
  const unsigned long long bytes = static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(sizl.cy);
  // A given stride is checked against the minimum with its two low bits cleared, and the total
  // size must fit in 31 bits.
  if (stride < (minimum & ~3) || bytes > 0x7FFFFFFFull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  BYTE* memory = static_cast<BYTE*>(pvBits);
  if (memory == nullptr) {
    try {
      surface->bits.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    memory = surface->bits.data();
  }
  SURFOBJ& so = surface->record.so;
  so.sizlBitmap = sizl;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.cjBits = static_cast<ULONG>(bytes);
  so.pvBits = memory;
  const bool topDown = (fl & BMF_TOPDOWN) != 0;
  // Bottom-up bitmaps start scan 0 at the last row and step backward. For example, stride 8 and
  // height 4 give 32 bytes, pvScan0 at memory + 24 and lDelta -8.
  so.pvScan0 = topDown ? memory : memory + static_cast<size_t>(bytes) - static_cast<size_t>(stride);
  so.lDelta = topDown ? stride : -stride;
  // BMF_USERMEM marks memory the caller owns.
  so.fjBitmap = static_cast<USHORT>((fl & BMF_TOPDOWN) | (pvBits ? BMF_USERMEM : 0));
  Surface* raw = surface.get();
  HSURF hsurf = gdi::Surfaces().Add<HSURF>(std::move(surface));
  raw->record.so.hsurf = hsurf;
  return reinterpret_cast<HBITMAP>(hsurf);
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (pso == nullptr || prcl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Surfaces that are not engine bitmaps, or have no pixels, succeed unchanged.
  if (pso->iType != STYPE_BITMAP || pso->pvScan0 == nullptr) return TRUE;
  // The rectangle is normalized and clipped to the bitmap, so an inverted or oversized rectangle
  // still erases only valid pixels.
  const LONG left = std::max<LONG>(0, std::min(prcl->left, prcl->right));
  const LONG right = std::min<LONG>(pso->sizlBitmap.cx, std::max(prcl->left, prcl->right));
  const LONG top = std::max<LONG>(0, std::min(prcl->top, prcl->bottom));
  const LONG bottom = std::min<LONG>(pso->sizlBitmap.cy, std::max(prcl->top, prcl->bottom));
  // Bits per pixel indexed by BMF format value; entry 0 is unused.
  static constexpr int kBits[] = {0, 1, 4, 8, 16, 24, 32};
  const int bits = kBits[pso->iBitmapFormat];
  for (LONG y = top; y < bottom; ++y) {
    BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
    for (LONG x = left; x < right; ++x) {
      if (bits < 8) {
        // Sub-byte pixels are packed from the most significant bits. For example, at 4 bits per
        // pixel, x = 3 is bit 12: byte 1, shift 0, mask 0x0F.
        const unsigned bit = static_cast<unsigned>(x) * bits;
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        const BYTE mask = static_cast<BYTE>(((1u << bits) - 1) << shift);
        row[bit / 8] = static_cast<BYTE>((row[bit / 8] & ~mask) | ((iColor << shift) & mask));
      } else {
        // Wider pixels are written low byte first.
        for (int b = 0; b < bits / 8; ++b) row[static_cast<size_t>(x) * (bits / 8) + b] = static_cast<BYTE>(iColor >> (8 * b));
      }
    }
  }
  return TRUE;
}
