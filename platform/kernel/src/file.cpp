/*
 * Implements Win32 file calls over POSIX descriptors. CreateFileW opens a path and registers a
 * FileObject holding the descriptor and the requested access, and the read, write, seek, size,
 * time and mapping calls reach it through FileOf. CreateFileMappingW duplicates that descriptor
 * into a MappingObject, so closing the file handle leaves the mapping usable. MapViewOfFile maps
 * it read-only and records each view in a process-wide table guarded by a mutex, and
 * UnmapViewOfFile reads the length to unmap from that table. Empty files share one static address
 * with a count instead of a real mapping.
 */
#include "kernel/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "win/errors.h"

namespace pxl {
namespace {

// Owns the descriptor, which is closed when the last reference to the object goes away. The access
// mask is the caller's GENERIC_* request, and ReadFile, WriteFile and CreateFileMappingW check it
// before touching the descriptor.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, DWORD access) : fd_(fd), access_(access) {}
  ~FileObject() override { ::close(fd_); }
  int fd() const { return fd_; }
  DWORD access() const { return access_; }

 private:
  int fd_;
  DWORD access_;
};

// A mapping keeps its own descriptor, so it outlives the file handle.
class MappingObject : public KernelObject {
 public:
  // The size is the file length when the mapping was created, and views always cover exactly this
  // many bytes, so later growth of the file is not seen.
  MappingObject(int fd, std::size_t size) : fd_(fd), size_(size) {}
  ~MappingObject() override { ::close(fd_); }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  int fd_;
  std::size_t size_;
};

struct ViewTable {
  std::mutex lock;
  // address -> mapped length; for the shared empty view, the number of views
  std::unordered_map<const void*, std::size_t> views;
};
// A function-local static, so the table is built on first use whatever order other statics are
// initialised in.
ViewTable& Views() {
  static ViewTable table;
  return table;
}

// An empty file cannot be mapped by mmap; its views share this address.
const char kEmptyView[1] = {0};

// Maps errno to the closest Win32 code, and anything unlisted becomes ERROR_INVALID_FUNCTION.
// EISDIR is reported as access denied.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// When the lookup gives null, ERROR_INVALID_HANDLE is set here, so callers only need to return
// their own failure value.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto file = LookupHandleAs<FileObject>(h);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}
}  // namespace

// Converts UTF-16 to UTF-8 under LoneSurrogate::kKeep and turns every backslash into a slash, so
// u"dir\\a.txt" becomes "dir/a.txt". Nothing else, such as a drive letter, is rewritten, and a
// null name gives an empty string.
std::string HostPath(LPCWSTR name) {
  if (name == nullptr) return {};
  std::string out = Utf16ToUtf8(name, LoneSurrogate::kKeep);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// Each real mapping's entry counts once, while the shared empty address counts the number stored
// with it. With two views of non-empty files and three of empty ones, the table holds three
// entries and the result is 5.
std::size_t LiveViewCount() {
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  std::size_t live = 0;
  for (const auto& [address, length] : t.views) live += address == kEmptyView ? length : 1;
  return live;
}
}  // namespace pxl

