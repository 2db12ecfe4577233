// The font-list file: enumeration of the installed TrueType faces, the
// write through a temporary file and a rename, and the checked read.
#include "model/font_list.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "kernel/file.h"
#include "kernel/file_names.h"
#include "kernel/state_dir.h"
#include "kernel/utf.h"

namespace {

// Counts characters up to the first NUL but never past limit, so a name that fills its whole array
// without a NUL yields limit instead of a read beyond it.
std::size_t Length(const WCHAR* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// A short write counts as failure just like a failed call, so true means every byte reached the
// file.
bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// A name of its own beside the file, for this process and this write.
std::u16string TemporaryName(const std::u16string& name) {
  // Static and atomic, so two writes in one process, even on different threads, get different
  // names, while the pid keeps processes apart. For a name "x" in process 42 the first call gives
  // "x.42.0.new" and the next "x.42.1.new".
  static std::atomic<unsigned> counter{0};
  return name + u"." + pxl::Utf8ToUtf16(std::to_string(::getpid())) + u"." +
         pxl::Utf8ToUtf16(std::to_string(counter.fetch_add(1))) + u".new";
}

}  // namespace

// Builds the state directory path plus FONTLIST_FILE_NAME into a NUL-terminated array from new[].
// It returns nullptr when allocation fails, and the caller releases the result with
// FreeFontListFileName, whose delete[] matches.
LPWSTR MakeFontListFileName() {
  const std::u16string path = pxl::Utf8ToUtf16(pxl::StateDir()) + u"/" + FONTLIST_FILE_NAME;
  auto* name = new (std::nothrow) WCHAR[path.size() + 1];
  if (!name) return nullptr;
  path.copy(name, path.size());
  name[path.size()] = 0;
  return name;
}

void FreeFontListFileName(LPWSTR name) { delete[] name; }

// CREATE_ALWAYS truncates a leftover file of the same name, and share mode 0 keeps every other
// opener out until the handle is closed.
HANDLE CreateFontListFile(LPCWSTR name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

BOOL CloseFontListFile(HANDLE file) { return CloseHandle(file); }

// Releases the collected names and the duplicate set and zeroes the byte total; source and failed
// are left as they are, and a null list is ignored.
void FreeFontFamilyList(FONTFAMILYLIST* list) {
  if (!list) return;
  list->names.clear();
  list->names.shrink_to_fit();
  list->listed.clear();
  list->total = 0;
}

// Inner enumeration callback: returning 0 stops the enumeration and 1 moves on. Non-TrueType faces
// and faces with an empty full name are skipped, and each new full name is kept in arrival order.
int EnumFaceProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* list = reinterpret_cast<FONTFAMILYLIST*>(data);
  if (!font || !list) return 0;
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  // The LOGFONTW pointer is read as an ENUMLOGFONTW to reach elfFullName, so the enumerator must
  // pass that larger structure.
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  const std::size_t length = Length(full->elfFullName, LF_FULLFACESIZE);
  if (length == 0) return 1;
  try {
    std::u16string name(full->elfFullName, length);
    // A face comes once per script of its family: list it once.
    if (!list->listed.insert(name).second) return 1;
    list->names.push_back(std::move(name));
  } catch (const std::bad_alloc&) {
    // EnumFamilyProc and the callers check failed, so one allocation failure stops both
    // enumeration levels and discards the list.
    list->failed = true;
    return 0;
  }
  // Adds the bytes of the name plus its NUL, and only for a name not seen before: "Arial" adds (5
  // + 1) * 2 = 12.
  list->total += static_cast<DWORD>((length + 1) * sizeof(WCHAR));
  return 1;
}

// Outer callback, called once per family: it runs EnumFaceProc over that family's faces with the
// same list, then stops the family enumeration once a face call has failed.
int EnumFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* list = reinterpret_cast<FONTFAMILYLIST*>(data);
  if (!font || !list) return 0;
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  // A local copy with its last character forced to NUL, so the family name passed to the inner
  // enumeration is terminated even if lfFaceName fills its array.
  WCHAR family[LF_FACESIZE] = {};
  std::memcpy(family, font->lfFaceName, sizeof family);
  family[LF_FACESIZE - 1] = 0;
  list->source.enumerate(list->source.dc, family, EnumFaceProc, data);
  return list->failed ? 0 : 1;
}

// On success the output receives the unique TrueType full names in enumeration order. On any
// failure, including a missing enumerator, device context or output, it is left untouched and
// false is returned.
bool ListTrueTypeFullNames(const FONTLISTSOURCE& source, std::vector<std::u16string>* names) {
  if (!source.enumerate || !source.dc || !names) return false;
  FONTFAMILYLIST list{source, {}, {}, 0, false};
  source.enumerate(source.dc, nullptr, EnumFamilyProc, reinterpret_cast<LPARAM>(&list));
  const bool ok = !list.failed;
  if (ok) *names = std::move(list.names);
  FreeFontFamilyList(&list);
  return ok;
}

