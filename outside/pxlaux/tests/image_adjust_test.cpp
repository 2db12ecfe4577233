/*
 * Loads the adjustment library for each test, binds its six operations by ordinal, clears its call
 * log, and writes level data to a temporary file to open handles. Tests walk the batch order
 * SetMode, Analyze, Prepare, Apply, Close over one handle, then check the refusals, the data-file
 * rules, and the call log together with a requested failure.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/module.h"
#include "pxlaux/image_adjust.h"

namespace {

class PxlAux : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = LoadLibraryW(u"" PXL_BINARY_DIR "/lib/libpxlaux.so");
    ASSERT_NE(lib_, nullptr);
    open_ = Proc<PFN_IMGADJOPEN>(kImgAdjOpenOrdinal);
    mode_ = Proc<PFN_IMGADJSETMODE>(kImgAdjSetModeOrdinal);
    analyze_ = Proc<PFN_IMGADJANALYZE>(kImgAdjAnalyzeOrdinal);
    prepare_ = Proc<PFN_IMGADJPREPARE>(kImgAdjPrepareOrdinal);
    apply_ = Proc<PFN_IMGADJAPPLY>(kImgAdjApplyOrdinal);
    close_ = Proc<PFN_IMGADJCLOSE>(kImgAdjCloseOrdinal);
    // Reset empties the log and drops any failure asked for earlier, so each test starts from an
    // empty log.
    reinterpret_cast<PFN_PXLAUXRESET>(GetProcAddress(lib_, kPxlAuxReset))();
    // The process id in the name keeps test runs on one machine from sharing a file.
    path_ = ::testing::TempDir() + "levels-" + std::to_string(getpid()) + ".adj";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    FreeLibrary(lib_);
  }
  template <typename F>
  F Proc(WORD ordinal) {
    // MAKEINTRESOURCEA passes the ordinal in place of a name; EXPECT rather than ASSERT reports
    // which ordinal is missing and hands back null.
    auto f = reinterpret_cast<F>(GetProcAddress(lib_, MAKEINTRESOURCEA(ordinal)));
    EXPECT_NE(f, nullptr) << ordinal;
    return f;
  }
  HANDLE Open(const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before open_ reads it.
    std::ofstream(path_) << text;
    // Widening byte by byte only holds for ASCII paths.
    const std::u16string wide(path_.begin(), path_.end());
    return open_(wide.c_str());
  }

  HMODULE lib_ = nullptr;
  std::string path_;
  PFN_IMGADJOPEN open_ = nullptr;
  PFN_IMGADJSETMODE mode_ = nullptr;
  PFN_IMGADJANALYZE analyze_ = nullptr;
  PFN_IMGADJPREPARE prepare_ = nullptr;
  PFN_IMGADJAPPLY apply_ = nullptr;
  PFN_IMGADJCLOSE close_ = nullptr;
};

// Mode 1 stretches at full strength and mode 2 at half, both with no clipped shares; modes 3-6 are
// left out.
constexpr char kLevels[] = "# levels\npxlaux-levels 1\nmode 1 0 0 256\nmode 2 0 0 128\n";

// Gray pixels (blue, green, red all equal) of the given levels.
std::vector<BYTE> Grays(const std::vector<int>& levels) {
  std::vector<BYTE> px;
  for (int v : levels) px.insert(px.end(), 3, BYTE(v));
  return px;
}

TEST_F(PxlAux, StretchesTheBatchRangeOverEveryImageOfIt) {
  HANDLE h = Open(kLevels);
  ASSERT_NE(h, nullptr);
  // Two bands of one picture: together they span 50 to 150.
  const std::vector<BYTE> a = Grays({50, 100}), b = Grays({150, 100});
  for (int batch = 0; batch < 2; ++batch) {  // the handle serves batch after batch
    ASSERT_EQ(mode_(h, 1), 0);
    analyze_(h, a.data(), 2, 1);
    // One pixel wide and two rows is still two pixels; Analyze only uses width times rows.
    analyze_(h, b.data(), 1, 2);
    ASSERT_EQ(prepare_(h), 0);
    std::vector<BYTE> out(6);
    ASSERT_EQ(apply_(h, a.data(), out.data(), 2, 1), 0);
    // The batch levels are 50, 100, 150 and 100 with both shares 0, so low is 50 and high is 150;
    // (v-50)*255/100 maps 50 to 0, 100 to 127 (127.5 truncated) and 150 to 255.
    EXPECT_EQ(out, Grays({0, 127}));
    ASSERT_EQ(apply_(h, b.data(), out.data(), 2, 1), 0);
    EXPECT_EQ(out, Grays({255, 127}));
    // Close keeps the handle, so the next pass starts again at SetMode.
    close_(h);
  }
  // Half strength goes half way.
  ASSERT_EQ(mode_(h, 2), 0);
  analyze_(h, a.data(), 2, 1);
  analyze_(h, b.data(), 2, 1);
  ASSERT_EQ(prepare_(h), 0);
  std::vector<BYTE> out(6);
  ASSERT_EQ(apply_(h, a.data(), out.data(), 2, 1), 0);
  // At strength 128, 50 goes to 50+(0-50)*128/256 = 25, and 100 goes to 100+27*128/256 = 113.
  EXPECT_EQ(out, Grays({25, 113}));
  close_(h);
}

TEST_F(PxlAux, RefusesWhatItCannotAdjust) {
  HANDLE h = Open(kLevels);
  ASSERT_NE(h, nullptr);
  std::vector<BYTE> out(6);
  const std::vector<BYTE> flat = Grays({80, 80});
  EXPECT_NE(mode_(h, 3), 0);  // a mode the file does not give
  EXPECT_NE(mode_(nullptr, 1), 0);
  EXPECT_NE(apply_(h, flat.data(), out.data(), 2, 1), 0);  // never prepared
  ASSERT_EQ(mode_(h, 1), 0);
  // No pixels have been analysed, so Prepare answers 2.
  EXPECT_NE(prepare_(h), 0);  // nothing analysed
  analyze_(h, flat.data(), 2, 1);
  // Every pixel is 80, so low stops at 80 and high falls to 80; high <= low gives 3.
  EXPECT_NE(prepare_(h), 0);  // one level only: nothing to stretch
  close_(h);
}

TEST_F(PxlAux, OpensOnlyAWellFormedDataFile) {
  // Each text breaks one rule: empty, no header, wrong version, mode out of range, share over 499,
  // strength over 256, too few fields, an extra field, a repeated mode, an unknown key.
  const char* bad[] = {
      "",
      "mode 1 0 0 256\n",
      "pxlaux-levels 2\nmode 1 0 0 256\n",
      "pxlaux-levels 1\nmode 7 0 0 256\n",
      "pxlaux-levels 1\nmode 1 500 0 256\n",
      "pxlaux-levels 1\nmode 1 0 0 257\n",
      "pxlaux-levels 1\nmode 1 0 0\n",
      "pxlaux-levels 1\nmode 1 0 0 256 9\n",
      "pxlaux-levels 1\nmode 1 0 0 256\nmode 1 0 0 256\n",
      "pxlaux-levels 1\nlevels 1 0 0 256\n",
  };
  for (const char* text : bad) EXPECT_EQ(Open(text), nullptr) << text;
  EXPECT_EQ(open_(u"/nonexistent/levels.adj"), nullptr);
  EXPECT_EQ(open_(nullptr), nullptr);
  EXPECT_NE(Open(kLevels), nullptr);
}

TEST_F(PxlAux, RecordsCallsAndFailsOnRequest) {
  HANDLE h = Open(kLevels);
  ASSERT_NE(h, nullptr);
  // The second SetMode call from now fails, and the third succeeds again.
  reinterpret_cast<PFN_PXLAUXFAILCALL>(GetProcAddress(lib_, kPxlAuxFailCall))(kImgAdjSetModeOrdinal, 2);
  EXPECT_EQ(mode_(h, 1), 0);
  EXPECT_NE(mode_(h, 1), 0);
  EXPECT_EQ(mode_(h, 1), 0);
  const std::string calls = PxlAuxCallLog(reinterpret_cast<PFN_PXLAUXCALLS>(GetProcAddress(lib_, kPxlAuxCalls)));
  // A failed call is still logged, and the "open" from Open comes first because Reset ran before
  // it.
  EXPECT_EQ(calls, "open\nmode 1\nmode 1\nmode 1\n");
}

}  // namespace
