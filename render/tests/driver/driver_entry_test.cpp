// The driver as the engine first meets it: its exports, the function table,
// the user-mode answer, and a PDEV that prints nothing and leaves nothing.
#include <dlfcn.h>

#include <cstring>

#include "gdi/dc.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

// Each case pairs an engine version with the byte size given for DRVENABLEDATA. An engine below
// 0x20000, or fewer than 12 bytes, is refused with ERROR_BAD_DRIVER_LEVEL, while 12 bytes at
// 0x20000 is enough. Every success reports version 0x20000 and 25 table entries, the NT5_01 engine
// included.
TEST(DriverEntry, EnableDriverRefusesOldEnginesAndShortRecords) {
  struct Case {
    ULONG engine;
    ULONG size;
    BOOL ok;
  };
  for (const Case& c : {Case{0x1FFFF, 16, FALSE}, Case{0x20000, 11, FALSE},
                        Case{0x20000, 12, TRUE}, Case{DDI_DRIVER_VERSION_NT5_01, 16, TRUE}}) {
    DRVENABLEDATA ded{};
    // Cleared first, so the error checked on refusal cannot be left over from an earlier case.
    SetLastError(0);
    EXPECT_EQ(DrvEnableDriver(c.engine, c.size, &ded), c.ok) << std::hex << c.engine << " " << c.size;
    if (c.ok) {
      EXPECT_EQ(ded.iDriverVersion, 0x20000u);
      EXPECT_EQ(ded.c, 25u);
      // Each successful enable is undone before the next case runs.
      DrvDisableDriver();
    } else {
      EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
    }
  }
}

// Loads the built library by path and checks each table slot, in order, against both its INDEX_
// constant and the exported symbol of the same name.
TEST(DriverEntry, FunctionTableNamesEveryRoutineInOrder) {
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so the dlsym lookups below see
  // only this handle.
  void* library = dlopen(PXLREND_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(library, "DrvEnableDriver"));
  ASSERT_NE(enable, nullptr);
  DRVENABLEDATA ded{};
  ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded));
  const std::pair<ULONG, const char*> expected[] = {
      {INDEX_DrvEnablePDEV, "DrvEnablePDEV"},     {INDEX_DrvResetPDEV, "DrvResetPDEV"},
      {INDEX_DrvCompletePDEV, "DrvCompletePDEV"}, {INDEX_DrvDisablePDEV, "DrvDisablePDEV"},
      {INDEX_DrvEnableSurface, "DrvEnableSurface"}, {INDEX_DrvDisableSurface, "DrvDisableSurface"},
      {INDEX_DrvBitBlt, "DrvBitBlt"},             {INDEX_DrvStretchBlt, "DrvStretchBlt"},
      {INDEX_DrvCopyBits, "DrvCopyBits"},         {INDEX_DrvStretchBltROP, "DrvStretchBltROP"},
      {INDEX_DrvTextOut, "DrvTextOut"},           {INDEX_DrvQueryFont, "DrvQueryFont"},
      {INDEX_DrvQueryFontTree, "DrvQueryFontTree"}, {INDEX_DrvQueryFontData, "DrvQueryFontData"},
      {INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths"}, {INDEX_DrvSendPage, "DrvSendPage"},
      {INDEX_DrvStrokePath, "DrvStrokePath"},     {INDEX_DrvFillPath, "DrvFillPath"},
      {INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath"}, {INDEX_DrvRealizeBrush, "DrvRealizeBrush"},
      {INDEX_DrvStartPage, "DrvStartPage"},       {INDEX_DrvStartDoc, "DrvStartDoc"},
      {INDEX_DrvEscape, "DrvEscape"},             {INDEX_DrvEndDoc, "DrvEndDoc"},
      {INDEX_DrvGetGlyphMode, "DrvGetGlyphMode"},
  };
  // The table must have exactly the 25 listed entries; a routine added to the driver needs a line
  // here at the same position.
  ASSERT_EQ(ded.c, std::size(expected));
  for (ULONG i = 0; i < ded.c; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, expected[i].first) << i;
    EXPECT_EQ(reinterpret_cast<void*>(ded.pdrvfn[i].pfn), dlsym(library, expected[i].second))
        << expected[i].second;
  }
  // Exported beside the table; the internals stay hidden.
  EXPECT_NE(dlsym(library, "DrvQueryDriverInfo"), nullptr);
  EXPECT_NE(dlsym(library, "DrvDisableDriver"), nullptr);
  // One plain and two C++ mangled internal names must not be found by dlsym, so the library must
  // not export them.
  for (const char* hidden : {"WriteOutput", "_Z10WriteSpoolP4PDEVPKvj", "_Z10SetupPaperP4PDEV"}) {
    EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
  }
  // Disables through the dynamically loaded copy, matching the enable above, before the handle is
  // closed.
  reinterpret_cast<PFN_DrvDisableDriver>(dlsym(library, "DrvDisableDriver"))();
  dlclose(library);
}

