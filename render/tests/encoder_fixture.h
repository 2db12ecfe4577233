// A PDEV of the sample printer with a spooler job open, for tests of the
// stream encoder: what the emitters write is read back from the job's output
// as a decoded PCL XL page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/gscache.h"
#include "render_fixture.h"
#include "setting_helpers.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {

// Sets a numeric setting of the PDEV (job settings or printer data).
inline void SetSetting(PDEV* pdev, ITEMID id, LONG value) {
  SetNumber(&pdev->dmJob, pdev->pPrinterData, id, value);
}

class EncoderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Open();
  }
  void TearDown() override {
    Close();
    RenderTest::TearDown();
  }

  PDEV* pdev() { return pdev_; }

  // Everything written since the last call, with a fresh PDEV and job (and
  // so a fresh page-start cache) for what follows.
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> out = Close();
    Open();
    return out;
  }

  // The bytes written since the last call, read as the body of one page
  // (wrapped in a session and a page, decoded strictly); with `inPage`
  // false, as the body of a session.
  pxltest::pclxl::Stream DecodeAsPage(bool inPage = true) {
    using namespace std::string_literals;
    static const std::string session =
        ") HP-PCL XL;2;0;test\n"s +
        "\xD1\x58\x02\x58\x02\xF8\x89\xC0\x00\xF8\x86\xC0\x00\xF8\x8F\x41"s +  // BeginSession
        "\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48"s;                                // OpenDataSource
    static const std::string page = "\xC0\x00\xF8\x28\xC0\x02\xF8\x25\x43"s;      // BeginPage A4
    static const std::string pageEnd = "\xC1\x01\x00\xF8\x31\x44"s;                 // EndPage
    static const std::string sessionEnd = "\x49\x42"s;  // CloseDataSource, EndSession
    const std::string head = inPage ? session + page : session;
    const std::string tail = inPage ? pageEnd + sessionEnd : sessionEnd;
    std::vector<uint8_t> body = Bytes();
    std::vector<uint8_t> all(head.begin(), head.end());
    all.insert(all.end(), body.begin(), body.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return pxltest::pclxl::DecodeStream(all);
  }

  std::vector<std::string> PageOps() {
    auto stream = DecodeAsPage();
    std::vector<std::string> names;
    for (const auto& page : stream.Pages()) {
      for (const auto& op : page.body) names.emplace_back(op.name);
    }
    return names;
  }

 private:
  void Open() {
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    so_ = StartJob(pdev_);
    ResetGsCache(&pdev_->gs);
  }
  std::vector<uint8_t> Close() {
    if (pdev_ == nullptr) return {};
    FlushSpool(pdev_);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    pdev_ = nullptr;
    std::string out = EndJob();
    return std::vector<uint8_t>(out.begin(), out.end());
  }

  PDEV* pdev_ = nullptr;
  SURFOBJ so_{};
};

}  // namespace rendertest
