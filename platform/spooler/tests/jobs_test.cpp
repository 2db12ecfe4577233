#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spooler_fixture.h"

namespace {

using spltest::kPrinter;
using spltest::SpoolerTest;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

DWORD StartDoc(HANDLE h, const char16_t* name, const char16_t* output = nullptr) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(name), const_cast<LPWSTR>(output), const_cast<LPWSTR>(u"RAW")};
  return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
}

BOOL Write(HANDLE h, const std::string& bytes, DWORD* written) {
  return WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), written);
}

TEST_F(SpoolerTest, AJobAppendsItsBytesToItsOutputFile) {
  pxl::spooler::SetJobOwnerName(u"alice");
  HANDLE h = Open(PRINTER_ACCESS_USE);
  DWORD job = StartDoc(h, u"Report.txt");
  ASSERT_NE(job, 0u) << GetLastError();
  ASSERT_TRUE(StartPagePrinter(h));
  DWORD written = 0;
  ASSERT_TRUE(Write(h, "\x1b%-12345X@PJL\r\n", &written));
  EXPECT_EQ(written, 15u);
  ASSERT_TRUE(Write(h, std::string("page one\0", 9), &written));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(EndPagePrinter(h));

  auto buf = spltest::TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) { return GetJobW(h, job, 1, out, size, needed); });
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  EXPECT_EQ(info->JobId, job);
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pUserName), u"alice");
  EXPECT_EQ(std::u16string(info->pDocument), u"Report.txt");
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(info->TotalPages, 2u);
  EXPECT_NE(info->Status & JOB_STATUS_SPOOLING, 0u);
  ASSERT_TRUE(EndDocPrinter(h));

  const std::string path = pxl::spooler::LastJobOutputPath();
  EXPECT_EQ(path, state_.path() + "/jobs/job-" + std::to_string(job) + ".prn");
  EXPECT_EQ(pxl::spooler::JobOutputPath(job), path);
  EXPECT_EQ(ReadFile(path), std::string("\x1b%-12345X@PJL\r\npage one\0", 24));

  // A second job gets its own file; the caller may name it.
  const std::string named = state_.path() + "/named.pxl";
  std::u16string named16(named.begin(), named.end());
  DWORD second = StartDoc(h, u"Second", named16.c_str());
  ASSERT_GT(second, job);
  ASSERT_TRUE(Write(h, "xyz", &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(pxl::spooler::LastJobOutputPath(), named);
  EXPECT_EQ(ReadFile(named), "xyz");
  ClosePrinter(h);
}

// Each job keeps the owner it was submitted with; a job without one reads
// as the spooler's word for none.
TEST_F(SpoolerTest, EachJobKeepsItsOwner) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  std::vector<DWORD> jobs;
  for (const char16_t* owner : {u"bob", u""}) {
    pxl::spooler::SetJobOwnerName(std::u16string(owner));
    jobs.push_back(StartDoc(h, u"Owned"));
    ASSERT_TRUE(EndDocPrinter(h));
  }
  pxl::spooler::SetJobOwnerName(std::nullopt);
  const std::u16string expected[] = {u"bob", pxl::spooler::kNoJobOwner};
  for (size_t i = 0; i < jobs.size(); ++i) {
    auto buf = spltest::TwoCall(
        [&](LPBYTE out, DWORD size, LPDWORD needed) { return GetJobW(h, jobs[i], 1, out, size, needed); });
    EXPECT_EQ(std::u16string(reinterpret_cast<const JOB_INFO_1W*>(buf.data())->pUserName), expected[i]);
  }
  ClosePrinter(h);
}

TEST_F(SpoolerTest, WritesCanBeMadeToFailOrStopShort) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  struct Case {
    const char* what;
    bool short_write;
    std::uint64_t limit;
    std::string data;
    BOOL result;
    DWORD written;
  };
  const Case cases[] = {
      {"within the limit", false, 10, "0123456789", TRUE, 10},
      {"past the limit fails", false, 4, "0123456789", FALSE, 0},
      {"past the limit writes short", true, 4, "0123456789", TRUE, 4},
      {"at a spent limit writes nothing", true, 0, "0123", TRUE, 0},
  };
  for (const Case& c : cases) {
    ASSERT_NE(StartDoc(h, u"doc"), 0u);
    pxl::spooler::SetWriteLimit(c.limit, c.short_write);
    DWORD written = 99;
    SetLastError(0);
    EXPECT_EQ(Write(h, c.data, &written), c.result) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
    if (!c.result) {
      EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT) << c.what;
    }
    pxl::spooler::ClearWriteLimit();
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(ReadFile(pxl::spooler::LastJobOutputPath()), c.data.substr(0, c.written)) << c.what;
  }
  // The general switch: the second write of a job fails.
  ASSERT_NE(StartDoc(h, u"doc"), 0u);
  pxl::FailCall(pxl::PlatformCall::kWritePrinter, ERROR_DISK_FULL, 1);
  DWORD written = 0;
  EXPECT_TRUE(Write(h, "ab", &written));
  EXPECT_FALSE(Write(h, "cd", &written));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(Write(h, "ef", &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadFile(pxl::spooler::LastJobOutputPath()), "abef");
  ClosePrinter(h);
}