// Only DRVQUERY_USERMODE is answered. Four or more bytes get the value 1 with needed set to 4,
// even when 8 are offered. Three bytes fail with ERROR_INSUFFICIENT_BUFFER, and mode 2 fails with
// ERROR_INVALID_PARAMETER.
TEST(DriverEntry, QueryDriverInfoAnswersUserModeOnly) {
  struct Case {
    DWORD mode;
    DWORD size;
    BOOL ok;
    DWORD error;
  };
  for (const Case& c : {Case{DRVQUERY_USERMODE, 4, TRUE, 0},
                        Case{DRVQUERY_USERMODE, 8, TRUE, 0},
                        Case{DRVQUERY_USERMODE, 3, FALSE, ERROR_INSUFFICIENT_BUFFER},
                        Case{2, 4, FALSE, ERROR_INVALID_PARAMETER}}) {
    // Two zeroed DWORDs give the 8-byte case real room.
    DWORD buffer[2] = {0, 0};
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_EQ(DrvQueryDriverInfo(c.mode, buffer, c.size, &needed), c.ok) << c.mode << " " << c.size;
    if (c.ok) {
      EXPECT_EQ(buffer[0], 1u);
      EXPECT_EQ(needed, 4u);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

// Names the group of PDEV life tests; it adds nothing to RenderTest.
class PdevLife : public RenderTest {};

// Enables, completes and surfaces a PDEV, runs a job with no pages, then tears down in reverse
// order. The surface must carry hooks 0x24EB, a 24-bit format and the resolution in caps_. The
// job's output must be empty.
TEST_F(PdevLife, EnablePrintNothingDisableLeavesNothing) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr) << GetLastError();
  DrvCompletePDEV(reinterpret_cast<DHPDEV>(pdev), hdev_);
  HSURF surface = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev));
  ASSERT_NE(surface, nullptr);
  gdi::SurfaceRecord record{};
  ASSERT_TRUE(gdi::GetSurfaceRecord(surface, &record));
  EXPECT_EQ(record.hooks, 0x24EBu);
  EXPECT_EQ(record.so.iBitmapFormat, BMF_24BPP);
  EXPECT_EQ(static_cast<ULONG>(record.so.sizlBitmap.cx), caps_.ulHorzRes);
  EXPECT_EQ(static_cast<ULONG>(record.so.sizlBitmap.cy), caps_.ulVertRes);
  // StartJob yields the SURFOBJ for this PDEV, and DrvEndDoc right after it ends a document that
  // has no pages.
  SURFOBJ so = StartJob(pdev);
  EXPECT_TRUE(DrvEndDoc(&so, 0));
  DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  EXPECT_EQ(EndJob(), "");
  ExpectNothingLeft();
}

// Each case arms one injected failure at a different step of Enable. Enable must return null, and
// once the faults are cleared nothing of the partly built PDEV may remain.
TEST_F(PdevLife, EveryEnableFailureFreesWhatWasBuilt) {
  struct Case {
    const char* what;
    void (*arm)();
  };
  const Case cases[] = {
      {"driver files", [] { pxl::FailCall(pxl::PlatformCall::kGetPrinterDriver, ERROR_NOT_ENOUGH_MEMORY); }},
      {"driver module", [] { gdi::FailNext(gdi::EngFault::kLoadModule); }},
      {"palette", [] { gdi::FailNext(gdi::EngFault::kCreatePalette); }},
      {"heap", [] { pxl::heap::FailNextCreate(); }},
      {"first allocation", [] { pxl::heap::FailAllocation(0); }},
      // The second allocation of the PDEV heap (the substitution table, once
      // the fourth, is now loaded on first use).
      {"a later allocation", [] { pxl::heap::FailAllocation(1); }},
  };
  for (const Case& c : cases) {
    // Armed just before Enable, so the fault lands in that call and not in an earlier one.
    c.arm();
    EXPECT_EQ(Enable(), nullptr) << c.what;
    // All three fault sources are cleared before the leak check, so a fault still armed cannot
    // spill into the next case.
    pxl::ClearFailures();
    gdi::ClearEngineFaults();
    pxl::heap::ClearFaults();
    ExpectNothingLeft();
  }
}

