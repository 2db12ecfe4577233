// Reordered jobs give the same page bytes as forward ones, in the order the
// settings ask for, and leave no temp file behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job_output_fixture.h"
#include "page/temp_spool_faults.h"
#include "kernel/file.h"
#include "kernel/state_dir.h"
#include "setting_helpers.h"

namespace rendertest {
namespace {

// Fixture for reorder tests; the only thing it adds to JobOutputTest is ReadFile, which reads a
// temp file straight from disk rather than through the spool calls.
class PageReorder : public JobOutputTest {
 protected:
  // Reads the whole file as raw bytes in binary mode; if the path cannot be opened the stream
  // yields nothing and the result is an empty string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PageReorder, PagesComeOutInTheOrderTheSettingsAsk) {
  // One job per case: five items plus copies and duplex, the pages recorded, and the page numbers
  // expected out of Finish, in order and with repeats.
  struct Case {
    const char* what;
    WORD bin, collate, layout, separator, printerSorts;
    SHORT copies, duplex;
    int pages;
    // One flag per page telling whether that page is a back side; empty in simplex cases.
    std::vector<bool> backs;
    std::vector<int> order;
    int separatorPage = 0;  // the page recorded as the separator sheet
  };
  // Duplex sheets pair a front with the back after it. For "three sides" {0,1,0}, sheet one is
  // pages 1 and 2 and sheet two is page 3, so reversed sheets give {3,1,2}. For "leading back"
  // {1,0,1}, page 1 is a sheet alone, so reversal gives {2,3,1}. A recorded separator sheet goes
  // out once per job: with two collated copies and separator page 1, the result is {1,2,3,2,3}.
  const Case cases[] = {
      {"forward", 0, 0, 0, 0, 0, 1, 1, 3, {}, {1, 2, 3}},
      {"face-up bin 15", 15, 0, 0, 0, 0, 1, 1, 3, {}, {3, 2, 1}},
      {"face-up bin 2", 2, 0, 0, 0, 0, 1, 1, 3, {}, {3, 2, 1}},
      {"face-up bin 12", 12, 0, 0, 0, 0, 1, 1, 3, {}, {3, 2, 1}},
      {"reverse duplex, four sides", 15, 0, 0, 0, 0, 1, 2, 4, {0, 1, 0, 1}, {3, 4, 1, 2}},
      {"reverse duplex, three sides", 15, 0, 0, 0, 0, 1, 2, 3, {0, 1, 0}, {3, 1, 2}},
      {"reverse duplex, leading back", 15, 0, 0, 0, 0, 1, 2, 3, {1, 0, 1}, {2, 3, 1}},
      {"collated copies", 0, 1, 0, 0, 0, 2, 1, 3, {}, {1, 2, 3, 1, 2, 3}},
      {"collated and reversed", 15, 1, 0, 0, 0, 2, 1, 2, {}, {2, 1, 2, 1}},
      {"separator before, reversed: recorded last, out last", 15, 0, 0, 1, 0, 1, 1, 3, {}, {2, 1, 3}, 3},
      {"separator before, forward copies: once, first", 0, 1, 0, 1, 0, 2, 1, 3, {}, {1, 2, 3, 2, 3}, 1},
      {"separator after, forward copies: once, last", 0, 1, 0, 2, 0, 2, 1, 3, {}, {1, 2, 1, 2, 3}, 3},
      {"separator after, reversed: recorded first, out first", 15, 0, 0, 2, 0, 1, 1, 3, {}, {1, 3, 2}, 1},
      {"separator after, reversed duplex, leading back after it", 15, 0, 0, 2, 0, 1, 2, 4, {0, 1, 0, 1}, {1, 3, 4, 2}, 1},
      // The setting without a recorded separator sheet: every page is a
      // page, once per copy.
      {"separator before, none recorded, reversed", 15, 0, 0, 1, 0, 1, 1, 3, {}, {3, 2, 1}},
      {"separator before, none recorded, collated", 0, 1, 0, 1, 0, 2, 1, 3, {}, {1, 2, 3, 1, 2, 3}},
      {"separator after, none recorded, collated", 0, 1, 0, 2, 0, 2, 1, 3, {}, {1, 2, 3, 1, 2, 3}},
      {"separator after, none recorded, collated and reversed", 15, 1, 0, 2, 0, 2, 1, 2, {}, {2, 1, 2, 1}},
      {"separator before, none recorded, one page reversed", 15, 0, 0, 1, 0, 1, 1, 1, {}, {1}},
      {"separator recorded where the setting does not put it", 0, 1, 0, 1, 0, 2, 1, 3, {}, {1, 2, 3, 1, 2, 3}, 3},
      {"repeat layout records but keeps the order", 0, 0, 2, 0, 0, 1, 1, 2, {}, {1, 2}},
      {"printer sorts itself", 15, 1, 0, 0, 1, 2, 1, 3, {}, {1, 2, 3}},
  };
  // Each case reuses the fixture's PDEV, so every item the cases vary is set again each time
  // rather than left from the previous case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The item numbers follow the Case fields in order: 265 bin, 334 collate, 341 layout, 414
    // separator, 771 printer sorts.
    SetItem(pdev_, 265, c.bin);
    SetItem(pdev_, 334, c.collate);
    SetItem(pdev_, 341, c.layout);
    SetItem(pdev_, 414, c.separator);
    SetItem(pdev_, 771, c.printerSorts);
    pdev_->dmJob.dm.dmCopies = c.copies;
    pdev_->dmJob.dm.dmDuplex = c.duplex;
    RecordJob(c.pages, c.backs, c.separatorPage);
    // A job is taken as recorded exactly when the PDEV holds a reorder temp file after its pages
    // are written.
    const bool recorded = pdev_->reorder.pFile != nullptr;
    // Bins 15, 2 and 12 are the face-up values among the cases; each of them reverses a simplex
    // job.
    const bool faceUp = c.bin == 15 || c.bin == 2 || c.bin == 12;
    // Recording happens when the printer does not sort and the job is face-up or collated, or
    // whenever layout is 2. So "printer sorts itself" (bin 15, collate 1, item 771 set) is not
    // recorded and comes out forward.
    EXPECT_EQ(recorded, (!c.printerSorts && (faceUp || c.collate)) || c.layout == 2);
    // While the job is being recorded there is exactly one temp file; a forward job leaves none.
    EXPECT_EQ(pxl::TempFolderFileCount(), recorded ? 1u : 0u);
    EXPECT_EQ(Finish(), Expected(c.order));
    // Finish must remove the recording's temp file.
    EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
    // The finished job is over, so the next case needs a new job on the same PDEV.
    so_ = StartJob(pdev_);
  }
}

// Bin 15 reverses the job. Here the pages go through the driver's own DrvStartPage and DrvSendPage
// instead of RecordJob, so header bytes and sheet bytes land around the page bytes.
TEST_F(PageReorder, TheDriversOwnPageCallsRecordAndReplay) {
  SetItem(pdev_, 265, 15);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(DrvStartPage(&so_));
    EXPECT_TRUE(DrvStartPage(&so_)) << "a second start of an open page does nothing";
    Write(PageBytes(k));
    ASSERT_TRUE(DrvSendPage(&so_));
  }
  // The job's own header and sheets now surround the pages' bytes: the
  // pages come out last first, each once.
  bool ok = false;
  // Finish reports through ok whether the job was reported printed.
  std::string job = Finish(&ok);
  EXPECT_TRUE(ok);
  // The search for each page begins after the end of the one before it, which checks the order 3,
  // 2, 1.
  size_t at = 0;
  for (int k : {3, 2, 1}) {
    size_t found = job.find(PageBytes(k), at);
    ASSERT_NE(found, std::string::npos) << "page " << k;
    // A second search, starting one byte past the match, proves the page was replayed only once.
    EXPECT_EQ(job.find(PageBytes(k), found + 1), std::string::npos) << "page " << k << " once";
    at = found + PageBytes(k).size();
  }
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

// The driver's own page calls with separator sheets on, in reversed and
// collated jobs: until a separator sheet is recorded, every page of every
// copy comes out once, in the order asked, and the job is reported printed.
TEST_F(PageReorder, SeparatorSettingsNeverDropOrRepeatARealPage) {
  // Separator item value, bin, collate and copies for each job of three pages; order lists the
  // page numbers found in the output.
  struct Case {
    const char* what;
    WORD separator, bin, collate;
    SHORT copies;
    std::vector<int> order;
  };
  // No separator sheet is recorded here, so every copy holds all three pages: three collated
  // reversed copies give three runs of 3, 2, 1.
  const Case cases[] = {
      {"before, reversed", 1, 15, 0, 1, {3, 2, 1}},
      {"after, reversed", 2, 15, 0, 1, {3, 2, 1}},
      {"before, collated", 1, 0, 1, 2, {1, 2, 3, 1, 2, 3}},
      {"after, collated", 2, 0, 1, 2, {1, 2, 3, 1, 2, 3}},
      {"before, collated and reversed", 1, 15, 1, 2, {3, 2, 1, 3, 2, 1}},
      {"after, collated and reversed", 2, 15, 1, 3, {3, 2, 1, 3, 2, 1, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetItem(pdev_, 414, c.separator);
    SetItem(pdev_, 265, c.bin);
    SetItem(pdev_, 334, c.collate);
    pdev_->dmJob.dm.dmCopies = c.copies;
    for (int k = 1; k <= 3; ++k) {
      ASSERT_TRUE(DrvStartPage(&so_));
      Write(PageBytes(k));
      ASSERT_TRUE(DrvSendPage(&so_));
    }
    bool ok = false;
    const std::string job = Finish(&ok);
    EXPECT_TRUE(ok);
    std::vector<int> order;
    // "[page " is six characters, so at + 6 points at the number, and stoi reads digits until the
    // first non-digit. Each next search starts one byte on, so every marker is counted once.
    for (size_t at = job.find("[page "); at != std::string::npos; at = job.find("[page ", at + 1)) {
      order.push_back(std::stoi(job.substr(at + 6)));
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
    so_ = StartJob(pdev_);
  }
}

// Bin 15 makes RecordJob open the reorder file; OpenPageStore then opens a second, separate temp
// file for the page store.
TEST_F(PageReorder, TempFilesAreUniqueOwnerOnlyAndInTheTempFolder) {
  SetItem(pdev_, 265, 15);
  RecordJob(1);
  TEMPSPOOL* first = pdev_->reorder.pFile;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(OpenPageStore(pdev_));
  TEMPSPOOL* second = pdev_->pageStore.pFile;
  ASSERT_NE(second, nullptr);
  const std::string folder = pxl::StateDir() + "/temp/";
  char owner[16];
  // The owner prefix is "~QZ" followed by this process id as eight hex digits; 3 + 8 characters +
  // NUL fit in 16.
  std::snprintf(owner, sizeof owner, "~QZ%08x", unsigned(::getpid()));
  for (TEMPSPOOL* file : {first, second}) {
    std::string path = pxl::HostPath(file->wszName);
    // rfind with start position 0 matches only at the beginning, so this tests that the path
    // begins with the folder and the owner prefix.
    EXPECT_EQ(path.rfind(folder + owner, 0), 0u) << path;
    // Name length: "~QZ" (3), then pid and number as 16 hex digits, then ".TMP" (4), in the format
    // the killed-job test uses.
    EXPECT_EQ(path.size(), folder.size() + 3 + 16 + 4) << path;
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the file fails the S_ISREG
    // check.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Only the owner may read and write: permission bits exactly 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
  EXPECT_NE(std::u16string(first->wszName), std::u16string(second->wszName));
  EXPECT_EQ(pxl::TempFolderFileCount(), 2u);
  // A document never ended: disabling the PDEV still removes both.
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
  pdev_ = nullptr;
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
  EndJob();
}

// The job's passwords are in its PJL header, which never reaches a temp
// file: while a reversed or collated job is recorded, its files hold pages
// only, and the header goes out once, first.
TEST_F(PageReorder, TheHeaderWithThePasswordsStaysOutOfTheTempFiles) {
  // Bin, collate and copies for a two-page job that is recorded; order is the page numbers
  // expected.
  struct Case {
    const char* what;
    WORD bin, collate;
    SHORT copies;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"reversed", 15, 0, 1, {2, 1}},
      {"collated", 0, 1, 2, {1, 2, 1, 2}},
      {"collated and reversed", 15, 1, 2, {2, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetItem(pdev_, 265, c.bin);
    SetItem(pdev_, 334, c.collate);
    pdev_->dmJob.dm.dmCopies = c.copies;
    SetItem(pdev_, 413, 2);  // secure print, with a pass code
    SetText(&pdev_->dmJob, pdev_->pPrinterData, 431, u"4711");
    SetItem(pdev_, 1051, 2);  // authentication with a password of its own
    SetText(&pdev_->dmJob, pdev_->pPrinterData, 1096, u"s3cret");
    for (int k = 1; k <= 2; ++k) {
      ASSERT_TRUE(DrvStartPage(&so_));
      Write(PageBytes(k));
      ASSERT_TRUE(DrvSendPage(&so_));
    }
    // The job must be recording for the checks on the temp file to mean anything.
    ASSERT_NE(pdev_->reorder.pFile, nullptr);
    // Writes reach the file only in whole blocks (see the temp-file test), so the file is flushed
    // before it is read from disk.
    ASSERT_TRUE(FlushTempSpool(pdev_->reorder.pFile));
    const std::string recorded = ReadFile(pxl::HostPath(pdev_->reorder.pFile->wszName));
    EXPECT_NE(recorded.find(PageBytes(2)), std::string::npos) << "the pages are recorded";
    EXPECT_EQ(recorded.find("4711"), std::string::npos);
    EXPECT_EQ(recorded.find("s3cret"), std::string::npos);
    // No PJL command of any kind reaches the file, the header included.
    EXPECT_EQ(recorded.find("@PJL"), std::string::npos);

    bool ok = false;
    const std::string job = Finish(&ok);
    EXPECT_TRUE(ok);
    // Both secrets must appear in the job output in these exact header forms.
    const std::string holdKey = "@PJL SET HOLDKEY=\"4711\"", password = "@JOAP=s3cret";
    const size_t holdKeyAt = job.find(holdKey), passwordAt = job.find(password);
    ASSERT_NE(holdKeyAt, std::string::npos);
    ASSERT_NE(passwordAt, std::string::npos);
    // Searching past the end of the first match for the bare secret shows the header was not
    // replayed with the pages.
    EXPECT_EQ(job.find("4711", holdKeyAt + holdKey.size()), std::string::npos) << "the header goes out once";
    EXPECT_EQ(job.find("s3cret", passwordAt + password.size()), std::string::npos);
    std::vector<int> order;
    for (size_t at = job.find("[page "); at != std::string::npos; at = job.find("[page ", at + 1)) {
      // Every page marker must come after the password, so the header comes before every page.
      EXPECT_GT(at, passwordAt) << "the header comes first";
      order.push_back(std::stoi(job.substr(at + 6)));
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
    so_ = StartJob(pdev_);
  }
}

// A job killed before its end leaves its temp files; the next job removes
// them when it starts, and nothing else: not a file of a job still running
// (in this process or another), not a file of another name.
TEST_F(PageReorder, TheNextJobRemovesTheTempFilesAKilledJobLeft) {
  // A child that exits at once and is reaped leaves a process id that belongs to no running
  // process; names built from it look like files of a killed job.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // Builds "~QZ", the pid as eight hex digits, a number as eight hex digits, then ".TMP": pid
  // 0x1234 and number 0x2a give "~QZ000012340000002a.TMP". The 24 characters with NUL fit in 32.
  auto name = [](unsigned pid, unsigned number) {
    char text[32];
    std::snprintf(text, sizeof text, "~QZ%08x%08x.TMP", pid, number);
    return std::string(text);
  };
  struct Case {
    std::string name;
    bool removed;
  };
  // Only the ended child's well-formed names are removed. Files of this process, of the
  // still-running parent, names too short, names with an extra suffix, and unrelated names must
  // all stay.
  const Case cases[] = {
      {name(unsigned(child), 0), true},
      {name(unsigned(child), 0x2a), true},
      {name(unsigned(::getpid()), 0xffff0000u), false},  // this process: still running
      {name(unsigned(::getppid()), 1), false},           // another process that runs
      {"~QZ1A2B.TMP", false},                          // not a name of this form
      {name(unsigned(child), 1) + ".keep", false},
      {"notes.TMP", false},
  };
  const std::string folder = pxl::StateDir() + "/temp/";
  ::mkdir(folder.c_str(), 0700);
  // Each temporary stream writes its text and closes at the end of the statement, so the files are
  // complete before the sweep.
  for (const Case& c : cases) std::ofstream(folder + c.name) << "left behind";
  // A directory that carries the ended child's well-formed name must survive the sweep.
  const std::string staleFolder = folder + name(unsigned(child), 2);
  ASSERT_EQ(::mkdir(staleFolder.c_str(), 0700), 0);

  // Bin 15 makes the first DrvStartPage open a recording, and the sweep is checked right after it.
  SetItem(pdev_, 265, 15);
  ASSERT_TRUE(DrvStartPage(&so_));
  for (const Case& c : cases) {
    struct stat st {};
    // A failed lstat means the file is gone, which must match the case's removed flag.
    EXPECT_EQ(::lstat((folder + c.name).c_str(), &st) != 0, c.removed) << c.name;
  }
  struct stat st {};
  EXPECT_EQ(::lstat(staleFolder.c_str(), &st), 0) << "only files are removed";
  ASSERT_TRUE(DrvSendPage(&so_));
  bool ok = false;
  Finish(&ok);
  EXPECT_TRUE(ok);
  // Files that are meant to survive, and the directory, are deleted by hand so the final count
  // covers only this job's files.
  for (const Case& c : cases) {
    if (!c.removed) ::unlink((folder + c.name).c_str());
  }
  ::rmdir(staleFolder.c_str());
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

// Bin 0 with collate and three copies is recorded under the rule of the first test, so one temp
// file exists before the abort.
TEST_F(PageReorder, AbortedDocumentLeavesNoTempFile) {
  SetItem(pdev_, 265, 0);
  SetItem(pdev_, 334, 1);
  pdev_->dmJob.dm.dmCopies = 3;
  RecordJob(2);
  EXPECT_EQ(pxl::TempFolderFileCount(), 1u);
  EXPECT_TRUE(DrvEndDoc(&so_, ED_ABORTDOC));
  // After the abort, EndJob's output is only the header written before the first page.
  EXPECT_EQ(EndJob(), kHeader) << "what came before the first page, and no recorded page";
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

// RecordJob(0) opens a reversed recording that has no pages yet; the page store is a second temp
// file.
TEST_F(PageReorder, StoredPagesReplayIntoTheRecordedJob) {
  SetItem(pdev_, 265, 15);
  RecordJob(0);
  ASSERT_TRUE(OpenPageStore(pdev_));
  // Two stored pages, replayed as sheets 2, 1, 2 into the reversed job.
  for (DWORD i : {0u, 1u}) {
    // Stored page i holds PageBytes(i + 1), so index 0 is page 1 and index 1 is page 2.
    ASSERT_EQ(xl_BeginStoredPage(pdev_, i), 0);
    Write(PageBytes(static_cast<int>(i) + 1));
    ASSERT_EQ(xl_EndStoredPage(pdev_), 0);
  }
  for (DWORD i : {1u, 0u, 1u}) {
    // Each RecordReorderPage starts a new recorded page, and the replay fills it with the stored
    // page's bytes, which records 2, 1, 2.
    ASSERT_EQ(xl_RecordReorderPage(pdev_, FALSE), 0);
    ASSERT_EQ(xl_ReplayStoredPage(pdev_, i), 0);
  }
  ASSERT_EQ(xl_ClosePageStore(pdev_), 0);
  // Closing the store leaves only the recording's file.
  EXPECT_EQ(pxl::TempFolderFileCount(), 1u);
  EXPECT_EQ(Finish(), Expected({2, 1, 2}));
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

// A temp file holds what was written where it was written, whatever the
// writes' sizes and order: pieces that meet, cross or end on the 64 KiB
// blocks the file is written in, whole blocks, a write elsewhere (past the
// end, leaving a gap of zeros, and back over bytes written before). Bytes
// that meet from the file's start reach it in whole blocks only.
TEST_F(PageReorder, TempFilesHoldWhatWasWrittenWhereverAndInWhatPieces) {
  // The block size in which a temp file's pending bytes go to disk.
  constexpr ULONGLONG kBlock = TEMPSPOOL_PENDING_BYTES;
  struct Piece {
    ULONGLONG offset;
    DWORD count;
  };
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
  };
  std::vector<Piece> small;
  // 700-byte pieces laid end to end, from offset 0 to at least 500 bytes past the third block, so
  // many pieces straddle a block edge.
  for (ULONGLONG at = 0; at < 3 * kBlock + 500; at += 700) small.push_back({at, 700});
  const std::vector<Case> cases = {
      {"small pieces across blocks", small},
      {"pieces that end on a block, cross one and hold several",
       {{0, 10}, {10, DWORD(kBlock - 10)}, {kBlock, 70000}, {kBlock + 70000, DWORD(3 * kBlock)}, {4 * kBlock + 70000, 5}}},
      {"whole blocks from a block's start", {{0, DWORD(2 * kBlock)}, {2 * kBlock, DWORD(kBlock)}, {3 * kBlock, 1}}},
      {"writes elsewhere",
       {{0, 100}, {5 * kBlock + 3, 100}, {200, 70000}, {150, 20}, {kBlock - 1, DWORD(kBlock + 2)}, {5 * kBlock + 50, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEMPSPOOL* spool = CreateTempSpool();
    ASSERT_NE(spool, nullptr);
    std::string want;
    bool contiguous = true;
    // A fixed seed keeps the bytes the same on every run. Each byte is a lowercase letter and so
    // never zero, which lets a zero gap be told apart from written data.
    unsigned seed = 1;
    for (const Piece& p : c.pieces) {
      std::string bytes(p.count, '\0');
      for (char& b : bytes) b = char('a' + (seed = seed * 1103515245 + 12345) % 26);
      // Stays true only while every piece starts exactly where the bytes so far end.
      contiguous = contiguous && p.offset == want.size();
      // want grows with zeros, matching what the file should hold in a gap before a later write.
      if (want.size() < p.offset + p.count) want.resize(p.offset + p.count, '\0');
      want.replace(p.offset, p.count, bytes);
      ASSERT_EQ(WriteTempSpool(spool, p.offset, bytes.data(), p.count), LONG(p.count));
    }
    const std::string path = pxl::HostPath(spool->wszName);
    // For contiguous writes that have not been read back, the file on disk holds whole blocks
    // only: a prefix of the data, short of the end by less than one block. Three whole blocks plus
    // one byte leave exactly three blocks on disk.
    if (contiguous) {
      const std::string early = ReadFile(path);
      EXPECT_EQ(early.size() % kBlock, 0u);
      EXPECT_EQ(early, want.substr(0, early.size()));
      EXPECT_GT(early.size() + kBlock, want.size());
    }
    // The read asks for 10 bytes more than were written and must return only the bytes that exist.
    std::string got(want.size() + 10, '\0');
    EXPECT_EQ(ReadTempSpool(spool, 0, got.data(), DWORD(got.size())), LONG(want.size()));
    got.resize(want.size());
    EXPECT_TRUE(got == want);
    // After the read-back, the file on disk holds every byte written, the gaps included.
    EXPECT_EQ(ReadFile(path), want);
    EXPECT_TRUE(DeleteTempSpool(spool));
  }
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

// Bin 15 reverses the job, so each new page goes in front of the expected string: after pages 0, 1
// and 2 it is "<2><1><0>".
TEST_F(PageReorder, PageTablesGrowPastTheirFirstCapacity) {
  SetItem(pdev_, 265, 15);
  ASSERT_TRUE(OpenReorderSpool(pdev_));
  std::string expected;
  for (int k = 0; k < 1100; ++k) {
    ASSERT_TRUE(RecordReorderPage(pdev_, FALSE));
    std::string page = "<" + std::to_string(k) + ">";
    Write(page);
    expected = page + expected;
  }
  // 1100 pages must have grown the page table past its first capacity, to at least 1101 entries.
  EXPECT_GE(pdev_->reorder.cCapacity, 1101u);
  EXPECT_EQ(Finish(), expected);
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// Two recorded pages are handed to the new PDEV by DrvResetPDEV; after that the old PDEV holds
// nothing.
TEST_F(PageReorder, AResetCarriesTheRecordedJobToTheNewPdev) {
  SetItem(pdev_, 265, 15);
  RecordJob(2);
  PDEV* next = Enable();
  ASSERT_NE(next, nullptr);
  SetItem(next, 265, 15);
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pdev_), reinterpret_cast<DHPDEV>(next)));
  EXPECT_EQ(pdev_->reorder.pFile, nullptr) << "the old PDEV keeps nothing of the recording";
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
  // The one file left is the recording that now belongs to the new PDEV.
  EXPECT_EQ(pxl::TempFolderFileCount(), 1u) << "disabling the old PDEV keeps the moved file";
  pdev_ = next;
  // Later page calls go through so_, so it must point at the new PDEV.
  so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  ASSERT_TRUE(RecordReorderPage(pdev_, FALSE));
  Write(PageBytes(3));
  // The third page recorded after the reset joins the two from before, and all three are reversed
  // together.
  EXPECT_EQ(Finish(), Expected({3, 2, 1}));
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

// With the temp path made to fail, the first page of a reversed job cannot open its recording. The
// page call fails, the PDEV is marked as failed to write, no file is made and nothing is output.
TEST_F(PageReorder, NoTempFolderMeansNoRecordingAndAFailedJob) {
  SetItem(pdev_, 265, 15);
  pxl::FailNextTempPath();
  EXPECT_FALSE(DrvStartPage(&so_));
  EXPECT_TRUE(PdevWriteFailed(pdev_));
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
  bool ok = true;
  EXPECT_EQ(Finish(&ok), "");
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace rendertest
