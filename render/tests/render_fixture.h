// A printer on the sample model in a test's own state folder, the driver's
// function table, and a job whose spooler output the test reads back.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/engine_state.h"
#include "kernel/clock.h"
#include "kernel/global_memory.h"
#include "kernel/heap.h"
#include "kernel/last_error.h"
#include "kernel/temp_file.h"
#include "model/defaults.h"
#include "model/modeldb.h"
#include "registry/platform_control.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "spooler/spooler_control.h"
#include "page/temp_spool_faults.h"
#include "testing/state_dir.h"
#include "win/winspool.h"

namespace rendertest {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline std::u16string SampleModelPath() {
  return Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
}

// A small model of three papers (Letter, Legal, A4) without custom sizes.
inline std::u16string PlainModelPath() { return Wide(PXLREND_PLAIN_MODEL); }

inline constexpr char16_t kPrinter[] = u"Render Test Printer";

// Answers the driver's message boxes from a script; Cancel once it runs out.
struct PromptScript {
  std::vector<int> answers;
  std::vector<std::u16string> texts;
  std::vector<std::u16string> captions;
};
PromptScript& Prompts();

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pxl::heap::ResetStats();
    global_blocks_ = pxl::GlobalBlocksLive();
    Prompts() = PromptScript{};
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(u"Render Test Driver");
    std::u16string library = Wide(PXLREND_LIBRARY);
    driver.pDriverPath = library.data();
    model_ = ModelPath();
    driver.pDataFile = model_.data();
    driver.pConfigFile = library.data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(kPrinter);
    info.pPortName = const_cast<LPWSTR>(u"IP_127.0.0.1");
    info.pDriverName = driver.pName;
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr);
    ClosePrinter(added);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &defaults));
    DRVENABLEDATA ded{};
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded));
    hdev_ = gdi::CreateDevice();
  }

  // The model the printer's driver names as its data file.
  virtual std::u16string ModelPath() { return SampleModelPath(); }

  void TearDown() override {
    pxlrend::ClearTempFaults();
    pxl::spooler::ClearWriteLimit();
    pxl::ClearFailures();
    if (job_) EndDocPrinter(printer_);
    ClosePrinter(printer_);
    gdi::DeleteDevice(hdev_);
    DrvDisableDriver();
  }

  // The sample model's defaults as a whole DRVDEVMODE, for a test to change.
  DRVDEVMODE Defaults() {
    DRVDEVMODE dm{};
    PRINTERDATA pd{};
    DefaultSettings(&dm, &pd);
    return dm;
  }
  // Both records of the sample model's defaults.
  void DefaultSettings(DRVDEVMODE* dm, PRINTERDATA* pd) {
    MODELDB db{};
    EXPECT_EQ(OpenModelFile(model_.c_str(), &db.named, &db.linked), MODEL_OK);
    EXPECT_TRUE(BuildDefaultSettings(&db, dm, pd, kPrinter));
    CloseModelFiles(&db.named, &db.linked);
  }

  PDEV* Enable(const DEVMODEW* dm = nullptr) {
    caps_ = GDIINFO{};
    devinfo_ = DEVINFO{};
    return reinterpret_cast<PDEV*>(DrvEnablePDEV(
        const_cast<DEVMODEW*>(dm), nullptr, 0, nullptr, sizeof(caps_),
        reinterpret_cast<ULONG*>(&caps_), sizeof(devinfo_), &devinfo_, hdev_,
        const_cast<LPWSTR>(kPrinter), printer_));
  }

  // A reset of the device context in the middle of the document on `so`,
  // as GDI makes it: a new PDEV for `dm` (null: the defaults) with the
  // settings `set` makes takes over from `old`, which goes. The new PDEV.
  PDEV* ResetPdev(PDEV* old, SURFOBJ* so, const DEVMODEW* dm, const std::function<void(PDEV*)>& set) {
    PDEV* next = Enable(dm);
    EXPECT_NE(next, nullptr);
    if (next == nullptr) return old;
    set(next);
    EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(next)));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
    so->dhpdev = reinterpret_cast<DHPDEV>(next);
    return next;
  }

  // A spooler job for the PDEV's output, and the driver's document start.
  SURFOBJ StartJob(PDEV* pdev) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Test document"), nullptr, nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job_, 0u);
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    EXPECT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(u"Test document"), job_));
    return so;
  }

  // What the spooler received for the job, once it is ended.
  std::string EndJob() {
    EXPECT_TRUE(EndDocPrinter(printer_));
    std::string path = pxl::spooler::JobOutputPath(job_);
    job_ = 0;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // No heap, heap block, global block, engine object or temp file is left.
  void ExpectNothingLeft() {
    pxl::heap::Stats stats = pxl::heap::GetStats();
    EXPECT_EQ(stats.heaps, 0u);
    EXPECT_EQ(stats.blocks, 0u);
    EXPECT_EQ(pxl::GlobalBlocksLive(), global_blocks_);
    gdi::EngineCounts engine = gdi::LiveEngineObjects();
    EXPECT_EQ(engine.surfaces, 0u);
    EXPECT_EQ(engine.palettes, 0u);
    EXPECT_EQ(engine.modules, 0u);
    EXPECT_EQ(pxl::TempFolderFileCount(), 0u);
  }

  pxltest::ScopedStateDir state_;
  std::u16string model_;
  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
  DWORD job_ = 0;
  GDIINFO caps_{};
  DEVINFO devinfo_{};
  long global_blocks_ = 0;
};

// The clock of the header tests: 09:05:07 on 14 March 2026 (tick 5000).
inline void FreezeClockAtTestTime() {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 3;
  now.wDay = 14;
  now.wHour = 9;
  now.wMinute = 5;
  now.wSecond = 7;
  pxl::FreezeClock(now, 5000);
}

inline void SetItem(DRVDEVMODE* dm, ITEMID id, WORD value, PRINTERDATA* pd = nullptr) {
  const ITEMDEF* def = LookupItem(id);
  ASSERT_NE(def, nullptr) << id;
  ITEMVALUE v{};
  LONG size = 2;
  if (def->type == ITEMTYPE_BOOL || def->type == ITEMTYPE_I32 || def->type == ITEMTYPE_U32) {
    v.dw = value;
    size = 4;
  } else {
    v.w = value;
  }
  ASSERT_EQ(SetItemValue(id, dm, pd, def->type, size, &v), ITEM_OK) << id;
}

// An item of a live PDEV, in whichever record holds it.
inline void SetItem(PDEV* pdev, ITEMID id, WORD value) { SetItem(&pdev->dmJob, id, value, pdev->pPrinterData); }

}  // namespace rendertest
