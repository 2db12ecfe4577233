// The resource loader: finds a library's resource directory through its
// module handle and serves strings, templates, pictures and custom data.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "kernel/last_error.h"
#include "kernel/module.h"
#include "user/resources.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// A resource handle (HRSRC) and its loaded handle (HGLOBAL) are the entry's
// address: entries live as long as their library.
bool TypeMatches(const PxlResourceEntry& e, LPCWSTR type) {
  if (IS_INTRESOURCE_W(type)) return !e.type_name && e.type == reinterpret_cast<ULONG_PTR>(type);
  return e.type_name && EqualFolded(e.type_name, type);
}

bool NameMatches(const PxlResourceEntry& e, LPCWSTR name) {
  if (IS_INTRESOURCE_W(name)) return e.name == reinterpret_cast<ULONG_PTR>(name);
  // "#123" names the number 123.
  if (name[0] != u'#') return false;
  unsigned n = 0;
  for (const char16_t* p = name + 1; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    n = n * 10 + static_cast<unsigned>(*p - u'0');
    if (n > 0xFFFF) return false;
  }
  return e.name == n;
}

struct Pictures {
  std::mutex lock;
  std::map<ULONG_PTR, Picture> live;
  ULONG_PTR next = 0x2000000;
};
Pictures& PictureState() {
  static Pictures* p = new Pictures;
  return *p;
}

void* LoadPicture(HINSTANCE instance, LPCWSTR name, LPCWSTR type, unsigned kind) {
  HRSRC found = FindResourceW(instance, name, type);
  if (!found) return nullptr;
  const auto* e = reinterpret_cast<const PxlResourceEntry*>(found);
  LONG width = 0, height = 0;
  if (e->size >= 40) {
    std::memcpy(&width, e->data + 4, 4);
    std::memcpy(&height, e->data + 8, 4);
  }
  Picture p{static_cast<int>(width), static_cast<int>(height < 0 ? -height : height), kind, e->data, e->size};
  std::lock_guard guard(PictureState().lock);
  PictureState().next += 8;
  PictureState().live[PictureState().next] = p;
  return reinterpret_cast<void*>(PictureState().next);
}

bool ReleasePicture(void* handle, unsigned kind) {
  std::lock_guard guard(PictureState().lock);
  auto it = PictureState().live.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == PictureState().live.end() || it->second.kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  PictureState().live.erase(it);
  return true;
}

}  // namespace

const PxlResourceEntry* ResourceDirectory(HMODULE module) {
  if (!module) {
    // The program's own resources.
    return static_cast<const PxlResourceEntry*>(dlsym(RTLD_DEFAULT, kResourceDirectorySymbol));
  }
  auto directory = reinterpret_cast<const PxlResourceEntry*>(GetProcAddress(module, kResourceDirectorySymbol));
  return directory;
}

bool PictureOf(void* handle, Picture* out) {
  std::lock_guard guard(PictureState().lock);
  auto it = PictureState().live.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == PictureState().live.end()) return false;
  if (out) *out = it->second;
  return true;
}

bool ReleaseBitmap(HBITMAP bitmap) { return ReleasePicture(bitmap, 2); }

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
  for (; e->data; ++e) {
    if (!TypeMatches(*e, type)) continue;
    type_seen = true;
    if (NameMatches(*e, name)) return reinterpret_cast<HRSRC>(const_cast<PxlResourceEntry*>(e));
  }
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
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
  HRSRC found = id <= 0xFFFF ? FindResourceW(instance, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_STRING) : nullptr;
  if (!found) {
    if (chars > 0) buffer[0] = 0;
    return 0;
  }
  const auto* e = reinterpret_cast<const PxlResourceEntry*>(found);
  const auto* text = reinterpret_cast<const WCHAR*>(e->data);
  const int length = static_cast<int>(e->size / sizeof(WCHAR));
  if (chars == 0) {
    // The read-only pointer form.
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return length;
  }
  if (chars < 0) return 0;
  const int n = std::min(length, chars - 1);
  std::memcpy(buffer, text, static_cast<std::size_t>(n) * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadPicture(instance, name, RT_ICON, 3));
}
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HCURSOR>(LoadPicture(instance, name, RT_CURSOR, 1));
}
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadPicture(instance, name, RT_BITMAP, 2));
}
BOOL DestroyIcon(HICON icon) { return ReleasePicture(icon, 3); }
BOOL DestroyCursor(HCURSOR cursor) { return ReleasePicture(cursor, 1); }
