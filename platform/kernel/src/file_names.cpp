/*
 * Implements directory search and renaming for Win32 callers. FindFirstFileW splits a pattern into
 * folder and name, reads the folder once and keeps the matching names in a FindObject registered
 * as a handle. Fill then hands out one name per call, adding attributes and size from stat.
 * Matching is a recursive wildcard check that ignores ASCII case.
 */
#include "kernel/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/file.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "win/errors.h"

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// A '*' tries every suffix of the name, a '?' consumes one character, and any other character must
// equal the next name character ignoring ASCII case. So "a?.txt" matches both "ab.txt" and
// "a.txt", because at ".txt" the '?' takes the empty branch.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern.empty()) return name.empty();
  const char16_t p = pattern.front();
  if (p == u'*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (p == u'?') {
    // Before a dot or at the end of the name it may also match nothing.
    if (name.empty() || name.front() == u'.') {
      if (Matches(pattern.substr(1), name)) return true;
      if (name.empty()) return false;
    }
    return Matches(pattern.substr(1), name.substr(1));
  }
  return !name.empty() && Lower(p) == Lower(name.front()) && Matches(pattern.substr(1), name.substr(1));
}

// names is a snapshot taken when the search started, and next indexes the name Fill returns next.
// lock guards next against concurrent FindNextFileW calls on one handle.
class FindObject : public pxl::KernelObject {
 public:
  std::vector<std::u16string> names;
  std::size_t next = 0;
  std::string folder;
  std::mutex lock;
};

// Returns false once every name is used. The struct is zeroed first and names are kept shorter
// than MAX_PATH, so cFileName stays NUL-terminated. If stat fails, the attributes and size stay
// zero.
bool Fill(FindObject& find, WIN32_FIND_DATAW* data) {
  std::lock_guard<std::mutex> hold(find.lock);
  if (find.next >= find.names.size()) return false;
  const std::u16string& name = find.names[find.next++];
  *data = {};
  name.copy(data->cFileName, name.size());
  struct stat st {};
  if (::stat((find.folder + "/" + pxl::Utf16ToUtf8(name)).c_str(), &st) == 0) {
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data->nFileSizeLow = static_cast<DWORD>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(st.st_size) >> 32);
  }
  return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string host = pxl::HostPath(pattern);
  const std::size_t slash = host.rfind('/');
  auto find = std::make_shared<FindObject>();
  find->folder = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
  const std::u16string wanted = pxl::Utf8ToUtf16(slash == std::string::npos ? host : host.substr(slash + 1));
  if (DIR* dir = ::opendir(find->folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::u16string name = pxl::Utf8ToUtf16(entry->d_name);
      // Dot entries and names too long for cFileName are skipped, and the rest keep readdir order.
      if (name == u"." || name == u".." || name.size() >= MAX_PATH) continue;
      if (Matches(wanted, name)) find->names.push_back(name);
    }
    ::closedir(dir);
  } else {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // With no match, the FindObject is dropped without being registered and ERROR_FILE_NOT_FOUND is
  // reported.
  if (!Fill(*find, data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return pxl::RegisterHandle(find);
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
  auto find = pxl::LookupHandleAs<FindObject>(handle);
  if (!find || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!Fill(*find, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The handle must be a search handle, so FindClose never closes handles of other kinds.
  if (!pxl::LookupHandleAs<FindObject>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(handle);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string source = pxl::HostPath(from);
  const std::string target = pxl::HostPath(to);
  struct stat st {};
  // rename replaces an existing target, so without MOVEFILE_REPLACE_EXISTING the target's
  // existence is checked first. Rename failures other than ENOENT are reported as access denied.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::stat(target.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