// Both null and a copy of a live PDEV with dwSignatureEnd zeroed must be refused by every entry
// point listed. A correct layout alone must not pass.
TEST_F(PdevLife, EntryPointsRefuseAnythingButALivePdev) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // A byte copy, so the forged PDEV differs from the live one only in its end signature.
  PDEV forged = *pdev;
  forged.dwSignatureEnd = 0;
  SURFOBJ so{};
  for (DHPDEV bad : {static_cast<DHPDEV>(nullptr), reinterpret_cast<DHPDEV>(&forged)}) {
    so.dhpdev = bad;
    SetLastError(0);
    // Only DrvEnableSurface and DrvBitBlt are checked for ERROR_INVALID_PARAMETER; the calls
    // between them are checked for FALSE alone.
    EXPECT_EQ(DrvEnableSurface(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DrvStartDoc(&so, nullptr, 1));
    EXPECT_FALSE(DrvStartPage(&so));
    EXPECT_FALSE(DrvSendPage(&so));
    EXPECT_FALSE(DrvEndDoc(&so, 0));
    // The bad PDEV is the old one here, and a live new PDEV must not make the call succeed.
    EXPECT_FALSE(DrvResetPDEV(bad, reinterpret_cast<DHPDEV>(pdev)));
    EXPECT_FALSE(DrvBitBlt(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Text without its string, font and brush is refused, with a live PDEV too.
  so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  // A live PDEV does not help here: all-null text arguments still give ERROR_INVALID_PARAMETER.
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DrvQueryFont(reinterpret_cast<DHPDEV>(pdev), 0, 0, nullptr), nullptr);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// Capability and device-info buffers are 8 bytes longer than their structures and filled with
// 0xEE. For sizes 0, 8 and 100, DrvEnablePDEV must leave every byte from the given size onward
// unchanged. With at least 8 bytes, the first two ULONGs must be 0x400 and DT_RASPRINTER.
TEST_F(PdevLife, ShortCapabilityBuffersGetOnlyTheirFirstBytes) {
  for (ULONG size : {0u, 8u, 100u}) {
    std::vector<BYTE> caps(sizeof(GDIINFO) + 8, 0xEE);
    std::vector<BYTE> info(sizeof(DEVINFO) + 8, 0xEE);
    PDEV* pdev = reinterpret_cast<PDEV*>(DrvEnablePDEV(
        nullptr, nullptr, 0, nullptr, size, reinterpret_cast<ULONG*>(caps.data()), size,
        reinterpret_cast<DEVINFO*>(info.data()), hdev_, const_cast<LPWSTR>(kPrinter), printer_));
    ASSERT_NE(pdev, nullptr) << size;
    // Starting at the given size covers both the rest of the structure and the 8 guard bytes.
    for (size_t i = size; i < caps.size(); ++i) ASSERT_EQ(caps[i], 0xEE) << size << " " << i;
    for (size_t i = size; i < info.size(); ++i) ASSERT_EQ(info[i], 0xEE) << size << " " << i;
    if (size >= 8) {
      ULONG head[2];
      std::memcpy(head, caps.data(), 8);
      EXPECT_EQ(head[0], 0x400u);
      EXPECT_EQ(head[1], DT_RASPRINTER);
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  ExpectNothingLeft();
}

// Items 1028 and 413 are set on a live PDEV before FillDevInfo reads them. Item 1028 at 1 with job
// mode 0 gives caps 0x11F; item 1028 at 0, or job mode 1, gives 0x211F. The cases differ only by
// 0x2000. Fonts, dither format and palette are the same in every case.
TEST_F(PdevLife, JournalingIsRefusedForFaxOrWhenThePrinterSaysSo) {
  struct Case {
    WORD journal;  // item 1028
    WORD jobMode;  // item 413: 1 is fax
    FLONG caps;
  };
  for (const Case& c : {Case{1, 0, 0x11F}, Case{0, 0, 0x211F}, Case{1, 1, 0x211F}}) {
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    SetItem(pdev, 1028, c.journal);
    SetItem(pdev, 413, c.jobMode);
    DEVINFO info{};
    ASSERT_TRUE(FillDevInfo(pdev, sizeof(info), &info));
    EXPECT_EQ(info.flGraphicsCaps, c.caps) << c.journal << " " << c.jobMode;
    EXPECT_EQ(info.iDitherFormat, BMF_24BPP);
    EXPECT_EQ(std::u16string(info.lfAnsiFixFont.lfFaceName), u"Courier New");
    EXPECT_EQ(info.lfAnsiFixFont.lfPitchAndFamily, 49);
    EXPECT_EQ(std::u16string(info.lfAnsiVarFont.lfFaceName), u"Arial");
    gdi::PaletteRecord palette{};
    ASSERT_TRUE(gdi::GetPaletteRecord(info.hpalDefault, &palette));
    EXPECT_EQ(palette.mode, PAL_BGR);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  ExpectNothingLeft();
}

// Only plain decimal digits parse. Empty text, a letter, a sign, a leading space, or 11 digits
// beyond LONG's range must all fail.
TEST(PdevNumbers, ModelStringNumbersAreDigitsOnly) {
  struct Case {
    const char16_t* text;
    bool ok;
    LONG value;
  };
  for (const Case& c : {Case{u"128", true, 128}, Case{u"0", true, 0}, Case{u"", false, 0},
                        Case{u"12a", false, 0}, Case{u"-1", false, 0}, Case{u" 34", false, 0},
                        Case{u"99999999999", false, 0}}) {
    // A sentinel: a failed parse must leave it unchanged.
    LONG value = -7;
    EXPECT_EQ(ParseModelStringNumber(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -7);
  }
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// The engine's own path: the printer's driver library is loaded, enabled,
// given a document with pages, and unloaded, with nothing left behind.
TEST_F(PdevLife, PrintingThroughTheEngineLoadsAndUnloadsTheDriverCleanly) {
  // Creating a DC for the printer makes the engine load the driver library once. After DeleteDC,
  // the count of loaded drivers and the count of live DCs must both be zero.
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  EXPECT_EQ(gdi::LoadedDrivers(), 1u);
  gdi::DcRecord record{};
  ASSERT_TRUE(gdi::GetDcRecord(dc, &record));
  EXPECT_EQ(record.gdiinfo.ulTechnology, DT_RASPRINTER);
  EXPECT_GT(record.gdiinfo.ulHorzRes, 0u);
  // GetDeviceCaps must report the horizontal resolution from the GDIINFO the engine stored for
  // this DC.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), static_cast<int>(record.gdiinfo.ulHorzRes));
  DOCINFOW doc{sizeof(DOCINFOW), u"Engine document", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  for (int page = 0; page < 3; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDocW(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(gdi::LoadedDrivers(), 0u);
  EXPECT_EQ(gdi::LiveDcs(), 0u);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// A reset in the middle of a reversed document: the recording moves to the
// new PDEV, the old one goes, and the end removes the recording.
TEST_F(PdevLife, AResetThroughTheEngineKeepsTheDocumentAndItsRecording) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW doc{sizeof(DOCINFOW), u"Reset document", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // After one page the sample model already has one recording file in the temp folder, because its
  // pages are reordered.
  EXPECT_EQ(pxl::TempFolderFileCount(), 1u) << "the sample model's side tray takes pages face up";
  // Landscape is requested through DM_ORIENTATION in the devmode passed to ResetDCW, which makes
  // the engine switch this DC to a new PDEV.
  DRVDEVMODE dm = Defaults();
  dm.dm.dmFields |= DM_ORIENTATION;
  dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(ResetDCW(dc, &dm.dm), dc);
  gdi::DcRecord record{};
  ASSERT_TRUE(gdi::GetDcRecord(dc, &record));
  // The DC now points at the new PDEV. It must keep the page count, the open recording file and
  // the document name, and the landscape request must rotate its form.
  auto* pdev = reinterpret_cast<PDEV*>(record.dhpdev);
  EXPECT_EQ(pdev->nPagesStarted, 1);
  EXPECT_NE(pdev->reorder.pFile, nullptr);
  EXPECT_EQ(std::u16string(pdev->pwszDocName), u"Reset document");
  EXPECT_EQ(pdev->formPaper.bRotated, 1u);
  // Still one file: the recording was handed to the new PDEV, not copied.
  EXPECT_EQ(pxl::TempFolderFileCount(), 1u);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDocW(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  // After EndDocW and DeleteDC, the recording file must be gone as well.
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest
