// The output buffer in front of the spooler, and a failed write anywhere in
// a job: every later write fails at once, nothing is written after the gap,
// the job ends reported as failed, and no temp file is left.
#include <sys/stat.h>

#include "job_output_fixture.h"
#include "driver/user_prompt.h"
#include "kernel/file.h"
#include "kernel/state_dir.h"

namespace rendertest {
namespace {

class OutputBuffer : public JobOutputTest {
 protected:
  // What the spooler took: in the job's file or collected for it.
  size_t Delivered() {
    struct stat st {};
    const size_t inFile = ::stat(pxl::spooler::JobWorkingPath(job_).c_str(), &st) == 0 ? st.st_size : 0;
    return inFile + pxl::spooler::JobBytesCollected(pdev_->hPrinter);
  }
};

TEST_F(OutputBuffer, SmallWritesWaitLargeOnesGoThrough) {
  struct Step {
    size_t bytes;
    size_t delivered;  // bytes the spooler has after the write
    DWORD buffered;
  };
  // 100 wait; 5000 more flush the 100, send 4096 straight on and keep 904;
  // 2000 and 596 fit behind them; 1000 no longer fit: the 3500 go and the
  // 1000 wait; 9000 flush those, go out as 4096 and 4096, and 808 wait.
  const Step steps[] = {{100, 0, 100},      {5000, 4196, 904},   {2000, 4196, 2904},
                        {596, 4196, 3500},  {1000, 7696, 1000},  {9000, 16888, 808}};
  std::string all;
  for (const Step& s : steps) {
    std::string bytes(s.bytes, static_cast<char>('0' + all.size() % 10));
    all += bytes;
    ASSERT_TRUE(WriteSpool(pdev_, bytes.data(), static_cast<DWORD>(bytes.size())));
    EXPECT_EQ(Delivered(), s.delivered) << s.bytes;
    EXPECT_EQ(pdev_->spool.cbUsed, s.buffered) << s.bytes;
  }
  EXPECT_EQ(Finish(), all);
}

TEST_F(OutputBuffer, AFailedOrShortWriteIsStickyForTheWholeJob) {
  for (bool shortWrite : {false, true}) {
    SCOPED_TRACE(shortWrite ? "short write" : "failed write");
    pxl::spooler::SetWriteLimit(50, shortWrite);
    EXPECT_TRUE(WriteSpool(pdev_, std::string(100, 'x').data(), 100));
    EXPECT_FALSE(FlushSpool(pdev_));
    EXPECT_TRUE(PdevWriteFailed(pdev_));
    pxl::spooler::ClearWriteLimit();
    // The spooler would take bytes again; the job still writes none.
    EXPECT_FALSE(WriteSpool(pdev_, "late", 4));
    EXPECT_EQ(WriteOutput(pdev_, "late", 4), -1);
    EXPECT_TRUE(FlushSpool(pdev_));
    EXPECT_FALSE(DrvStartPage(&so_));
    bool ok = true;
    std::string out = Finish(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.find("late"), std::string::npos);
    EXPECT_LE(out.size(), 50u);
    pdev_->dwFlags &= ~PDEVF_WRITEFAILED;  // a fresh job for the next round
    so_ = StartJob(pdev_);
  }
}

TEST_F(OutputBuffer, AWriteFailureAnywhereEndsTheJobFailedAndCleans) {
  const std::vector<int> pages = {1, 2, 3, 4};
  for (uint64_t limit : {uint64_t{0}, uint64_t{20}, uint64_t{4096}, uint64_t{6000}, uint64_t{76000}}) {
    for (bool reordered : {false, true}) {
      SCOPED_TRACE(std::to_string(limit) + (reordered ? " reordered" : " direct"));
      SetItem(pdev_, 265, reordered ? 15 : 0);
      pxl::spooler::SetWriteLimit(limit, false);
      ASSERT_TRUE(OpenReorderSpool(pdev_));
      bool failed = Write(kHeader) < 0;
      for (int k : pages) {
        if (!failed) {
          ASSERT_TRUE(RecordReorderPage(pdev_, FALSE));
        }
        LONG written = Write(PageBytes(k));
        if (failed) {
          EXPECT_EQ(written, -1) << "a write after the failure must fail at once";
        }
        failed = failed || written < 0;
      }
      bool ok = true;
      std::string out = Finish(&ok);
      EXPECT_FALSE(ok);
      EXPECT_LE(out.size(), limit);
      // What did get out is the start of the job as it should have been,
      // with nothing from after the gap.
      const std::string whole = Expected(reordered ? std::vector<int>{4, 3, 2, 1} : pages);
      EXPECT_EQ(whole.compare(0, out.size(), out), 0) << out.size() << " of " << whole.size();
      EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
      EXPECT_EQ(WriteOutput(pdev_, "x", 1), -1);
      pxl::spooler::ClearWriteLimit();
      pdev_->dwFlags &= ~PDEVF_WRITEFAILED;
      so_ = StartJob(pdev_);
    }
  }
}

TEST_F(OutputBuffer, AFailureBeforeAResetStaysWithTheNewPdev) {
  struct Case {
    const char* what;
    bool failBeforeReset;  // the old PDEV already failed
    bool failInFlush;      // the old PDEV's buffered bytes fail on the way out
  };
  for (const Case& c : {Case{"failed before", true, false}, Case{"fails in the flush", false, true},
                        Case{"no failure", false, false}}) {
    SCOPED_TRACE(c.what);
    Write(kHeader);
    if (c.failBeforeReset) {
      pxl::spooler::SetWriteLimit(5, false);
      FlushSpool(pdev_);
      pxl::spooler::ClearWriteLimit();
    }
    if (c.failInFlush) pxl::spooler::SetWriteLimit(5, false);
    PDEV* next = Enable();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(pdev_), reinterpret_cast<DHPDEV>(next)));
    pxl::spooler::ClearWriteLimit();
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    pdev_ = next;
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    const bool failed = c.failBeforeReset || c.failInFlush;
    EXPECT_EQ(PdevWriteFailed(pdev_), failed);
    EXPECT_EQ(pdev_->dwFlags & (PDEVF_DOCSTARTED | PDEVF_RESUMED), PDEVF_DOCSTARTED | PDEVF_RESUMED);
    EXPECT_EQ(std::u16string(PdevDocName(pdev_)), u"Test document");
    EXPECT_EQ(Write(PageBytes(1)), failed ? -1 : static_cast<LONG>(PageBytes(1).size()));
    bool ok = false;
    std::string out = Finish(&ok);
    EXPECT_EQ(ok, !failed);
    EXPECT_EQ(out, failed ? std::string() : kHeader + PageBytes(1));
    pdev_->dwFlags &= ~PDEVF_WRITEFAILED;
    so_ = StartJob(pdev_);
  }
}

