// A printed one-page job whose identity sources (the spooler's owner, the
// machine's default user, the process's user, the computer name, the user's
// stored credentials) a test sets, read back as the printer reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "kernel/clock.h"
#include "kernel/heap.h"
#include "kernel/system_identity.h"
#include "render_fixture.h"
#include "setting_helpers.h"
#include "testing/docmon.h"
#include "testing/pclxl_decoder.h"
#include "win/winreg.h"

namespace rendertest {

class IdentityTest : public RenderTest {
 public:
  void SetUp() override {
    RenderTest::SetUp();
    FreezeClockAtTestTime();
    pxl::SetComputerName(u"WKS01");
  }
  void TearDown() override {
    pxl::spooler::SetJobOwnerName(std::nullopt);
    pxl::ScriptUserNames({});
    pxl::ResetComputerName();
    pxl::UseRealClock();
    pxl::heap::SetFreeObserver(nullptr);
    unsetenv("PXL_DOCMON_FAIL");
    unsetenv("PXL_DOCMON_CLIENT_ID");
    unsetenv("PXL_DOCMON_JOB_ID");
    RenderTest::TearDown();
  }

  // The machine's default user (HKLM Winlogon); empty removes it.
  void SetWinlogonUser(const std::u16string& user) {
    const char16_t* path = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
    if (user.empty()) {
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, path);
      return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(user.c_str()),
                             DWORD((user.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  struct Run {
    std::function<void(DRVDEVMODE*)> job;       // the job's settings
    std::function<void(PDEV*)> printer;         // printer-level settings of the enabled PDEV
    const char16_t* document = u"Report";
    FLONG endFlags = 0;
    std::function<void(PDEV*)> afterPage;       // before the document ends
    std::function<void(PDEV*)> afterEnd;        // before the PDEV is disabled
  };

  // A run that only changes printer-level settings.
  static Run OnPrinter(std::function<void(PDEV*)> printer) {
    Run run;
    run.printer = std::move(printer);
    return run;
  }

  // Prints one page; answers what the spooler received.
  std::string Print(const Run& run) {
    DRVDEVMODE dm = Defaults();
    if (run.job) run.job(&dm);
    PDEV* pdev = Enable(&dm.dm);
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    if (run.printer) run.printer(pdev);
    SURFOBJ so = StartJob(pdev);
    EXPECT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(run.document), job_));
    EXPECT_TRUE(DrvStartPage(&so));
    EXPECT_TRUE(DrvSendPage(&so));
    if (run.afterPage) run.afterPage(pdev);
    ended_ = DrvEndDoc(&so, run.endFlags);
    if (run.afterEnd) run.afterEnd(pdev);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    return EndJob();
  }

  // The job's PJL header, read strictly.
  pxltest::pjl::Lines Header(const Run& run) { return pxltest::pclxl::DecodeJob(Print(run)).header; }

  BOOL ended_ = FALSE;
};

// An item of the PDEV's printer-level settings.
inline void SetPrinterItem(PDEV* pdev, ITEMID id, LONG value) { SetNumber(nullptr, pdev->pPrinterData, id, value); }

}  // namespace rendertest
