// The resource loader: finds a library's resource directory through its
// module handle and serves strings, templates, pictures and custom data.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/last_error.h"
#include "kernel/module.h"
#include "user/resources.h"
#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// A resource handle (HRSRC) and its loaded handle (HGLOBAL) are the entry's
// address: entries live as long as their library.
bool TypeMatches(const PxlResourceEntry& e, LPCWSTR type) {
  // An integer type matches only entries without a type name whose numeric type is equal; a string
  // type matches only named types, compared with EqualFolded.
  if (IS_INTRESOURCE_W(type)) return !e.type_name && e.type == reinterpret_cast<ULONG_PTR>(type);
  return e.type_name && EqualFolded(e.type_name, type);
}

// An integer name is compared with the entry's number directly. A string is accepted only in the
// "#digits" form, so entries are never matched by a text name. A bare "#" leaves n at 0.
bool NameMatches(const PxlResourceEntry& e, LPCWSTR name) {
  if (IS_INTRESOURCE_W(name)) return e.name == reinterpret_cast<ULONG_PTR>(name);
  // "#123" names the number 123.
  if (name[0] != u'#') return false;
  unsigned n = 0;
  for (const char16_t* p = name + 1; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    n = n * 10 + static_cast<unsigned>(*p - u'0');
    // Checking after each digit keeps n within unsigned range, since the largest value reached is
    // 65535*10+9. For example, "#70000" is rejected on its fifth digit.
    if (n > 0xFFFF) return false;
  }
  return e.name == n;
}

// Icons and cursors loaded, by handle: the resource's picture and, for an
// icon, the colour bitmap and mask it is drawn with.
struct Loaded {
  // The kind field stored in picture is what ReleasePicture checks, so a handle can only be
  // destroyed by the call of its own kind.
  Picture picture;
  HBITMAP colour = nullptr;
  HBITMAP mask = nullptr;
};
struct Pictures {
  std::mutex lock;
  std::map<ULONG_PTR, Loaded> live;
  // Handles start above this base and are never reused while the process runs: every AddPicture
  // takes a fresh key.
  ULONG_PTR next = 0x2000000;
};
// The state is allocated on the heap and never destroyed, so it stays usable for code that runs
// during static destruction.
Pictures& PictureState() {
  static Pictures* p = new Pictures;
  return *p;
}

void* AddPicture(Loaded loaded) {
  std::lock_guard guard(PictureState().lock);
  // The counter is bumped before use, so the first handle is 0x2000008. Handles step by 8 after
  // that.
  PictureState().next += 8;
  PictureState().live[PictureState().next] = loaded;
  return reinterpret_cast<void*>(PictureState().next);
}

// A packed DIB (header, colour table, bits) that lies whole within `size`
// bytes; null otherwise.
const BITMAPINFO* CheckedDib(const unsigned char* data, unsigned size) {
  // Sizes are summed in 64 bits so huge widths cannot wrap. A height of 0x80000000 is refused
  // because it has no positive counterpart. For example, a 3x2 24-bit DIB has stride (72+31)/32*4
  // = 12, so it needs 40+0+24 = 64 bytes.
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  const WORD bits = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) ||
      h.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
      (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))) {
    return nullptr;
  }
  // A palette of 8 bits or less holds biClrUsed entries when that is nonzero and under 2^bits,
  // otherwise the full 2^bits. An 8-bit DIB with biClrUsed 0 therefore has 1024 bytes of table.
  // BI_BITFIELDS adds three 4-byte masks.
  const unsigned long long table =
      bits <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << bits) ? h.biClrUsed : 1u << bits) * 4ull
                : h.biCompression == BI_BITFIELDS ? 12ull : 0ull;
  const unsigned long long stride = (static_cast<unsigned long long>(h.biWidth) * bits + 31) / 32 * 4;
  const unsigned long long rows = static_cast<unsigned long long>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  if (h.biSize + table + stride * rows > size) return nullptr;
  return reinterpret_cast<const BITMAPINFO*>(data);
}

