// The installed TrueType faces the watermark page offers: every face of a
// TrueType family whose face name is its full name (the family's regular
// face), each full name once.

#include <cstring>
#include <new>

#include "gdi/font_enum.h"
#include "pages/device_dialogs.h"

namespace {

// Shared by both enumeration passes. With a null list a pass only counts. `found` keeps counting
// past `capacity`, so a pass that meets more faces than were counted earlier still reports its
// full number.
struct FACEPASS {
  HDC dc;
  TRUETYPEFACELIST* list;  // null: the pass only counts
  DWORD found;
};

// Stops at the terminator or at `limit`, so a buffer filled to its end without a terminator
// measures `limit`.
size_t Length(const WCHAR* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

bool SameText(const WCHAR* a, const WCHAR* b, size_t limit) {
  const size_t n = Length(a, limit);
  return n == Length(b, limit) && std::memcmp(a, b, n * sizeof(WCHAR)) == 0;
}

// Copies at most `chars - 1` characters and zero-fills the rest, so `to` is always terminated;
// `chars` must be at least 1. Example: `chars` 32 with a 32-character name gives 31 characters and
// then a zero.
void CopyText(WCHAR* to, size_t chars, const WCHAR* from, size_t limit) {
  const size_t n = Length(from, limit < chars - 1 ? limit : chars - 1);
  std::memcpy(to, from, n * sizeof(WCHAR));
  std::memset(to + n, 0, (chars - n) * sizeof(WCHAR));
}

int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* pass = reinterpret_cast<FACEPASS*>(data);
  if (font == nullptr || pass == nullptr) return 0;
  // The pointer is read as the `ENUMLOGFONTW` that `EnumFontFamiliesW` hands its callback, which
  // carries the full name.
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  // A face that is not TrueType, or whose face name differs from its full name, is skipped;
  // returning 1 lets the enumeration go on.
  if ((type & TRUETYPE_FONTTYPE) == 0 || !SameText(font->lfFaceName, full->elfFullName, LF_FACESIZE)) return 1;
  TRUETYPEFACELIST* list = pass->list;
  if (list != nullptr && pass->found < list->capacity) {
    TRUETYPEFACE& face = list->faces[pass->found];
    CopyText(face.fullName, 64, full->elfFullName, LF_FULLFACESIZE);
    CopyText(face.faceName, 32, font->lfFaceName, LF_FACESIZE);
    face.font = *font;
    face.reserved = 0;
  }
  ++pass->found;
  return 1;
}

int CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* pass = reinterpret_cast<FACEPASS*>(data);
  if (font == nullptr || pass == nullptr) return 0;
  if ((type & TRUETYPE_FONTTYPE) == 0) return 1;
  // The family name is copied into a local terminated buffer before that family's faces are
  // enumerated with the same pass.
  WCHAR family[LF_FACESIZE] = {};
  CopyText(family, LF_FACESIZE, font->lfFaceName, LF_FACESIZE);
  EnumFontFamiliesW(pass->dc, family, CollectFace, data);
  return 1;
}

}  // namespace

void FreeTrueTypeFaces(TRUETYPEFACELIST* list) {
  if (list == nullptr) return;
  delete[] list->faces;
  list->faces = nullptr;
  list->count = 0;
  list->capacity = 0;
}

BOOL ListTrueTypeFaces(TRUETYPEFACELIST* list) {
  if (list == nullptr) return FALSE;
  // The old list is freed first, so any failure return leaves an empty list.
  FreeTrueTypeFaces(list);
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return FALSE;
  FACEPASS count{screen, nullptr, 0};
  EnumFontFamiliesW(screen, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&count));
  // No faces found leaves `faces` null and the list empty, and the call still returns TRUE.
  list->faces = count.found > 0 ? new (std::nothrow) TRUETYPEFACE[count.found]() : nullptr;
  if (count.found > 0 && list->faces == nullptr) {
    ReleaseDC(nullptr, screen);
    return FALSE;
  }
  list->capacity = count.found;
  FACEPASS fill{screen, list, 0};
  EnumFontFamiliesW(screen, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&fill));
  ReleaseDC(nullptr, screen);
  // The faces listed twice (once per script of a family) are kept once.
  const DWORD filled = fill.found < list->capacity ? fill.found : list->capacity;
  DWORD kept = 0;
  // Removes duplicates in place and keeps first occurrences in order. Since `kept` never exceeds
  // `i`, each copy moves an entry down over one already looked at.
  for (DWORD i = 0; i < filled; ++i) {
    bool earlier = false;
    for (DWORD k = 0; k < kept && !earlier; ++k)
      earlier = SameText(list->faces[k].fullName, list->faces[i].fullName, 64);
    if (!earlier) list->faces[kept++] = list->faces[i];
  }
  list->count = kept;
  // `capacity` shrinks to the kept count while the array keeps its allocated size;
  // `FreeTrueTypeFaces` frees it with `delete[]` either way.
  list->capacity = kept;
  return TRUE;
}
