/*
 * Drives printer device contexts through a fake driver and a fake spooler port, and judges each
 * test by the order of calls the fake writes to one log as space-separated names. In that log, #N
 * tells which PDEV a call went to. The fixture binds the port for its lifetime through ScopedPort.
 * At teardown it checks that no DC, loaded driver, surface, palette, device, heap or open port
 * handle is left. Each test creates a DC, clears the log, makes document, page, reset or delete
 * calls and compares the log. Failure cases break one part of the fake first and check both the
 * error and what was undone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_setup.h"
#include "gdi/dc.h"
#include "gdi/engine_state.h"
#include "kernel/heap.h"
#include "kernel/last_error.h"

namespace {

using gditest::FakeDriver;
using gditest::FakePort;
using gditest::ScopedPort;

// Log of a successful CreateDCW: the printer is opened and the driver queried and enabled before
// PDEV #1 is made with the device and port names, then completed and given a surface. Logs below
// are compared with this string as a whole, so any change of order fails every test that uses it.
constexpr const char* kEnable =
    "OpenPrinter QueryDriverInfo EnableDriver EnablePDEV#1(Office,IP_127.0.0.1) CompletePDEV#1 "
    "EnableSurface#1";
// Log of deleting a driver's last DC: surface and PDEV go before the printer closes, and the
// driver is disabled after everything it made.
constexpr const char* kDisable = "DisableSurface#1 DisablePDEV#1 ClosePrinter DisableDriver";

class DcTest : public ::testing::Test {
 protected:
  void SetUp() override { pxl::heap::ResetStats(); }
  void TearDown() override {
    // Whatever a test did, nothing of the engine, the driver or its heaps
    // is left behind.
    EXPECT_EQ(gdi::LiveDcs(), 0u);
    EXPECT_EQ(gdi::LoadedDrivers(), 0u);
    gdi::EngineCounts live = gdi::LiveEngineObjects();
    EXPECT_EQ(live.surfaces, 0u);
    EXPECT_EQ(live.palettes, 0u);
    EXPECT_EQ(live.devices, 0u);
    EXPECT_EQ(pxl::heap::GetStats().heaps, 0u);
    EXPECT_EQ(port_.open_handles(), 0);
  }
  HDC Create() { return CreateDCW(nullptr, u"Office", nullptr, nullptr); }

  FakeDriver driver_;
  FakePort port_{driver_};
  ScopedPort scoped_{&port_};
};

// Only the size and the document name are filled in; a null name reaches the driver as an empty
// name, as the last flow's log shows.
DOCINFOW Doc(LPCWSTR name) { return DOCINFOW{sizeof(DOCINFOW), name, nullptr, nullptr, 0}; }

struct Flow {
  const char* name;
  std::function<void(HDC)> calls;
  const char* expected;  // between enable and disable
};

TEST_F(DcTest, DocumentCallsReachTheDriverInOrder) {
  const DOCINFOW report = Doc(u"Report");
  const std::vector<Flow> flows = {
      {"nothing printed", [](HDC) {}, ""},
      {"two pages",
       [&](HDC dc) {
         EXPECT_EQ(StartDocW(dc, &report), 7);
         EXPECT_GT(StartPage(dc), 0);
         // Each page is opened at the spooler before the driver, and each EndPage sends the page
         // to the driver before the spooler's page ends.
         EXPECT_GT(EndPage(dc), 0);
         EXPECT_GT(StartPage(dc), 0);
         EXPECT_GT(EndPage(dc), 0);
         EXPECT_GT(EndDoc(dc), 0);
       },
       "StartDocPrinter StartDoc#1(Report,7) StartPagePrinter StartPage#1 SendPage#1 "
       "EndPagePrinter StartPagePrinter StartPage#1 SendPage#1 EndPagePrinter EndDoc#1(0) "
       "EndDocPrinter"},
      {"end with a page open sends it first",
       [&](HDC dc) {
         StartDocW(dc, &report);
         StartPage(dc);
         // EndDocW with a page still open ends that page exactly as EndPage would, so SendPage and
         // EndPagePrinter come before the driver's EndDoc with 0.
         EXPECT_GT(EndDocW(dc), 0);
       },
       "StartDocPrinter StartDoc#1(Report,7) StartPagePrinter StartPage#1 SendPage#1 "
       "EndPagePrinter EndDoc#1(0) EndDocPrinter"},
      {"a second StartPage goes to the driver alone",
       [&](HDC dc) {
         StartDocW(dc, &report);
         StartPage(dc);
         // With a page already open, the second StartPage reaches only the driver; no second
         // spooler page is begun.
         EXPECT_GT(StartPage(dc), 0);
         EndPage(dc);
         EndDoc(dc);
       },
       "StartDocPrinter StartDoc#1(Report,7) StartPagePrinter StartPage#1 StartPage#1 SendPage#1 "
       "EndPagePrinter EndDoc#1(0) EndDocPrinter"},
      {"abort drops the open page",
       [&](HDC dc) {
         StartDocW(dc, &report);
         StartPage(dc);
         // AbortDoc passes 1 instead of 0 to the driver's EndDoc and aborts the spooler job; the
         // open page is never sent.
         EXPECT_GT(AbortDoc(dc), 0);
       },
       "StartDocPrinter StartDoc#1(Report,7) StartPagePrinter StartPage#1 EndDoc#1(1) "
       "AbortPrinter"},
      {"no document name",
       [&](HDC dc) {
         const DOCINFOW unnamed = Doc(nullptr);
         StartDocW(dc, &unnamed);
         EndDoc(dc);
       },
       "StartDocPrinter StartDoc#1(,7) EndDoc#1(0) EndDocPrinter"},
  };
  for (const Flow& flow : flows) {
    SCOPED_TRACE(flow.name);
    driver_.ClearLog();
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    // Enable and disable are checked in every flow, because each flow creates and deletes its own
    // DC, so no document state carries over.
    EXPECT_EQ(driver_.Log(), kEnable);
    driver_.ClearLog();
    flow.calls(dc);
    EXPECT_EQ(driver_.Log(), flow.expected);
    driver_.ClearLog();
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(driver_.Log(), kDisable);
  }
}

// The driver's user-interface library hears of the document and its pages
// as Windows tells it: before the spooler's job starts and after, before
// each page, at each page's end while the page is still open (what it draws
// then is on the page), around the document's end, and when the DC goes.
TEST_F(DcTest, DocumentEventsComeAroundTheDriversCalls) {
  const DOCINFOW report = Doc(u"Report");
  // The port writes each event it raises into the driver's log as EventN, so events and driver
  // calls interleave in one sequence.
  port_.note_events = true;
  int open_at_end = 0;
  // For event 7, the callback asks the engine whether a page is open and, if so, writes Drawn into
  // the log where drawing would fall. Returning 1 lets the call go on.
  port_.on_event = [&](HDC dc, int event) {
    gdi::DcRecord record{};
    if (event == 7 && gdi::GetDcRecord(dc, &record) && record.page_open) {
      ++open_at_end;
      driver_.Note("Drawn");
    }
    return 1;
  };
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  driver_.ClearLog();
  EXPECT_EQ(StartDocW(dc, &report), 7);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  StartPage(dc);
  EXPECT_GT(EndDoc(dc), 0);
  const std::string log = driver_.Log();
  EXPECT_EQ(log.substr(0, log.find(" StartPagePrinter")), "Event5 StartDocPrinter StartDoc#1(Report,7) Event13 Event6");
  // Each page's end, also the one EndDoc sends: the event on the open page,
  // what was drawn in it, then the page goes.
  EXPECT_EQ(log.substr(log.find(" StartPagePrinter")),
            " StartPagePrinter StartPage#1 Event7 Drawn SendPage#1 EndPagePrinter Event6 StartPagePrinter StartPage#1 "
            "Event7 Drawn SendPage#1 EndPagePrinter Event8 EndDoc#1(0) EndDocPrinter Event12");
  // Two events saw an open page: the one at EndPage and the one at the page EndDoc ended for the
  // caller.
  EXPECT_EQ(open_at_end, 2);
  driver_.ClearLog();
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(driver_.Log(), std::string("Event10 ") + kDisable);

  // A library that refuses the document keeps the spooler from starting it.
  port_.on_event = [](HDC, int event) { return event == 5 ? -1 : 1; };
  dc = Create();
  driver_.ClearLog();
  // Returning -1 for event 5, the first event StartDocW raises, makes it fail with
  // ERROR_CANCELLED; the log holds only that event, so StartDocPrinter never ran.
  EXPECT_EQ(StartDocW(dc, &report), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_EQ(driver_.Log(), "Event5");
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(DcTest, ResetEnablesTheNewPdevHandsOverAndDisablesTheOld) {
  HDC dc = Create();
  const DOCINFOW report = Doc(u"Report");
  StartDocW(dc, &report);
  StartPage(dc);
  EndPage(dc);
  driver_.ClearLog();
  // The same HDC comes back. PDEV #2 and its surface are fully built before ResetPDEV hands state
  // from #1 to #2. Only then is #1 disabled, so a refused reset still has #1 intact.
  EXPECT_EQ(ResetDCW(dc, nullptr), dc);
  EXPECT_EQ(driver_.Log(),
            "EnablePDEV#2(Office,IP_127.0.0.1) CompletePDEV#2 EnableSurface#2 ResetPDEV#1->2 "
            "DisableSurface#1 DisablePDEV#1");
  driver_.ClearLog();
  // The document goes on with the new PDEV.
  StartPage(dc);
  EndPage(dc);
  EndDoc(dc);
  EXPECT_EQ(driver_.Log(),
            "StartPagePrinter StartPage#2 SendPage#2 EndPagePrinter EndDoc#2(0) EndDocPrinter");
  driver_.ClearLog();
  DeleteDC(dc);
  EXPECT_EQ(driver_.Log(), "DisableSurface#2 DisablePDEV#2 ClosePrinter DisableDriver");
}

TEST_F(DcTest, RefusedResetKeepsTheOldPdev) {
  HDC dc = Create();
  const DOCINFOW report = Doc(u"Report");
  StartDocW(dc, &report);
  StartPage(dc);
  driver_.ClearLog();
  // Not while a page is open.
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
  EXPECT_EQ(driver_.Log(), "");
  EndPage(dc);
  driver_.Fail("ResetPDEV");
  driver_.ClearLog();
  // When ResetPDEV fails, the new PDEV #2 is torn down again, and ResetDCW returns null.
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr);
  EXPECT_EQ(driver_.Log(),
            "EnablePDEV#2(Office,IP_127.0.0.1) CompletePDEV#2 EnableSurface#2 ResetPDEV#1->2 "
            "DisableSurface#2 DisablePDEV#2");
  driver_.ClearLog();
  StartPage(dc);
  // The refused reset left PDEV #1 in charge of the document.
  EXPECT_EQ(driver_.Log(), "StartPagePrinter StartPage#1");
  driver_.ClearLog();
  EXPECT_TRUE(DeleteDC(dc));
  // A document still under way is aborted before the PDEV goes.
  EXPECT_EQ(driver_.Log(),
            "EndDoc#1(1) AbortPrinter DisableSurface#1 DisablePDEV#1 ClosePrinter DisableDriver");
}

TEST_F(DcTest, DriverIsEnabledOnceForAllItsDcs) {
  HDC first = Create();
  HDC second = CreateDCW(nullptr, u"Office", u"FILE:", nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(gdi::LoadedDrivers(), 1u);
  // For the second DC only OpenPrinter and the PDEV steps repeat; QueryDriverInfo and EnableDriver
  // appear once, and PDEV #2 gets the port FILE:.
  EXPECT_EQ(driver_.Log(),
            std::string(kEnable) +
                " OpenPrinter EnablePDEV#2(Office,FILE:) CompletePDEV#2 EnableSurface#2");
  driver_.ClearLog();
  DeleteDC(first);
  // The first DC's printer closes, but the driver stays enabled for the second; DisableDriver
  // comes only with the last DC.
  EXPECT_EQ(driver_.Log(), "DisableSurface#1 DisablePDEV#1 ClosePrinter");
  driver_.ClearLog();
  DeleteDC(second);
  EXPECT_EQ(driver_.Log(), "DisableSurface#2 DisablePDEV#2 ClosePrinter DisableDriver");
}

TEST_F(DcTest, FailedEnableUndoesEverything) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    DWORD error;
    std::string log;
  };
  // Where the failure falls decides the undo. A refused EnableDriver is followed by no
  // DisableDriver. A version or table rejected after EnableDriver succeeded is followed by
  // DisableDriver. The printer is closed in every case.
  const std::vector<Case> cases = {
      {"driver library missing", [&] { port_.driver_path = u"/nonexistent/driver.so"; },
       ERROR_MOD_NOT_FOUND, "OpenPrinter ClosePrinter"},
      {"not a user-mode driver", [&] { driver_.UserMode(0); }, ERROR_UNKNOWN_PRINTER_DRIVER,
       "OpenPrinter QueryDriverInfo ClosePrinter"},
      {"driver refuses to enable", [&] { driver_.Fail("EnableDriver"); }, ERROR_BAD_DRIVER_LEVEL,
       "OpenPrinter QueryDriverInfo EnableDriver ClosePrinter"},
      {"driver version too old", [&] { driver_.Version(0x10000); }, ERROR_BAD_DRIVER_LEVEL,
       "OpenPrinter QueryDriverInfo EnableDriver DisableDriver ClosePrinter"},
      {"driver version newer than the engine", [&] { driver_.Version(0x50000); },
       ERROR_BAD_DRIVER_LEVEL, "OpenPrinter QueryDriverInfo EnableDriver DisableDriver ClosePrinter"},
      {"table without DrvEnablePDEV", [&] { driver_.Table(kFakeTableNoEnablePDEV); },
       ERROR_BAD_DRIVER_LEVEL, "OpenPrinter QueryDriverInfo EnableDriver DisableDriver ClosePrinter"},
      {"table row given twice", [&] { driver_.Table(kFakeTableDuplicateRow); },
       ERROR_BAD_DRIVER_LEVEL, "OpenPrinter QueryDriverInfo EnableDriver DisableDriver ClosePrinter"},
      {"table index out of range", [&] { driver_.Table(kFakeTableIndexOutOfRange); },
       ERROR_BAD_DRIVER_LEVEL, "OpenPrinter QueryDriverInfo EnableDriver DisableDriver ClosePrinter"},
      {"table row without a routine", [&] { driver_.Table(kFakeTableEmptyRow); },
       ERROR_BAD_DRIVER_LEVEL, "OpenPrinter QueryDriverInfo EnableDriver DisableDriver ClosePrinter"},
      {"DrvEnablePDEV fails", [&] { driver_.Fail("EnablePDEV"); }, ERROR_INVALID_PARAMETER,
       "OpenPrinter QueryDriverInfo EnableDriver EnablePDEV#1(Office,IP_127.0.0.1) ClosePrinter "
       "DisableDriver"},
      {"DrvEnableSurface fails", [&] { driver_.Fail("EnableSurface"); }, ERROR_INVALID_HANDLE,
       std::string(kEnable) + " DisablePDEV#1 ClosePrinter DisableDriver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_.ClearLog();
    // Every case starts from a working fake: default path, whole table, NT4 version and user mode,
    // so only the case's own spoil is broken.
    port_.driver_path = gditest::FakeDriverPath();
    driver_.Table(kFakeTableWhole);
    driver_.Version(DDI_DRIVER_VERSION_NT4);
    driver_.UserMode(1);
    c.spoil();
    SetLastError(0);
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(driver_.Log(), c.log);
    EXPECT_EQ(gdi::LoadedDrivers(), 0u);
    EXPECT_EQ(gdi::LiveEngineObjects().surfaces, 0u);
    EXPECT_EQ(gdi::LiveEngineObjects().devices, 0u);
  }
  port_.driver_path = gditest::FakeDriverPath();
}

TEST_F(DcTest, UnknownPrinterAndMisplacedCallsAreRefused) {
  SetLastError(0);
  EXPECT_EQ(CreateDCW(nullptr, u"Nowhere", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HDC dc = Create();
  const DOCINFOW report = Doc(u"Report");
  driver_.ClearLog();
  // With no document or page, each call returns SP_ERROR; the log check below shows that none
  // reached the spooler or the driver.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  EXPECT_EQ(StartDocW(dc, nullptr), SP_ERROR);
  StartDocW(dc, &report);
  EXPECT_EQ(StartDocW(dc, &report), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(driver_.Log(), "StartDocPrinter StartDoc#1(Report,7)");
  EndDoc(dc);
  DeleteDC(dc);

  // The deleted handle's value is kept, to show that later calls reject it with
  // ERROR_INVALID_HANDLE rather than act on it.
  HDC stale = dc;
  EXPECT_EQ(StartDocW(stale, &report), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeleteDC(stale));
}

TEST_F(DcTest, FailuresOfTheJobAreReported) {
  const DOCINFOW report = Doc(u"Report");
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* log;
  };
  // If the spooler refuses the job, the driver's StartDoc is never called. If the driver's
  // StartDoc fails, the spooler job already begun is aborted.
  const std::vector<Case> cases = {
      {"spooler refuses the job", [&] { port_.fail_start_doc = true; }, "StartDocPrinter"},
      {"DrvStartDoc fails", [&] { driver_.Fail("StartDoc"); },
       "StartDocPrinter StartDoc#1(Report,7) AbortPrinter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = Create();
    driver_.ClearLog();
    c.spoil();
    EXPECT_EQ(StartDocW(dc, &report), SP_ERROR);
    EXPECT_EQ(driver_.Log(), c.log);
    port_.fail_start_doc = false;
    DeleteDC(dc);
  }

  // A driver that cannot finish the document: the spooler job is aborted,
  // not printed, and EndDoc reports the failure.
  HDC dc = Create();
  StartDocW(dc, &report);
  StartPage(dc);
  driver_.Fail("SendPage");
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  driver_.Fail("EndDoc");
  driver_.ClearLog();
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  // The log has no SendPage, so the failed EndPage left no page for EndDoc to send. The failed
  // driver EndDoc turns the spooler's end into AbortPrinter.
  EXPECT_EQ(driver_.Log(), "EndDoc#1(0) AbortPrinter");
  DeleteDC(dc);
}

TEST_F(DcTest, DriverCapabilitiesReachTheDc) {
  HDC dc = Create();
  gdi::DcRecord record{};
  ASSERT_TRUE(gdi::GetDcRecord(dc, &record));
  EXPECT_EQ(record.gdiinfo.ulTechnology, DT_RASPRINTER);
  EXPECT_EQ(record.devinfo.flGraphicsCaps, 0x11Fu);
  EXPECT_NE(record.devinfo.hpalDefault, nullptr);

  gdi::SurfaceRecord surface{};
  ASSERT_TRUE(gdi::GetSurfaceRecord(record.hsurf, &surface));
  // The DC's surface names the same PDEV and device as the DC record, and carries the hook flags
  // the fake driver asked for.
  EXPECT_EQ(surface.so.dhpdev, record.dhpdev);
  EXPECT_EQ(surface.so.hdev, record.hdev);
  EXPECT_EQ(surface.hooks, kFakeHooks);
  EXPECT_EQ(surface.so.iType, STYPE_DEVICE);
  EXPECT_EQ(surface.so.iBitmapFormat, BMF_24BPP);

  const struct {
    int index;
    int value;
  } caps[] = {
      {TECHNOLOGY, 2},        {HORZRES, kFakeWidth},         {VERTRES, kFakeHeight},
      {HORZSIZE, 203},        {VERTSIZE, 279},               {BITSPIXEL, 24},
      {LOGPIXELSX, 600},      {PHYSICALWIDTH, kFakeWidth + 200},
      {PHYSICALOFFSETX, 100}, {PHYSICALOFFSETY, 150},        {DRIVERVERSION, 0x400},
      {-1, 0},
  };
  for (const auto& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
  DeleteDC(dc);
}

}  // namespace