// Share mode, security, flags and template are accepted but ignored. Only GENERIC_READ and
// GENERIC_WRITE shape the open mode, and with neither set the file is opened read-only.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*template_file*/) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  int flags = O_CLOEXEC;
  flags |= (reads && writes) ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Creating or truncating needs write access, so CREATE_ALWAYS with GENERIC_READ alone fails
  // before anything on disk is touched.
  if ((flags & (O_CREAT | O_TRUNC)) && !writes) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = pxl::HostPath(name);
  // A FIFO opened for reading would wait here for a writer; the caller asks
  // GetFileType instead, and reads block as usual once it is open.
  const bool readOnly = !writes;
  // Files created here get mode 0600.
  int fd = ::open(path.c_str(), flags | (readOnly ? O_NONBLOCK : 0), 0600);
  if (fd < 0) {
    SetLastError(pxl::ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  // Directories are refused after opening. For read-only opens, the O_NONBLOCK used by the open is
  // cleared here so later reads block normally; if clearing it fails, the descriptor is closed and
  // the call fails.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (readOnly && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return pxl::RegisterHandle(std::make_shared<pxl::FileObject>(fd, access));
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE template_file) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  // The length -1 treats the source as NUL-terminated, so the first call measures the converted
  // length including the terminator, and the second fills a buffer of that size.
  int chars = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (chars <= 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string wide(static_cast<std::size_t>(chars), u'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), chars);
  return CreateFileW(wide.c_str(), access, share, security, disposition, flags, template_file);
}

// Classifies by the fstat mode. Directories and other kinds fall through to FILE_TYPE_UNKNOWN,
// which is also returned for a bad handle or a failed fstat.
DWORD GetFileType(HANDLE file) {
  auto f = pxl::FileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd(), &st) != 0) return FILE_TYPE_UNKNOWN;
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  return FILE_TYPE_UNKNOWN;
}