TEST_F(OutputBuffer, AFullTempDiskAsksToRetryAndCancelFailsTheJob) {
  SetItem(pdev_, 265, 15);
  // Two refusals, then the disk takes the bytes: two questions, no loss.
  Prompts().answers = {IDOK, IDOK};
  RecordJob(2);
  // The message names the folder that is full, on a line of its own.
  const std::u16string name = pdev_->reorder.pFile->wszName;
  const std::u16string folder = name.substr(0, name.find_last_of(u"/\\"));
  EXPECT_EQ(pxl::HostPath(folder.c_str()), pxl::StateDir() + "/temp");
  pxlrend::FailTempWrites(0, 2);
  EXPECT_EQ(Finish(), Expected({2, 1}));
  ASSERT_EQ(Prompts().texts.size(), 2u);
  EXPECT_EQ(Prompts().texts[0],
            u"Failed to write printing operation file.\n" + folder +
                u"\nDisk drive may not have enough space. \n Press [OK] to retry.\n Press [Cancel] to abort.");
  EXPECT_EQ(Prompts().captions[0], u"Warning");

  // Cancel: the recorded job is dropped, and with it the rest of the job.
  so_ = StartJob(pdev_);
  RecordJob(1);
  pxlrend::FailTempWrites(0, 1);
  ASSERT_TRUE(RecordReorderPage(pdev_, FALSE));
  EXPECT_EQ(Write(PageBytes(3)), -1) << "a page larger than the write-behind buffer meets the disk";
  EXPECT_EQ(Prompts().texts.size(), 3u);
  EXPECT_TRUE(PdevWriteFailed(pdev_));
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
  EXPECT_EQ(Write(PageBytes(1)), -1);
  bool ok = true;
  EXPECT_EQ(Finish(&ok), "");
  EXPECT_FALSE(ok);
}

TEST_F(OutputBuffer, AFailedReadOfRecordedPagesFailsTheJob) {
  SetItem(pdev_, 265, 0);
  SetItem(pdev_, 334, 1);
  pdev_->dmJob.dm.dmCopies = 2;
  RecordJob(3);
  // The second read fails: page 1 came back, page 2 did not (the header
  // never went into the file: it waits in the buffer).
  pxlrend::FailTempReads(1, 1);
  bool ok = true;
  std::string out = Finish(&ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "") << "the bytes read before the failure are dropped with the buffer";
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
}

}  // namespace
}  // namespace rendertest