// Writes a temporary file as a 4-byte little-endian byte count followed by the name block, closes
// it, then renames it over the final name. On any failure the temporary file is deleted, so the
// final file is replaced only by a finished write.
BOOL WriteFontListFile(const FONTLISTSOURCE& source) {
  if (!source.enumerate || !source.dc) return FALSE;
  LPWSTR name = MakeFontListFileName();
  if (!name) return FALSE;
  const std::u16string final_name = name;
  FreeFontListFileName(name);
  const std::u16string temporary = TemporaryName(final_name);
  HANDLE file = CreateFontListFile(temporary.c_str());
  if (file == INVALID_HANDLE_VALUE) return FALSE;

  FONTFAMILYLIST list{source, {}, {}, 0, false};
  source.enumerate(source.dc, nullptr, EnumFamilyProc, reinterpret_cast<LPARAM>(&list));
  bool ok = true;
  // Past the cap, or after a failed enumeration, the file stays empty and
  // the renderer treats the list as absent.
  const unsigned long long block = static_cast<unsigned long long>(list.total) + sizeof(WCHAR);
  if (!list.failed && block <= FONTLIST_MAX_BYTES) {
    std::u16string names;
    try {
      names.reserve(static_cast<std::size_t>(block / sizeof(WCHAR)));
      for (const std::u16string& n : list.names) {
        names += n;
        names.push_back(0);
      }
      names.push_back(0);
    } catch (const std::bad_alloc&) {
      // A cleared string makes bytes 0, which differs from block, so nothing is written and the
      // temporary file is deleted.
      names.clear();
    }
    const DWORD bytes = static_cast<DWORD>(names.size() * sizeof(WCHAR));
    // Little-endian whatever the host order, matching how ReadFontListFile reassembles the count.
    BYTE length[4] = {static_cast<BYTE>(bytes), static_cast<BYTE>(bytes >> 8), static_cast<BYTE>(bytes >> 16),
                      static_cast<BYTE>(bytes >> 24)};
    // The assembled length must equal the counted total before anything is written; && stops at
    // the first failure, so the names are never written after a failed count.
    ok = bytes == block && WriteAll(file, length, 4) && WriteAll(file, names.data(), bytes);
  }
  FreeFontFamilyList(&list);
  // The handle is closed on every path before the rename, and a failed close fails the write.
  ok = CloseFontListFile(file) && ok;
  if (ok) ok = MoveFileExW(temporary.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileW(temporary.c_str());
  return ok ? TRUE : FALSE;
}

// Checks only the bounds and the ending: the size lies between one character and
// FONTLIST_MAX_BYTES, is even, and ends in the list's NUL preceded by a name's NUL. For example,
// "A\0\0" is 6 bytes with bytes 2 to 5 zero.
bool IsValidFontList(const BYTE* bytes, DWORD size) {
  if (!bytes || size < sizeof(WCHAR) || size > FONTLIST_MAX_BYTES || size % sizeof(WCHAR) != 0) return false;
  // The last character ends the list; before it, the last name's NUL.
  if (bytes[size - 1] != 0 || bytes[size - 2] != 0) return false;
  // A block of exactly one character is the empty list, which has no name NUL before its
  // terminator.
  return size == sizeof(WCHAR) || (bytes[size - 3] == 0 && bytes[size - 4] == 0);
}

// Returns a copy of the validated name block, without the 4-byte count, allocated with new[] for
// FreeFontListBlock, or nullptr. *size is zeroed first and set only when a copy is returned, and a
// null token returns before the file is opened.
BYTE* ReadFontListFile(const void* token, DWORD* size) {
  if (size) *size = 0;
  if (!token) return nullptr;
  LPWSTR name = MakeFontListFileName();
  if (!name) return nullptr;
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  FreeFontListFileName(name);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BYTE* copy = nullptr;
  // A nonzero high part means a file of 4 GiB or more, which the check below refuses.
  DWORD high = 0;
  const DWORD length = GetFileSize(file, &high);
  // An empty file has no mapping; anything shorter than the count is refused.
  if (high == 0 && length != INVALID_FILE_SIZE && length >= 4 && GetFileType(file) == FILE_TYPE_DISK) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const BYTE* view = mapping ? static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (view) {
      const DWORD count = static_cast<DWORD>(view[0]) | static_cast<DWORD>(view[1]) << 8 |
                          static_cast<DWORD>(view[2]) << 16 | static_cast<DWORD>(view[3]) << 24;
      // The count must describe exactly the rest of the file, so a 16-byte file needs a count of
      // 12. The cap is tested first, bounding count before the sum.
      if (count <= FONTLIST_MAX_BYTES && count + 4 == length && IsValidFontList(view + 4, count)) {
        // Copied out so the block outlives the view and the mapping, which are closed below.
        copy = new (std::nothrow) BYTE[count];
        if (copy) {
          std::memcpy(copy, view + 4, count);
          if (size) *size = count;
        }
      }
      UnmapViewOfFile(view);
    }
    if (mapping) CloseHandle(mapping);
  }
  CloseHandle(file);
  return copy;
}

void FreeFontListBlock(BYTE* block) { delete[] block; }
