// The saved settings of the printer's model as the registry holds them:
// any subkeys and values in the model's "UserSetting" key (sets whose
// records are of any bytes, sizes and types, names and comments of any
// length, read-only flags, the store's check and backup values of a save
// cut short or damaged, values of other programs). The document sheet's
// saved-settings page loads the store and shows it; the user chooses a
// set, may apply it to the sheet, delete it or save the working settings
// as a new set (each change saves the list over what the key held), and
// OK hands the sheet's settings back: they hold only values their items
// allow, and print a page the strict decoder reads back.
//
// Input: u8 actions (bit 0: the chosen set is applied, bit 1: it is
// deleted, bit 2: the working settings are saved as a new set, bit 3: a
// page is printed with the sheet's settings), u8 the line of the list
// chosen, then the key's values (fuzz/common/store_values.h; the subkeys
// are the sets' own and others, the names the sets' values, then the
// store's mechanism's). The key is emptied before each input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "input_reader.h"
#include "store_values.h"
#include "ui_printer.h"
#include "user/test_driver.h"
#include "user_settings/user_settings.h"
#include "win/winreg.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Saved Settings Printer";
constexpr int kSavedPage = 5;  // the page's place in the document sheet
constexpr int kSets = 1400, kSaveAs = 1401, kDelete = 1403, kApply = 1404;
constexpr int kSaveAsTemplate = 521, kNameCombo = 1410, kAccept = 1092;
constexpr std::size_t kMostValues = 160;

struct Setup {
  fuzzcommon::UiPrinter printer;
  std::u16string key;  // the model's store
  std::vector<std::u16string> subkeys;
  std::vector<std::u16string> names;
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Numbered(const char* prefix, int n, bool two_digits) {
  return Wide(prefix + std::string(two_digits && n < 10 ? "0" : "") + std::to_string(n));
}

void MakeSetup() {
  auto* s = new Setup;
  s->printer = fuzzcommon::MakeUiPrinter(kPrinter, PXLREND_LIBRARY);
  Check(UserSettingKeyPath(s->printer.model, &s->key));
  for (int n = 1; n <= 21; ++n) s->subkeys.push_back(Numbered("flag", n, true));
  for (const char16_t* other : {u"flag1", u"FLAG03", u"flag02\\inner", u"other"}) s->subkeys.push_back(other);
  for (const char16_t* name : {u"PrintName", u"Comment", u"ReadOnly", u"DevMode", u"UserSettingCheck",
                               u"UserSettingBackupCheck"})
    s->names.push_back(name);
  for (int n = 1; n <= 16; ++n) s->names.push_back(Numbered("UserSettingBackup", n, false));
  g_setup = s;
}

void Run(std::uint8_t actions, int line) {
  const fuzzcommon::UiPrinter& printer = g_setup->printer;
  std::vector<BYTE> settings;
  const bool ok = fuzzcommon::RunCheckedSheet(
      printer.sample->handle, kPrinter, kSavedPage, printer.model, printer.stored,
      [&](HWND page) {
        pxl::user::Choose(page, kSets, line);
        if (actions & 1) pxl::user::Click(page, kApply);
        if (actions & 2) pxl::user::Click(page, kDelete);
        if (actions & 4) {
          pxl::user::ScriptDialog(kSaveAsTemplate, [](HWND dialog) {
            pxl::user::Type(dialog, kNameCombo, u"Fuzz set");
            pxl::user::Click(dialog, kAccept);
          });
          pxl::user::Click(page, kSaveAs);
          pxl::user::ClearDialogScripts();
        }
      },
      &settings);
  if (ok && (actions & 8))
    fuzzcommon::PrintPage(kPrinter, reinterpret_cast<const DEVMODEW*>(settings.data()), printer.output);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeSetup();
  // Each action once first (the defaults set stored and printed, a set
  // saved, applied and deleted), so that what the window, font and printing
  // services set up once for the process is not taken for an input's leak.
  for (const std::uint8_t actions : {8, 4, 1, 2}) Run(actions, actions == 8 ? 0 : 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 128 * 1024) return 0;
  fuzzcommon::InputReader in{data, size};
  const std::uint8_t actions = in.U8();
  const int line = in.U8();
  fuzzcommon::ReplaceStoreValues(g_setup->key, in, g_setup->subkeys, g_setup->names, kMostValues);
  Run(actions, line);
  return 0;
}
