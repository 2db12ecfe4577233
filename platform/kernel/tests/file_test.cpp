/*
 * Exercises the kernel file calls against real files in a ScopedStateDir: opening by wide or ANSI
 * name, reading, writing, seeking, deleting, and mapping read-only views. Each test first writes
 * its host files with plain streams, then reaches them only through the Win32-style calls. This
 * covers backslash separators, a FIFO, a device and a name given in a non-UTF-8 code page. Views
 * stay readable after their handles close, and LiveViewCount tracks them until they are unmapped.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "kernel/code_page.h"
#include "kernel/file.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "testing/state_dir.h"
#include "win/errors.h"

namespace {
// Each byte becomes one char16_t unit unchanged, with no UTF-8 decoding, so CreateFileW receives
// exactly the bytes given.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void WriteHostFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the caller opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}
}  // namespace

TEST(KernelFile, ReadsAndMapsAFileGivenWithBackslashes) {
  pxltest::ScopedStateDir dir;
  WriteHostFile(dir.path() + "/model.bin", "abcdef");
  // The separator before the file name is a backslash while the file was written with a slash, so
  // the open below succeeds only if both separators reach the same file.
  std::string windows = dir.path() + "\\model.bin";
  std::u16string name = Wide(windows);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starts at 7, so the check below proves the call wrote the high half instead of leaving it.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 6u);
  EXPECT_EQ(high, 0u);

  char buf[8] = {};
  DWORD got = 0;
  // Asks for 8 bytes of a 6-byte file; got reports the 6 actually read.
  ASSERT_TRUE(ReadFile(file, buf, 8, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "abcdef");

  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The view outlives both handles, as the reader of model files relies on.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(std::string(view, 6), "abcdef");
  EXPECT_TRUE(UnmapViewOfFile(view));
  // A second unmap of the same address fails, and the error names a bad address, not a bad handle.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // The file handle was already closed above, so closing it again fails.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(KernelFile, RefusesWhatItCannotOpenOrMap) {
  pxltest::ScopedStateDir dir;
  std::u16string missing = Wide(dir.path() + "/missing.bin");
  EXPECT_EQ(CreateFileW(missing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::u16string folder = Wide(dir.path());
  // The state directory exists but is a directory, and opening it as a file is refused.
  EXPECT_EQ(CreateFileW(folder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMappingW(nullptr, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
}

TEST(KernelFile, WritesCreatesAndDeletes) {
  pxltest::ScopedStateDir dir;
  std::u16string name = Wide(dir.path() + "/out.bin");
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(file, "hello", 5, &n, nullptr));
  EXPECT_EQ(n, 5u);
  // Moves back to offset 1 after the 5 bytes written, so the 4-byte read returns bytes 1 to 4.
  EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_BEGIN), 1u);
  char buf[4] = {};
  ASSERT_TRUE(ReadFile(file, buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "ello");
  EXPECT_TRUE(CloseHandle(file));
  // CREATE_NEW refuses a name that already exists, even after the handle that created it is
  // closed.
  EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(DeleteFileW(name.c_str()));
  EXPECT_FALSE(DeleteFileW(name.c_str()));
}

TEST(KernelFile, MapsAnEmptyFile) {
  pxltest::ScopedStateDir dir;
  WriteHostFile(dir.path() + "/empty.bin", "");
  std::u16string name = Wide(dir.path() + "/empty.bin");
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // Read after the mapping is made, so only the two views below change the count.
  const std::size_t before = pxl::LiveViewCount();
  void* a = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  void* b = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pxl::LiveViewCount(), before + 2);
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  EXPECT_EQ(pxl::LiveViewCount(), before);
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST(KernelFile, TellsWhatKindOfFileWasOpenedWithoutWaitingOnAPipe) {
  pxltest::ScopedStateDir dir;
  WriteHostFile(dir.path() + "/plain.bin", "x");
  const std::string fifo = dir.path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    DWORD type;
  };
  // A FIFO opened for reading with no writer would wait for one; here it
  // opens at once and says it is a pipe.
  const Case cases[] = {
      {dir.path() + "/plain.bin", FILE_TYPE_DISK}, {fifo, FILE_TYPE_PIPE}, {"/dev/null", FILE_TYPE_CHAR}};
  for (const Case& c : cases) {
    HANDLE file = CreateFileA(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetFileType(file), c.type) << c.path;
    EXPECT_TRUE(CloseHandle(file));
  }
  EXPECT_EQ(GetFileType(nullptr), FILE_TYPE_UNKNOWN);
}

TEST(KernelFile, TakesAnAnsiNameInTheAnsiCodePage) {
  pxltest::ScopedStateDir dir;
  pxl::ScopedAnsiCodePage page(1252);
  WriteHostFile(dir.path() + "/caf\xc3\xa9.bin", "abc");  // the host's name in UTF-8
  // The open succeeds only if CreateFileA converts its name through the code page set above,
  // instead of handing the bytes to the host unchanged.
  const std::string ansi = dir.path() + "/caf\xe9.bin";   // the same name in code page 1252
  HANDLE file = CreateFileA(ansi.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buf[4] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(file, buf, 3, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "abc");
  EXPECT_TRUE(CloseHandle(file));
  // An empty ANSI name is refused, just as an empty wide one is.
  EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}
