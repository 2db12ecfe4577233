// The machine's store of named watermarks as the registry holds it: any
// values in the model's "Stamps" key (records of any bytes, sizes and
// types, the count, the store's check and backup values of a save cut
// short or damaged, values of other programs). The document sheet's
// watermark page loads the store and shows it; the user chooses one of its
// entries, may delete it or add it again, and OK saves the list over what
// the key held and hands the settings back; those settings, which hold
// only values their items allow, print a page whose watermark the strict
// decoder reads back.
//
// The print host reads the same store to print the watermark a document
// names by its number.
//
// Input: u8 actions (bit 0: the chosen entry is deleted, bit 1: it is added
// as a new watermark, bit 2: a page is printed with the settings, bit 3:
// the print host chooses instead of the sheet), u8 the list entry chosen
// (0 no watermark, 1 the custom one, 2.. the stored ones; for the print
// host the watermark's number), then the key's values (fuzz/common/store_values.h; the
// names are the store's own, then its mechanism's, then others). The key
// is emptied before each input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "input_reader.h"
#include "store_values.h"
#include "ui_printer.h"
#include "user/test_driver.h"
#include "watermark_setting.h"
#include "watermarks/stamp_store.h"
#include "win/winreg.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Stored Stamps Printer";
constexpr int kWatermarkPage = 3;  // the page's place in the document sheet
constexpr int kList = 16103, kAdd = 16152, kDelete = 16153;
constexpr std::size_t kMostValues = 48;

struct Setup {
  fuzzcommon::UiPrinter printer;
  std::u16string key;  // the model's store
  std::vector<std::u16string> names;
  DRVDEVMODE defaults{};       // the printer's document settings, for the print host
  std::u16string ui_library;  // beside the resource library, as the print host finds it
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<std::u16string> ValueNames() {
  std::vector<std::u16string> names;
  for (int n = 1; n <= 20; ++n) names.push_back(Wide((n < 10 ? "RegStamp0" : "RegStamp") + std::to_string(n)));
  names.push_back(u"RegStampNum");
  names.push_back(u"StampsCheck");
  names.push_back(u"StampsBackupCheck");
  for (int n = 1; n <= 12; ++n) names.push_back(Wide("StampsBackup" + std::to_string(n)));  // the default set's backup has 10
  for (const char16_t* name : {u"RegStamp21", u"RegStamp00", u"regstamp05"}) names.push_back(name);
  return names;
}

void MakeSetup() {
  auto* s = new Setup;
  s->printer = fuzzcommon::MakeUiPrinter(kPrinter, PXLREND_LIBRARY);
  STAMPSTORE store;
  Check(OpenStampStore(s->printer.model, s->printer.resources->module, &store));
  s->key = store.key;
  s->names = ValueNames();
  Check(DrvDocumentProperties(nullptr, s->printer.sample->handle, const_cast<LPWSTR>(kPrinter), &s->defaults.dm, nullptr,
                              DM_OUT_BUFFER) == IDOK);
  const std::string resources_path = PXLRES_LIBRARY;
  s->ui_library = Wide(resources_path.substr(0, resources_path.rfind('/') + 1) + "libpxlui.so");
  g_setup = s;
}

// The watermark page: the entry chosen, deleted or added again, OK.
void RunSheet(std::uint8_t actions, int choice) {
  const fuzzcommon::UiPrinter& printer = g_setup->printer;
  std::vector<BYTE> settings;
  const bool ok = fuzzcommon::RunCheckedSheet(printer.sample->handle, kPrinter, kWatermarkPage, printer.model,
                                              printer.stored,
                                              [&](HWND page) {
                                                pxl::user::Choose(page, kList, choice);
                                                if (actions & 1) pxl::user::Click(page, kDelete);
                                                if (actions & 2) pxl::user::Click(page, kAdd);
                                              },
                                              &settings);
  if (ok && (actions & 4))
    fuzzcommon::PrintPage(kPrinter, reinterpret_cast<const DEVMODEW*>(settings.data()), printer.output);
}

// The print host: the stored watermark of that number made the job's.
void RunHost(std::uint8_t actions, int number) {
  DRVDEVMODE settings = g_setup->defaults;
  STAMPRECORD chosen{};
  std::string error;
  const bool ok = pxlprint::SetWatermark(g_setup->printer.model, g_setup->ui_library, std::to_string(number), &settings,
                                         &chosen, &error);
  if (!ok && error.empty()) std::abort();  // a refusal says why
  if (ok && (actions & 4)) fuzzcommon::PrintPage(kPrinter, &settings.dm, g_setup->printer.output);
}

void Run(std::uint8_t actions, int choice) {
  if (actions & 8) RunHost(actions, choice);
  else RunSheet(actions, choice);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeSetup();
  // The default set stored and one of it printed first, so that what the
  // window, font and printing services set up once for the process is not
  // taken for an input's leak.
  Run(4, 2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 64 * 1024) return 0;
  fuzzcommon::InputReader in{data, size};
  const std::uint8_t actions = in.U8();
  const int choice = in.U8();
  fuzzcommon::ReplaceStoreValues(g_setup->key, in, {}, g_setup->names, kMostValues);
  Run(actions, choice);
  return 0;
}
