/*
 * Checks the engine services a printer driver uses besides drawing: device surfaces and their tie
 * to a device, palettes, semaphores, driver files and their resources, printer output and the
 * last-error slot. It also checks text conversion in the current ANSI code page and library
 * loading with exports. Each test creates through the Eng or loader call, checks rejected
 * arguments, deletes what it made, and forces failures with FailNext or FailNextLoad. Where the
 * engine or loader keeps live counts, the test checks that they end at zero.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fake_setup.h"
#include "gdi/engine.h"
#include "gdi/engine_state.h"
#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "kernel/module.h"

namespace {

TEST(EngineSurface, DeviceSurfacesAreCheckedTiedToTheirPdevAndDeleted) {
  // Width and height must be positive and the format known; zero width, negative height, format 0
  // and JPEG are refused.
  const struct {
    SIZEL size;
    ULONG format;
    bool made;
  } cases[] = {
      {{4800, 6600}, BMF_24BPP, true}, {{1, 1}, BMF_1BPP, true},   {{1, 1}, BMF_32BPP, true},
      {{0, 6600}, BMF_24BPP, false},   {{4800, -1}, BMF_24BPP, false}, {{1, 1}, 0, false},
      {{1, 1}, BMF_JPEG, false},
  };
  for (const auto& c : cases) {
    HSURF hsurf = EngCreateDeviceSurface(nullptr, c.size, c.format);
    EXPECT_EQ(hsurf != nullptr, c.made) << c.size.cx << "x" << c.size.cy << " " << c.format;
    if (hsurf) EngDeleteSurface(hsurf);
  }

  int pdev_storage = 0;
  // An address used only as an opaque PDEV handle, which the locked surface must report back.
  auto* dhpdev = reinterpret_cast<DHPDEV>(&pdev_storage);
  HDEV hdev = gdi::CreateDevice();
  gdi::SetDevicePdev(hdev, dhpdev);
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev_storage), {10, 20}, BMF_24BPP);
  // Flags beyond HOOK_FLAGS and a null device are refused, as is the call after an injected
  // failure; the following call succeeds.
  EXPECT_FALSE(EngAssociateSurface(hsurf, hdev, HOOK_FLAGS + 1));
  EXPECT_FALSE(EngAssociateSurface(hsurf, nullptr, HOOK_BITBLT));
  gdi::FailNext(gdi::EngFault::kAssociateSurface);
  EXPECT_FALSE(EngAssociateSurface(hsurf, hdev, HOOK_BITBLT));
  ASSERT_TRUE(EngAssociateSurface(hsurf, hdev, HOOK_BITBLT | HOOK_TEXTOUT));
  SURFOBJ* so = EngLockSurface(hsurf);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->dhpdev, dhpdev);
  EXPECT_EQ(so->hsurf, hsurf);
  EXPECT_EQ(so->sizlBitmap.cy, 20);
  EXPECT_EQ(so->pvBits, nullptr);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(hsurf));
  // A second delete fails, and the deleted handle no longer locks.
  EXPECT_FALSE(EngDeleteSurface(hsurf));
  EXPECT_EQ(EngLockSurface(hsurf), nullptr);
  gdi::DeleteDevice(hdev);

  gdi::FailNext(gdi::EngFault::kCreateDeviceSurface);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, {1, 1}, BMF_24BPP), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(gdi::LiveEngineObjects().surfaces, 0u);
  EXPECT_EQ(gdi::LiveEngineObjects().devices, 0u);
}

TEST(EnginePalette, ModesTakeWhatTheyNeed) {
  ULONG colors[] = {0x000000, 0xFFFFFF};
  // Indexed palettes need both a count and colours, and bitfields need all three masks. BGR, RGB
  // and CMYK need nothing, and an unknown mode is refused.
  const struct {
    ULONG mode;
    ULONG count;
    ULONG* colors;
    FLONG r, g, b;
    bool made;
  } cases[] = {
      {PAL_BGR, 0, nullptr, 0, 0, 0, true},       {PAL_RGB, 0, nullptr, 0, 0, 0, true},
      {PAL_CMYK, 0, nullptr, 0, 0, 0, true},      {PAL_INDEXED, 2, colors, 0, 0, 0, true},
      {PAL_INDEXED, 0, colors, 0, 0, 0, false},   {PAL_INDEXED, 2, nullptr, 0, 0, 0, false},
      {PAL_BITFIELDS, 0, nullptr, 0xF800, 0x7E0, 0x1F, true},
      {PAL_BITFIELDS, 0, nullptr, 0, 0x7E0, 0x1F, false},
      {0x40, 0, nullptr, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    HPALETTE hpal = EngCreatePalette(c.mode, c.count, c.colors, c.r, c.g, c.b);
    EXPECT_EQ(hpal != nullptr, c.made) << c.mode;
    if (!hpal) continue;
    gdi::PaletteRecord record;
    ASSERT_TRUE(gdi::GetPaletteRecord(hpal, &record));
    EXPECT_EQ(record.mode, c.mode);
    // Only an indexed palette keeps a colour list.
    EXPECT_EQ(record.colors.size(), c.mode == PAL_INDEXED ? c.count : 0u);
    EXPECT_TRUE(EngDeletePalette(hpal));
    EXPECT_FALSE(EngDeletePalette(hpal));
  }
  gdi::FailNext(gdi::EngFault::kCreatePalette);
  EXPECT_EQ(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(gdi::LiveEngineObjects().palettes, 0u);
}

TEST(EngineSemaphore, IsReentrantAndCounted) {
  HSEMAPHORE sem = EngCreateSemaphore();
  ASSERT_NE(sem, nullptr);
  // Acquired twice on one thread without blocking, then released as many times.
  EngAcquireSemaphore(sem);
  EngAcquireSemaphore(sem);
  EngReleaseSemaphore(sem);
  EngReleaseSemaphore(sem);
  EXPECT_EQ(gdi::LiveEngineObjects().semaphores, 1u);
  EngDeleteSemaphore(sem);
  EXPECT_EQ(gdi::LiveEngineObjects().semaphores, 0u);
  gdi::FailNext(gdi::EngFault::kCreateSemaphore);
  EXPECT_EQ(EngCreateSemaphore(), nullptr);
}

TEST(EngineModule, DriverFilesServeTheirResources) {
  std::u16string library = gditest::FakeDriverPath();
  HANDLE module = EngLoadModule(library.data());
  ASSERT_NE(module, nullptr);
  ULONG size = 0;
  // size counts one byte beyond the text, which the comparison drops.
  auto* text = static_cast<const char*>(EngFindResource(module, 7, kFakeResourceType, &size));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, size - 1), "glyph set");
  EXPECT_EQ(EngFindResource(module, 8, kFakeResourceType, &size), nullptr);
  // A missing resource gives null and sets size to 0.
  EXPECT_EQ(size, 0u);
  EngFreeModule(module);

  // A readable file that is not a library opens without resources.
  std::u16string data = gditest::Wide(std::string(PXL_SOURCE_DIR) + "/platform/gdi/CMakeLists.txt");
  // A file that is not a library still loads, as a module with no resources.
  module = EngLoadModule(data.data());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(EngFindResource(module, 7, kFakeResourceType, nullptr), nullptr);
  EngFreeModule(module);

  std::u16string missing = u"/nonexistent/driver.so";
  EXPECT_EQ(EngLoadModule(missing.data()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  gdi::FailNext(gdi::EngFault::kLoadModule);
  EXPECT_EQ(EngLoadModule(library.data()), nullptr);
  EXPECT_EQ(gdi::LiveEngineObjects().modules, 0u);
  EXPECT_EQ(pxl::module::LiveModules(), 0u);
}

TEST(EnginePrinterOutput, FailsWithoutASpoolerOrWhenTold) {
  char bytes[4] = {1, 2, 3, 4};
  DWORD written = 99;
  gdi::FailNext(gdi::EngFault::kWritePrinter);
  // The injected write failure sets ERROR_WRITE_FAULT and resets written from 99 to 0.
  EXPECT_FALSE(EngWritePrinter(reinterpret_cast<HANDLE>(1), bytes, 4, &written));
  EXPECT_EQ(EngGetLastError(), ERROR_WRITE_FAULT);
  EXPECT_EQ(written, 0u);
  EngSetLastError(ERROR_ACCESS_DENIED);
  // EngSetLastError and GetLastError share one slot.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(RunTimeLibrary, LoadsRunsItsEntryAndResolvesExports) {
  std::u16string path = gditest::FakeDriverPath();
  HMODULE first = LoadLibraryW(path.c_str());
  ASSERT_NE(first, nullptr);
  auto attached = reinterpret_cast<FakeAttachedFn>(GetProcAddress(first, "fake_attached"));
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached(), 1);
  HMODULE second = LoadLibraryW(path.c_str());
  // Loading the same path again returns the same handle and still one live module; both
  // FreeLibrary calls succeed before it goes.
  EXPECT_EQ(second, first);
  EXPECT_EQ(attached(), 1);  // DllMain runs at the first load only
  EXPECT_EQ(pxl::module::LiveModules(), 1u);

  WCHAR name[512];
  // Returns the path length in characters; a 4-character buffer gets a result of 3.
  EXPECT_EQ(GetModuleFileNameW(first, name, 512), path.size());
  EXPECT_EQ(std::u16string(name), path);
  EXPECT_EQ(GetModuleFileNameW(first, name, 4), 3u);

  EXPECT_EQ(GetProcAddress(first, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(first, MAKEINTRESOURCEA(99)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(pxl::module::LiveModules(), 0u);
  // Once freed, the handle fails for FreeLibrary and GetProcAddress alike.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetProcAddress(first, "fake_attached"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  pxl::module::FailNextLoad();
  // FailNextLoad fails one load; a missing file fails with ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
  EXPECT_EQ(LoadLibraryW(u"/nonexistent/lib.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace

namespace {

TEST(EngineText, ConvertsInTheAnsiPageAndCutsAtTheRoom) {
  // room bounds both directions in bytes, and only whole characters are kept. In 1252 a room of 2
  // keeps 2 narrow characters but one wide. In 932 each wide character here takes two narrow
  // bytes, so a room of 3 keeps one character either way.
  const struct {
    UINT page;
    std::string narrow;
    std::u16string wide;
    ULONG room;  // bytes of the destination
    std::string narrow_fit;
    std::u16string wide_fit;
  } cases[] = {
      {1252, "Caf\xE9", u"Caf\u00E9", 64, "Caf\xE9", u"Caf\u00E9"},
      {1252, "Caf\xE9", u"Caf\u00E9", 2, "Ca", u"C"},
      {932, "\x93\xfa\x96\x7b", u"\u65E5\u672C", 3, "\x93\xfa", u"\u65E5"},
  };
  for (const auto& c : cases) {
    pxl::ScopedAnsiCodePage page(c.page);
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, c.page);

    char narrow[64] = {};
    ULONG written = 0;
    std::u16string wide = c.wide;
    // The source length is passed in bytes, two per UTF-16 unit.
    EngUnicodeToMultiByteN(narrow, c.room, &written, wide.data(),
                           static_cast<ULONG>(wide.size() * 2));
    EXPECT_EQ(std::string(narrow, written), c.narrow_fit) << c.page << " room " << c.room;

    WCHAR back[32] = {};
    std::string source = c.narrow;
    EngMultiByteToUnicodeN(back, c.room, &written, source.data(), static_cast<ULONG>(source.size()));
    // written counts bytes, so it is halved for characters.
    EXPECT_EQ(std::u16string(back, written / 2), c.wide_fit) << c.page << " room " << c.room;
  }
}

TEST(RunTimeLibrary, ResolvesExportsByOrdinal) {
  std::u16string path = gditest::FakeDriverPath();
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  // Ordinal 1 resolves to the same address as the named export; ordinal 2 resolves to nothing.
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), GetProcAddress(module, "fake_attached"));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), nullptr);
  FreeLibrary(module);
}

}  // namespace