// Loops until to_read bytes are in or end of file is reached, retrying reads interrupted by
// signals. A short read at end of file still returns TRUE with the smaller count in *read, and on
// a read error *read holds the bytes already copied. The overlapped argument is ignored, so every
// read is synchronous at the current position.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED /*overlapped*/) {
  if (read) *read = 0;
  auto f = pxl::FileOf(file);
  if (!f) return FALSE;
  if ((f->access() & GENERIC_READ) == 0 || (buffer == nullptr && to_read > 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  while (done < to_read) {
    ssize_t n = ::read(f->fd(), static_cast<char*>(buffer) + done, to_read - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      if (read) *read = done;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written,
               LPOVERLAPPED /*overlapped*/) {
  if (written) *written = 0;
  auto f = pxl::FileOf(file);
  if (!f) return FALSE;
  if ((f->access() & GENERIC_WRITE) == 0 || (buffer == nullptr && to_write > 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  while (done < to_write) {
    ssize_t n = ::write(f->fd(), static_cast<const char*>(buffer) + done, to_write - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress counts as a failure, so the loop cannot spin. ENOSPC maps to
    // ERROR_DISK_FULL and everything else to ERROR_WRITE_FAULT.
    if (n <= 0) {
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

// Returns the low 32 bits of the size and stores the high 32 bits in *high when given.
// ERROR_SUCCESS is set so a caller can tell a real low word equal to INVALID_FILE_SIZE from a
// failure. For a 5 GiB file (0x140000000 bytes), *high is 1 and the result is 0x40000000.
DWORD GetFileSize(HANDLE file, LPDWORD high) {
  auto f = pxl::FileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd(), &st) != 0) {
    if (f) SetLastError(ERROR_INVALID_FUNCTION);
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<ULONGLONG>(st.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

namespace {
// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kEpochDifference = 116444736000000000ULL;
// Computes seconds times 10,000,000 plus nanoseconds divided by 100, adds the epoch difference and
// splits the sum into low and high words. The Unix epoch itself (0 s, 0 ns) gives exactly
// kEpochDifference. A null output is skipped.
void PutFileTime(FILETIME* out, const timespec& t) {
  if (out == nullptr) return;
  const ULONGLONG v = static_cast<ULONGLONG>(t.tv_sec) * 10000000ULL + static_cast<ULONGLONG>(t.tv_nsec) / 100 +
                      kEpochDifference;
  *out = FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}
}  // namespace

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  auto f = pxl::FileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd(), &st) != 0) {
    if (f) SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // The inode change time stands in for creation time, which stat does not provide.
  PutFileTime(creation, st.st_ctim);
  PutFileTime(last_access, st.st_atim);
  PutFileTime(last_write, st.st_mtim);
  return TRUE;
}

// When a high part is given, it and distance form one signed 64-bit offset; otherwise the 32-bit
// distance is sign-extended. Distance -1 with a high part of -1 gives offset -1, and distance 0
// with a high part of 1 gives 0x100000000. The new position's low 32 bits are returned, and its
// high bits go back into *distance_high.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
  auto f = pxl::FileOf(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  LONGLONG move = distance_high
                      ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distance_high)) << 32) |
                                              static_cast<DWORD>(distance))
                      : distance;
  // An unknown method becomes -1 and is reported like a failed seek.
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
               : method == FILE_END ? SEEK_END : -1;
  off_t pos = whence < 0 ? -1 : ::lseek(f->fd(), static_cast<off_t>(move), whence);
  if (pos < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<ULONGLONG>(pos) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

BOOL DeleteFileW(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (::unlink(pxl::HostPath(name).c_str()) != 0) {
    SetLastError(pxl::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Only the directory, normal and read-only attributes are reported, and read-only means the
// owner's write bit is clear.
DWORD GetFileAttributesW(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st {};
  if (::stat(pxl::HostPath(name).c_str(), &st) != 0) {
    SetLastError(pxl::ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

DWORD GetFileAttributesA(LPCSTR name) {
  // A name that AnsiToWide cannot convert fails as ERROR_INVALID_NAME.
  std::optional<std::u16string> wide = pxl::AnsiToWide(name);
  if (!wide) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide->c_str());
}

// Returns null, not INVALID_HANDLE_VALUE, on failure. The mapping records the file's size from
// fstat at this moment.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                          DWORD size_high, DWORD size_low, LPCWSTR name) {
  auto f = pxl::FileOf(file);
  if (!f) return nullptr;
  // Only what the system needs: an unnamed read-only mapping of the whole file.
  if (protect != PAGE_READONLY || name != nullptr || size_high != 0 || size_low != 0 ||
      (f->access() & GENERIC_READ) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(f->fd(), &st) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  // dup gives the mapping its own descriptor, which MappingObject closes in its destructor.
  int fd = ::dup(f->fd());
  if (fd < 0) {
    SetLastError(pxl::ErrorFromErrno(errno));
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return pxl::RegisterHandle(
      std::make_shared<pxl::MappingObject>(fd, static_cast<std::size_t>(st.st_size)));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     SIZE_T bytes) {
  auto m = pxl::LookupHandleAs<pxl::MappingObject>(mapping);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A bytes value of 0 means the whole mapping, and any other value must equal the full size. Only
  // offset 0 with FILE_MAP_READ is allowed.
  if (access != FILE_MAP_READ || offset_high != 0 || offset_low != 0 ||
      (bytes != 0 && bytes != m->size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const void* view = pxl::kEmptyView;
  // A zero-length mapping never reaches mmap, which rejects zero lengths, and the call returns
  // kEmptyView instead.
  if (m->size() > 0) {
    void* p = ::mmap(nullptr, m->size(), PROT_READ, MAP_PRIVATE, m->fd(), 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    view = p;
  }
  pxl::ViewTable& t = pxl::Views();
  std::lock_guard<std::mutex> guard(t.lock);
  // Each real mapping address is distinct, so emplace adds a fresh entry holding the length munmap
  // needs later.
  if (m->size() > 0) t.views.emplace(view, m->size());
  else ++t.views[view];  // empty views are counted under one shared address
  SetLastError(ERROR_SUCCESS);
  return const_cast<void*>(view);
}

// Any pointer that is not the start of a recorded view fails with ERROR_INVALID_ADDRESS. The
// shared empty address leaves the table only when its last view is released.
BOOL UnmapViewOfFile(LPCVOID view) {
  pxl::ViewTable& t = pxl::Views();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.views.find(view);
  if (it == t.views.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  if (view == pxl::kEmptyView) {
    if (--it->second == 0) t.views.erase(it);
    return TRUE;
  }
  ::munmap(const_cast<void*>(view), it->second);
  t.views.erase(it);
  return TRUE;
}