// Repeats CheckedDib's table rule, so it must only be given a DIB that passed CheckedDib, or a
// copy of one.
const unsigned char* BitsOf(const BITMAPINFO* dib) {
  const BITMAPINFOHEADER& h = dib->bmiHeader;
  const unsigned table = h.biBitCount <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << h.biBitCount) ? h.biClrUsed
                                                                                                  : 1u << h.biBitCount) * 4
                         : h.biCompression == BI_BITFIELDS ? 12 : 0;
  return reinterpret_cast<const unsigned char*>(dib) + h.biSize + table;
}

const PxlResourceEntry* Found(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
  return reinterpret_cast<const PxlResourceEntry*>(FindResourceW(instance, name, type));
}

// An icon's bitmaps from its picture: a 32-bit picture is transparent where
// its alpha is below half (when it has any alpha at all), others opaque.
bool MakeIconBitmaps(const BITMAPINFO* dib, HBITMAP* colour, HBITMAP* mask) {
  const BITMAPINFOHEADER& h = dib->bmiHeader;
  const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Mask rows are padded to 16 bits. A 20-pixel width gives (20+15)/16*2 = 4 bytes per row. The
  // buffer starts at zero, so every pixel begins opaque.
  std::vector<BYTE> maskBits(static_cast<size_t>((width + 15) / 16 * 2) * static_cast<size_t>(height), 0);
  std::vector<BYTE> pixels;
  const BITMAPINFO* source = dib;
  std::vector<BYTE> copy;
  if (h.biBitCount == 32 && h.biCompression == BI_RGB) {
    const unsigned char* bits = BitsOf(dib);
    bool anyAlpha = false;
    // A 32-bit BI_RGB row is exactly width*4 bytes, so this reads only bytes CheckedDib already
    // bounded.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) anyAlpha = anyAlpha || bits[i * 4 + 3] != 0;
    if (anyAlpha) {
      // The copy covers only the header and bits, since a 32-bit BI_RGB DIB has no colour table.
      copy.assign(reinterpret_cast<const BYTE*>(dib), bits + static_cast<size_t>(width) * height * 4);
      BYTE* out = copy.data() + (bits - reinterpret_cast<const unsigned char*>(dib));
      const size_t maskStride = static_cast<size_t>((width + 15) / 16 * 2);
      for (int row = 0; row < height; ++row) {
        // A bottom-up DIB stores its last row first, while the mask is top-down. With height 4,
        // stored row 0 therefore becomes mask row 3.
        const int y = h.biHeight > 0 ? height - 1 - row : row;
        for (int x = 0; x < width; ++x) {
          BYTE* p = out + (static_cast<size_t>(row) * width + x) * 4;
          if (p[3] >= 128) continue;
          p[0] = p[1] = p[2] = 0;
          // A set mask bit marks a transparent pixel. For x=9 this is byte 1, bit 0x40. The colour
          // is blacked out there beforehand.
          maskBits[static_cast<size_t>(y) * maskStride + x / 8] |= BYTE(0x80 >> (x % 8));
        }
      }
      source = reinterpret_cast<const BITMAPINFO*>(copy.data());
    }
  }
  *colour = CreateDIBitmap(nullptr, &source->bmiHeader, CBM_INIT, BitsOf(source), source, DIB_RGB_COLORS);
  *mask = CreateBitmap(width, height, 1, 1, maskBits.data());
  // On failure, whichever bitmap was made is deleted. LoadPicture then drops the result.
  if (*colour && *mask) return true;
  if (*colour) DeleteObject(*colour);
  if (*mask) DeleteObject(*mask);
  return false;
}

