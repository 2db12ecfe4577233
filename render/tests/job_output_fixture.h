// A job driven through the byte router: a header, then pages with bytes of
// their own, so that what reaches the spooler can be compared with what the
// pages would be in any order.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "render_fixture.h"

namespace rendertest {

// Page k's bytes: a marker and filler of a length that differs per page;
// some pages pass the 1024-byte replay piece and the 64 KiB read block.
inline std::string PageBytes(int k) {
  static const size_t kLengths[] = {300, 5000, 70001, 1024, 17, 2049};
  std::string bytes = "[page " + std::to_string(k) + "]";
  bytes.resize(kLengths[(k - 1) % 6], static_cast<char>('a' + k % 26));
  return bytes;
}

inline const std::string kHeader = "<job header and session>";

class JobOutputTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    so_ = StartJob(pdev_);
  }
  void TearDown() override {
    if (pdev_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    RenderTest::TearDown();
  }

  LONG Write(const std::string& bytes) {
    return WriteOutput(pdev_, bytes.data(), static_cast<DWORD>(bytes.size()));
  }

  // Records a job of `pages` pages (backs: which are back sides; page
  // `separator`, when not 0, recorded as the separator sheet), as the page
  // code does: the header after the reorder file opens, then each page
  // recorded where it starts.
  void RecordJob(int pages, const std::vector<bool>& backs = {}, int separator = 0) {
    ASSERT_TRUE(OpenReorderSpool(pdev_));
    Write(kHeader);
    for (int k = 1; k <= pages; ++k) {
      bool back = k - 1 < static_cast<int>(backs.size()) && backs[k - 1];
      ASSERT_TRUE(k == separator ? RecordSeparatorPage(pdev_) : RecordReorderPage(pdev_, back));
      Write(PageBytes(k));
    }
  }

  static std::string Expected(const std::vector<int>& order) {
    std::string out = kHeader;
    for (int k : order) out += PageBytes(k);
    return out;
  }

  // Ends the document through the driver and answers what the spooler got.
  std::string Finish(bool* ok = nullptr) {
    BOOL ended = DrvEndDoc(&so_, 0);
    if (ok) *ok = ended != FALSE;
    return EndJob();
  }

  PDEV* pdev_ = nullptr;
  SURFOBJ so_{};
};

}  // namespace rendertest