// Small writes are collected and put into the job's file in blocks, each
// page's bytes at the latest when the page ends; a block of 64 KiB goes
// straight in. Nothing is lost or reordered, and a file system that takes
// no more bytes fails the page that wrote them.
TEST_F(SpoolerTest, SmallWritesReachTheFileInBlocksByThePagesEnd) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  const DWORD job = StartDoc(h, u"doc");
  ASSERT_NE(job, 0u) << GetLastError();
  const std::string working = pxl::spooler::JobWorkingPath(job);
  std::string all;
  DWORD written = 0;
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(StartPagePrinter(h));
    for (int i = 0; i < 100; ++i) {
      const std::string piece(4096, char('a' + (page * 100 + i) % 26));
      ASSERT_TRUE(Write(h, piece, &written));
      EXPECT_EQ(written, 4096u);
      all += piece;
      EXPECT_EQ(ReadFile(working).size() + pxl::spooler::JobBytesCollected(h), all.size());
    }
    EXPECT_GT(pxl::spooler::JobBytesCollected(h), 0u);
    ASSERT_TRUE(EndPagePrinter(h));
    EXPECT_EQ(pxl::spooler::JobBytesCollected(h), 0u);
    EXPECT_EQ(ReadFile(working), all) << "page " << page;
  }
  // Past a page's end the file takes blocks up to its next multiple of 64
  // KiB and whole blocks from there: a write of several blocks leaves only
  // what follows the last such multiple collected.
  ASSERT_TRUE(Write(h, "tail", &written));
  const std::string blocks(3 * 64 * 1024, 'z');
  ASSERT_TRUE(Write(h, blocks, &written));
  EXPECT_EQ(written, blocks.size());
  const std::string sent = all + "tail" + blocks;
  const std::string file = ReadFile(working);
  EXPECT_EQ(file.size() % (64 * 1024), 0u);
  EXPECT_GE(file.size(), sent.size() - 64 * 1024);
  EXPECT_EQ(file, sent.substr(0, file.size()));
  EXPECT_EQ(file.size() + pxl::spooler::JobBytesCollected(h), sent.size());
  ASSERT_TRUE(Write(h, "end", &written));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadFile(pxl::spooler::JobOutputPath(job)), sent + "end");

  ASSERT_NE(StartDoc(h, u"full", u"/dev/full"), 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  EXPECT_TRUE(Write(h, "page", &written));
  EXPECT_FALSE(EndPagePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(Write(h, "more", &written));
  EXPECT_FALSE(EndDocPrinter(h));
  ClosePrinter(h);
}

// A job's output appears at its name only when the job ends well: until
// then, and for good when it is aborted or its end fails, the name holds
// what it held before, and no file of the job is left behind.
TEST_F(SpoolerTest, AJobsOutputTakesItsNameOnlyWhenTheJobEndsWell) {
  enum class End { kWell, kAborted, kEndFails };
  struct Case {
    const char* what;
    bool named;
    End end;
  };
  const Case cases[] = {
      {"named, ended", true, End::kWell},        {"named, aborted", true, End::kAborted},
      {"named, end fails", true, End::kEndFails}, {"default, ended", false, End::kWell},
      {"default, aborted", false, End::kAborted}, {"default, end fails", false, End::kEndFails},
  };
  HANDLE h = Open(PRINTER_ACCESS_USE);
  const std::string named = state_.path() + "/out/named.pxl";
  ::mkdir((state_.path() + "/out").c_str(), 0700);
  auto files = [](const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(named, std::ios::binary | std::ios::trunc) << "the older job";
    const std::u16string named16(named.begin(), named.end());
    const std::string dir = c.named ? state_.path() + "/out" : state_.path() + "/jobs";
    const std::vector<std::string> before = files(dir);
    DWORD job = StartDoc(h, u"doc", c.named ? named16.c_str() : nullptr);
    ASSERT_NE(job, 0u) << GetLastError();
    const std::string output = pxl::spooler::JobOutputPath(job);
    ASSERT_EQ(output.substr(0, dir.size() + 1), dir + "/");
    DWORD written = 0;
    ASSERT_TRUE(Write(h, "the new job", &written));
    const std::string working = pxl::spooler::JobWorkingPath(job);
    EXPECT_NE(working, output);
    EXPECT_EQ(working.substr(0, dir.size() + 1), dir + "/") << "beside its output";
    struct stat st {};
    ASSERT_EQ(::stat(working.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(named), "the older job") << "nothing at the name while the job runs";
    switch (c.end) {
      case End::kWell:
        EXPECT_TRUE(EndDocPrinter(h));
        break;
      case End::kAborted:
        EXPECT_TRUE(AbortPrinter(h));
        break;
      case End::kEndFails:
        pxl::FailCall(pxl::PlatformCall::kEndDocPrinter, ERROR_DISK_FULL, 0);
        EXPECT_FALSE(EndDocPrinter(h));
        break;
    }
    const bool well = c.end == End::kWell;
    EXPECT_EQ(ReadFile(named), well && c.named ? "the new job" : "the older job");
    if (!c.named) {
      EXPECT_EQ(std::ifstream(output).good(), well);
      if (well) {
        EXPECT_EQ(ReadFile(output), "the new job");
      }
    }
    std::vector<std::string> after = files(dir);
    std::vector<std::string> expected = before;
    if (!c.named && well) {
      expected.push_back(output.substr(dir.size() + 1));
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(after, expected) << "no file of the job left but its output";
  }
  ClosePrinter(h);
}

// An output that is a device or a FIFO is written into, never replaced: a
// link to /dev/null stays the link (the device itself is not put at stake
// in a test), a FIFO's reader gets the job's bytes.
TEST_F(SpoolerTest, AnOutputThatIsNotAFileIsWrittenIntoNotReplaced) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  const std::string fifo = state_.path() + "/job.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = state_.path() + "/null-link";
  ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
  for (const std::string& output : {link, fifo}) {
    SCOPED_TRACE(output);
    const bool isFifo = output == fifo;
    // A FIFO's open waits for its reader: the reader opens it first.
    int reader = isFifo ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const std::u16string output16(output.begin(), output.end());
    DWORD job = StartDoc(h, u"doc", output16.c_str());
    ASSERT_NE(job, 0u) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(Write(h, "the job", &written));
    EXPECT_TRUE(EndDocPrinter(h));
    struct stat st {};
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "the device or FIFO is still there";
    if (isFifo) {
      char got[16] = {};
      EXPECT_EQ(::read(reader, got, sizeof got), 7);
      EXPECT_EQ(std::string(got), "the job");
      ::close(reader);
    }
  }
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, DocumentCallsOutOfOrderAreRefused) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  DWORD written = 0;
  EXPECT_FALSE(Write(h, "x", &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_FALSE(StartPagePrinter(h));
  DWORD job = StartDoc(h, u"one");
  ASSERT_NE(job, 0u);
  EXPECT_EQ(StartDoc(h, u"two"), 0u) << "one document at a time per handle";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  ASSERT_TRUE(Write(h, "partial", &written));
  const std::string path = pxl::spooler::JobOutputPath(job);
  ASSERT_TRUE(AbortPrinter(h));
  EXPECT_FALSE(std::ifstream(path).good()) << "an aborted job leaves no spool file";
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetJobW(h, 9999, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Closing the handle ends a document under way; its bytes are kept.
  ASSERT_NE(StartDoc(h, u"left open"), 0u);
  ASSERT_TRUE(Write(h, "kept", &written));
  ASSERT_TRUE(ClosePrinter(h));
  EXPECT_EQ(ReadFile(pxl::spooler::LastJobOutputPath()), "kept");
}

// A program may close its printer from an exit handler (or a static
// object's destructor) with a job still under way, the handler registered
// before the process's first job: the spooler's own process-wide state must
// outlast it. The case runs in a fresh process (the threadsafe style runs
// the test binary again for it), so that nothing of the other tests has
// made that state before the handler.
TEST_F(SpoolerTest, APrinterClosedAtExitWithItsJobUnderWayEndsTheJob) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static HANDLE printer = nullptr;
        static std::string state;
        state = state_.path();
        printer = Open(PRINTER_ACCESS_USE);
        std::atexit([] {
          const bool closed = ClosePrinter(printer) != FALSE;
          std::filesystem::remove_all(state);
          if (!closed) std::_Exit(2);
        });
        DWORD written = 0;
        if (StartDoc(printer, u"open at exit") == 0 || !Write(printer, "kept", &written)) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