// Kind 3 is used for icons and kind 1 for cursors. A cursor is kept even when its data is not a
// valid DIB; its size is then 0x0. An icon needs both bitmaps.
void* LoadPicture(HINSTANCE instance, LPCWSTR name, LPCWSTR type, unsigned kind) {
  const PxlResourceEntry* e = Found(instance, name, type);
  if (!e) return nullptr;
  const BITMAPINFO* dib = CheckedDib(e->data, e->size);
  LONG width = 0, height = 0;
  if (dib) {
    width = dib->bmiHeader.biWidth;
    height = dib->bmiHeader.biHeight;
  }
  Loaded loaded;
  loaded.picture = Picture{static_cast<int>(width), static_cast<int>(height < 0 ? -height : height), kind, e->data, e->size};
  if (kind == 3) {
    if (!dib || !MakeIconBitmaps(dib, &loaded.colour, &loaded.mask)) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
  }
  return AddPicture(loaded);
}

// The entry is copied out and erased under the lock, and its bitmaps are deleted after the lock is
// released.
bool ReleasePicture(void* handle, unsigned kind) {
  Loaded loaded;
  {
    std::lock_guard guard(PictureState().lock);
    auto it = PictureState().live.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == PictureState().live.end() || it->second.picture.kind != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    loaded = it->second;
    PictureState().live.erase(it);
  }
  if (loaded.colour) DeleteObject(loaded.colour);
  if (loaded.mask) DeleteObject(loaded.mask);
  return true;
}

// A copy of a bitmap, for icons made from bitmaps given or handed out.
HBITMAP CopyOf(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return nullptr;
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  // The bitmap is selected before CreateCompatibleBitmap so that the copy takes its format rather
  // than the memory DC's default.
  HGDIOBJ oldFrom = SelectObject(from, bitmap);
  HBITMAP copy = CreateCompatibleBitmap(from, bm.bmWidth, bm.bmHeight);
  HGDIOBJ oldTo = SelectObject(to, copy);
  if (oldFrom && oldTo) BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
  // The old objects are selected back before DeleteDC, so neither bitmap stays selected in a
  // deleted DC.
  SelectObject(to, oldTo);
  SelectObject(from, oldFrom);
  DeleteDC(to);
  DeleteDC(from);
  if (!oldFrom && copy) {
    // The bitmap is in another DC: it cannot be read here.
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

// With no module, the symbol is looked up among the program's global symbols. The directory is an
// array ended by an entry whose data is null.
const PxlResourceEntry* ResourceDirectory(HMODULE module) {
  if (!module) {
    // The program's own resources.
    return static_cast<const PxlResourceEntry*>(dlsym(RTLD_DEFAULT, kResourceDirectorySymbol));
  }
  auto directory = reinterpret_cast<const PxlResourceEntry*>(GetProcAddress(module, kResourceDirectorySymbol));
  return directory;
}

// out may be null, which lets the call just test whether a handle is live.
bool PictureOf(void* handle, Picture* out) {
  std::lock_guard guard(PictureState().lock);
  auto it = PictureState().live.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == PictureState().live.end()) return false;
  if (out) *out = it->second.picture;
  return true;
}

// Only handles with a colour bitmap pass, which excludes cursors from LoadPicture. The bitmaps
// returned are the table's own, not copies.
bool IconBitmaps(HICON icon, HBITMAP* colour, HBITMAP* mask, int* width, int* height) {
  std::lock_guard guard(PictureState().lock);
  auto it = PictureState().live.find(reinterpret_cast<ULONG_PTR>(icon));
  if (it == PictureState().live.end() || !it->second.colour) return false;
  *colour = it->second.colour;
  *mask = it->second.mask;
  *width = it->second.picture.width;
  *height = it->second.picture.height;
  return true;
}

std::size_t LivePictureCount() {
  std::lock_guard guard(PictureState().lock);
  return PictureState().live.size();
}

}  // namespace pxl::user

using namespace pxl::user;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const PxlResourceEntry* e = ResourceDirectory(module);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool type_seen = false;
  // The scan stops at the first entry with null data. It returns the first match, so with
  // duplicates the earlier entry wins.
  for (; e->data; ++e) {
    if (!TypeMatches(*e, type)) continue;
    type_seen = true;
    if (NameMatches(*e, name)) return reinterpret_cast<HRSRC>(const_cast<PxlResourceEntry*>(e));
  }
  // The error tells "no entry of this type" apart from "type present but no such name".
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Loading does nothing: the loaded handle is the entry itself, so FreeResource has nothing to
  // release.
  return resource;
}

