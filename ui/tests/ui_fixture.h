// The user-interface library as the spooler loads it, over a state folder
// with printers on the sample model, the plain model (no custom sizes, no
// installed options) and the model with two custom sizes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "kernel/module.h"
#include "model/conversions.h"
#include "registry/platform_control.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui/pxlui.h"
#include "user/test_driver.h"
#include "win/winspool.h"

namespace uitest {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline constexpr char16_t kSample[] = u"Sample";
inline constexpr char16_t kPlain[] = u"Plain";
inline constexpr char16_t kFewCustom[] = u"Few Custom";

// Installs a driver on the model with the given user-interface library and
// the renderer of the build, and adds a printer on it: a printer to print on.
inline void AddDriverAndPrinter(const char16_t* printer, const char16_t* driver, const std::string& model,
                                std::u16string config) {
  std::u16string data = Wide(model);
  std::u16string render = Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
  DRIVER_INFO_2W info{};
  info.cVersion = 3;
  info.pName = const_cast<LPWSTR>(driver);
  info.pDriverPath = render.data();
  info.pDataFile = data.data();
  info.pConfigFile = config.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  pxltest::AddPrinterOnDriver(printer, driver);
}

// Opens a printer with the access asked for, remembering the handle.
inline HANDLE OpenPrinterFor(const char16_t* printer, ACCESS_MASK access, std::vector<HANDLE>* opened) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, &defaults));
  opened->push_back(h);
  return h;
}

// Answers every message box as its default button would, keeping each box
// in `seen` when one is given.
inline void AnswerBoxesByDefault(std::vector<pxl::user::MessageBoxCall>* seen = nullptr) {
  pxl::user::ClearMessageBoxes();
  pxl::user::SetMessageBoxHandler([seen](const pxl::user::MessageBoxCall& box) {
    if (seen != nullptr) seen->push_back(box);
    return pxl::user::DefaultMessageBoxAnswer(box.type);
  });
}

// Closes the printers a test opened and forgets its boxes and dialog
// scripts.
inline void EndSheetTest(const std::vector<HANDLE>& opened) {
  for (HANDLE h : opened) ClosePrinter(h);
  pxl::user::ClearMessageBoxes();
  pxl::user::ClearDialogScripts();
}

// Runs a document sheet through `properties` (the spooler's
// DocumentPropertiesW, or the library's own DrvDocumentProperties) with a
// prompt; `script` acts on the sheet's first page. The output DEVMODE starts
// as 0xCC bytes.
using DocumentPropertiesFn = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
inline LONG RunDocumentSheet(DocumentPropertiesFn properties, HANDLE printer, const char16_t* name,
                             std::vector<BYTE>* out, DWORD extra, std::function<void(HWND frame, HWND page)> script) {
  out->assign(DRVDEVMODE_SIZE, 0xCC);
  pxl::commctrl::ScriptPropertySheet([script](HWND frame) {
    script(frame, reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)));
  });
  return properties(nullptr, printer, const_cast<LPWSTR>(name), reinterpret_cast<DEVMODEW*>(out->data()), nullptr,
                    DM_IN_PROMPT | DM_OUT_BUFFER | extra);
}

// The exports, found by name in the loaded library.
struct Exports {
  PFN_DrvDeviceCapabilities capabilities = nullptr;
  PFN_DevQueryPrintEx query_print = nullptr;
  PFN_DrvConvertDevMode convert = nullptr;
  PFN_DrvPrinterEvent printer_event = nullptr;
  PFN_DrvUpgradePrinter upgrade = nullptr;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(Wide(PXLUI_LIBRARY).c_str());
    ASSERT_NE(library_, nullptr);
    ui_.capabilities = reinterpret_cast<PFN_DrvDeviceCapabilities>(GetProcAddress(library_, "DrvDeviceCapabilities"));
    ui_.query_print = reinterpret_cast<PFN_DevQueryPrintEx>(GetProcAddress(library_, "DevQueryPrintEx"));
    ui_.convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(library_, "DrvConvertDevMode"));
    ui_.printer_event = reinterpret_cast<PFN_DrvPrinterEvent>(GetProcAddress(library_, "DrvPrinterEvent"));
    ui_.upgrade = reinterpret_cast<PFN_DrvUpgradePrinter>(GetProcAddress(library_, "DrvUpgradePrinter"));
    ASSERT_TRUE(ui_.capabilities && ui_.query_print && ui_.convert && ui_.printer_event && ui_.upgrade);
    AddPrinter(kSample, u"Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kPlain, u"Plain Driver", std::string(UI_TEST_MODELS) + "/PLAIN.DDD");
    AddPrinter(kFewCustom, u"Few Custom Driver", std::string(UI_TEST_MODELS) + "/FEWCUSTOM.DDD");
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::ClearFailures();
    FreeLibrary(library_);
  }

  // The driver is installed without a user-interface library, so adding the
  // printer does not set it up: the tests call the library themselves.
  void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    AddDriverAndPrinter(printer, driver, model, u"libpxlui.so");
  }

  HANDLE Open(const char16_t* printer) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, &defaults));
    opened_.push_back(h);
    return h;
  }

  // Sets the printer up as adding it through the spooler does.
  void Initialize(const char16_t* printer) {
    EXPECT_TRUE(ui_.printer_event(const_cast<LPWSTR>(printer), PRINTER_EVENT_INITIALIZE, 0, 0));
  }

  // DeviceCapabilities as an application calls it: the count, then the array.
  template <typename T>
  std::vector<T> Ask(const char16_t* printer, WORD index, std::size_t per_entry = 1) {
    HANDLE h = Open(printer);
    const DWORD count = ui_.capabilities(h, const_cast<LPWSTR>(printer), index, nullptr, nullptr);
    EXPECT_NE(count, GDI_ERROR) << "index " << index;
    if (count == GDI_ERROR) return {};
    std::vector<T> out(count * per_entry);
    EXPECT_EQ(ui_.capabilities(h, const_cast<LPWSTR>(printer), index, out.data(), nullptr), count);
    return out;
  }

  DWORD Value(const char16_t* printer, WORD index) {
    return ui_.capabilities(Open(printer), const_cast<LPWSTR>(printer), index, nullptr, nullptr);
  }

  // Names of fixed width, cut at their terminator.
  static std::vector<std::u16string> Names(const std::vector<WCHAR>& flat, std::size_t width) {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i + width <= flat.size(); i += width) {
      std::u16string n(flat.data() + i, width);
      names.push_back(n.substr(0, n.find(u'\0')));
    }
    return names;
  }

  pxltest::ScopedStateDir state_;
  HMODULE library_ = nullptr;
  Exports ui_;
  std::vector<HANDLE> opened_;
};

}  // namespace uitest
