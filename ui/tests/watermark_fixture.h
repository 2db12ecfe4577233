// What the watermark tests share: a state folder with printers on the
// sample and the rules models, the document sheet run through the spooler
// with its watermark page shown, and the machine's store of watermarks read
// and written as the registry holds it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "registry/platform_control.h"
#include "sheets/sheet_session.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "watermarks/stamp_record.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace wmtest {

inline constexpr char16_t kSamplePrinter[] = u"Watermark Sample";
inline constexpr char16_t kRulesPrinter[] = u"Watermark Rules";
// The stores of the two models (the base path is string 5016).
inline constexpr char16_t kSampleStore[] = u"Software\\PXL Driver\\Korvane ChromaPage C4520\\Stamps";
inline constexpr char16_t kRulesStore[] = u"Software\\PXL Driver\\Rules Printer\\Stamps";
inline constexpr int kWatermarkPage = 3;  // the page's place in the document sheet

inline std::u16string StampValueName(int number) {
  std::string n = "RegStamp" + std::string(number < 10 ? "0" : "") + std::to_string(number);
  return std::u16string(n.begin(), n.end());
}

// A record as a test writes one: text, face, size, and the rest plain.
inline STAMPRECORD Stamp(const std::u16string& text, const std::u16string& face = u"Liberation Sans",
                         WORD size = 480) {
  STAMPRECORD r{};
  text.copy(r.text, STAMP_TEXT_CHARS - 1);
  face.copy(r.face, STAMP_FACE_CHARS - 1);
  r.size = size;
  r.customColour = 0xFFFFFF;
  return r;
}

// The store's values as the registry holds them.
struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};
inline bool ReadStored(const char16_t* key, const std::u16string& name, StoredValue* out) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  bool ok = RegQueryValueExW(h, name.c_str(), nullptr, &out->type, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    out->bytes.assign(size, 0);
    ok = RegQueryValueExW(h, name.c_str(), nullptr, &out->type, out->bytes.data(), &size) == ERROR_SUCCESS;
  }
  RegCloseKey(h);
  return ok;
}
inline bool StoreExists(const char16_t* key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}
inline void WriteStored(const char16_t* key, const std::u16string& name, DWORD type, const void* data, DWORD size) {
  HKEY h = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, &disposition),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(h);
}
inline void WriteStoredStamp(const char16_t* key, int number, const STAMPRECORD& r) {
  WriteStored(key, StampValueName(number), REG_BINARY, &r, sizeof r);
}
// The records of RegStamp01 to RegStamp20 that are there, by number.
inline std::vector<std::pair<int, STAMPRECORD>> StoredStamps(const char16_t* key) {
  std::vector<std::pair<int, STAMPRECORD>> out;
  for (int n = 1; n <= 20; ++n) {
    StoredValue v;
    if (!ReadStored(key, StampValueName(n), &v) || v.bytes.size() != sizeof(STAMPRECORD)) continue;
    STAMPRECORD r{};
    std::memcpy(&r, v.bytes.data(), sizeof r);
    out.emplace_back(n, r);
  }
  return out;
}
// A field of a packed record as a value (a reference to it would be
// misaligned).
template <typename T>
T V(T value) {
  return value;
}
inline std::u16string TextOf(const STAMPRECORD& r) { return std::u16string(r.text, r.text + std::char_traits<char16_t>::length(r.text)); }

// A number setting of a DEVMODE's bytes, in the setting's own type.
inline void SetSettingNumber(std::vector<BYTE>* dm, ITEMID item, LONG value) {
  const ITEMDEF* def = LookupItem(item);
  ASSERT_NE(def, nullptr);
  ITEMVALUE v = ItemLong(value);
  if (def->type == ITEMTYPE_U16 || def->type == ITEMTYPE_I16) v = ItemWord(static_cast<WORD>(value));
  ASSERT_TRUE(SetItemValueChecked(item, reinterpret_cast<DRVDEVMODE*>(dm->data()), nullptr, -1, def->type, &v));
}

inline SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }

class WatermarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::AddDriverAndPrinter(kSamplePrinter, u"Watermark Sample Driver",
                                pxltest::BinaryDir() + "/data/models/KVC4520.DDD", uitest::Wide(PXLUI_LIBRARY));
    uitest::AddDriverAndPrinter(kRulesPrinter, u"Watermark Rules Driver", std::string(UI_TEST_MODELS) + "/RULES.DDD",
                                uitest::Wide(PXLUI_LIBRARY));
    sample_ = uitest::OpenPrinterFor(kSamplePrinter, PRINTER_ALL_ACCESS, &opened_);
    rules_ = uitest::OpenPrinterFor(kRulesPrinter, PRINTER_ALL_ACCESS, &opened_);
    pxl::user::ClearMessageBoxes();
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::user::ClearMessageBoxes();
    pxl::ResetUserIsAdministrator();
    pxl::ClearFailures();
  }

  // Runs the document sheet with the watermark page shown (and painted);
  // `script` acts on it. The sheet starts from `input` when one is given;
  // the settings handed back are in *out.
  LONG RunPage(HANDLE printer, const char16_t* name, std::vector<BYTE>* out, DWORD extra,
               std::function<void(HWND frame, HWND page)> script, const std::vector<BYTE>* input = nullptr) {
    out->assign(DRVDEVMODE_SIZE, 0xCC);
    pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kWatermarkPage));
      HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_NE(page, nullptr);
      pxl::user::Pump();
      script(frame, page);
    });
    std::vector<BYTE> in = input != nullptr ? *input : std::vector<BYTE>();
    return DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), reinterpret_cast<DEVMODEW*>(out->data()),
                               in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                               DM_IN_PROMPT | DM_OUT_BUFFER | (in.empty() ? 0 : DM_IN_BUFFER) | extra);
  }
  LONG RunSample(std::vector<BYTE>* out, std::function<void(HWND frame, HWND page)> script, DWORD extra = 0,
                 const std::vector<BYTE>* input = nullptr) {
    return RunPage(sample_, kSamplePrinter, out, extra, std::move(script), input);
  }
  // The printer's default settings, for a sheet to start from.
  std::vector<BYTE> Defaults(HANDLE printer, const char16_t* name) {
    std::vector<BYTE> dm(DRVDEVMODE_SIZE);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), reinterpret_cast<DEVMODEW*>(dm.data()),
                                  nullptr, DM_OUT_BUFFER),
              IDOK);
    return dm;
  }
  static void SetText(std::vector<BYTE>* dm, ITEMID item, const std::u16string& text) {
    const ITEMVALUE v = ItemText(text.c_str());
    ASSERT_TRUE(SetItemValueChecked(item, reinterpret_cast<DRVDEVMODE*>(dm->data()), nullptr, -1, ITEMTYPE_WTEXT, &v));
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) {
    return reinterpret_cast<const DRVDEVMODE*>(out.data());
  }
  static STAMPRECORD Active(const DRVDEVMODE* pdm) {
    STAMPRECORD r{};
    EXPECT_TRUE(ReadStampItems(StampColumn::Active, pdm, nullptr, &r));
    return r;
  }
  static LONG Number(const DRVDEVMODE* pdm, ITEMID item) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    EXPECT_EQ(GetItemValue(item, pdm, nullptr, &type, &size, &v), ITEM_OK);
    return type == ITEMTYPE_U16 ? v.w : type == ITEMTYPE_I16 ? v.s : v.l;
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
  std::vector<HANDLE> opened_;
};

}  // namespace wmtest