LPVOID LockResource(HGLOBAL data) {
  if (!data) return nullptr;
  return const_cast<unsigned char*>(static_cast<const PxlResourceEntry*>(data)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const PxlResourceEntry*>(resource)->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int chars) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Each string id is looked up as its own RT_STRING entry. Ids above 0xFFFF are never found.
  HRSRC found = id <= 0xFFFF ? FindResourceW(instance, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_STRING) : nullptr;
  if (!found) {
    if (chars > 0) buffer[0] = 0;
    return 0;
  }
  const auto* e = reinterpret_cast<const PxlResourceEntry*>(found);
  const auto* text = reinterpret_cast<const WCHAR*>(e->data);
  // Size is in bytes: a 10-byte entry holds 5 characters.
  const int length = static_cast<int>(e->size / sizeof(WCHAR));
  // With chars 0, buffer is treated as storage for a pointer to the entry's text, and the full
  // length is returned.
  if (chars == 0) {
    // The read-only pointer form.
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return length;
  }
  if (chars < 0) return 0;
  // One slot is kept for the terminator. With a length of 5 and chars 3, two characters are
  // copied; with chars 1, only the terminator is written.
  const int n = std::min(length, chars - 1);
  std::memcpy(buffer, text, static_cast<std::size_t>(n) * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadPicture(instance, name, RT_ICON, 3));
}
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // The system's own cursors are shared: one handle each, never released.
  if (instance == nullptr && name == IDC_ARROW) return kArrowCursor;
  return static_cast<HCURSOR>(LoadPicture(instance, name, RT_CURSOR, 1));
}
// The bitmap is created directly and is not recorded in the picture table.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const PxlResourceEntry* e = Found(instance, name, RT_BITMAP);
  if (!e) return nullptr;
  const BITMAPINFO* dib = CheckedDib(e->data, e->size);
  if (!dib) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // A device bitmap of the screen's format.
  return CreateDIBitmap(nullptr, &dib->bmiHeader, CBM_INIT, BitsOf(dib), dib, DIB_RGB_COLORS);
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  HBITMAP colour = nullptr, mask = nullptr;
  int width = 0, height = 0;
  if (!info || !IconBitmaps(icon, &colour, &mask, &width, &height)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *info = ICONINFO{TRUE, static_cast<DWORD>(width / 2), static_cast<DWORD>(height / 2), CopyOf(mask), CopyOf(colour)};
  return info->hbmMask && info->hbmColor;
}

// The icon's size comes from the mask. Both bitmaps are copied, so the caller keeps ownership of
// the ones it passed in.
HICON CreateIconIndirect(const ICONINFO* info) {
  BITMAP bm{};
  if (!info || !info->hbmMask || !GetObjectW(info->hbmMask, sizeof bm, &bm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Loaded loaded;
  loaded.picture = Picture{bm.bmWidth, bm.bmHeight, 3, nullptr, 0};
  loaded.mask = CopyOf(info->hbmMask);
  if (info->hbmColor) {
    loaded.colour = CopyOf(info->hbmColor);
  } else if (loaded.mask) {
    // A monochrome icon: its colour is the mask's picture.
    loaded.colour = CopyOf(info->hbmMask);
  }
  if (!loaded.mask || !loaded.colour) {
    if (loaded.mask) DeleteObject(loaded.mask);
    if (loaded.colour) DeleteObject(loaded.colour);
    return nullptr;
  }
  return static_cast<HICON>(AddPicture(loaded));
}
BOOL DestroyIcon(HICON icon) { return ReleasePicture(icon, 3); }
// The shared arrow cursor is never in the table, so destroying it succeeds without doing anything.
BOOL DestroyCursor(HCURSOR cursor) { return cursor == kArrowCursor ? TRUE : ReleasePicture(cursor, 1); }
