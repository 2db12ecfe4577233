// The default watermarks of the resource library: "RCWM" resources of any
// bytes (a translated or replaced resource library brings its own), read
// when the document sheet's watermark page starts the machine's store of
// watermarks with the default set (the store is absent before each input)
// and again when the user asks for the defaults back on that page. The
// page shows what it read; the sheet's settings, handed back with OK, hold
// only values their items allow; nothing may read outside a resource.
//
// The driver's resource library is a directory the target fills: the real
// library's entries, with the "RCWM" ones replaced by the input's, each in a
// buffer of exactly its size.
//
// Input: u8 whether the page's defaults button is pressed (bit 0), then up
// to twenty resources 256, 257, ..., each u8 length and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "ui_printer.h"
#include "ui/pxlui.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "win/winreg.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Stamps Printer";
constexpr int kWatermarkPage = 3;  // the page's place in the document sheet
constexpr int kDefaultsButton = 1090;
constexpr UINT kStoreBaseString = 5016;        // the key the stores of the models are under
constexpr unsigned kFirstDefault = 256;
constexpr int kMostDefaults = 20;

struct Setup {
  fuzzcommon::UiPrinter printer;
  std::u16string store_base;
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsDefaultStamp(const PxlResourceEntry& e) { return e.type_name != nullptr && std::u16string(e.type_name) == u"RCWM"; }

void MakeSetup() {
  auto* s = new Setup;
  // The real entries but the defaults; no page is printed.
  s->printer = fuzzcommon::MakeUiPrinter(kPrinter, nullptr, IsDefaultStamp);
  const fuzzcommon::UiResources* resources = s->printer.resources;
  Check(resources->fixed + kMostDefaults < resources->capacity);
  WCHAR base[260] = {};
  Check(LoadStringW(resources->module, kStoreBaseString, base, 260) > 0);
  s->store_base = base;
  g_setup = s;
}

// The document sheet with its watermark page shown; OK hands its settings
// back.
void RunSheet(bool press_defaults) {
  std::vector<BYTE> out;
  const fuzzcommon::UiPrinter& printer = g_setup->printer;
  fuzzcommon::RunCheckedSheet(printer.sample->handle, kPrinter, kWatermarkPage, printer.model, printer.stored,
                              [&](HWND page) {
                                if (press_defaults) pxl::user::Click(page, kDefaultsButton);
                              },
                              &out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeSetup();
  // A sheet of the library's own defaults first, so that what the window
  // and font services set up once for the process is not taken for an
  // input's leak.
  RunSheet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) return 0;
  const bool press_defaults = (data[0] & 1) != 0;
  std::vector<std::vector<unsigned char>> stamps;
  for (std::size_t at = 1; at < size && stamps.size() < kMostDefaults;) {
    std::size_t n = data[at++];
    if (n > size - at) n = size - at;
    stamps.emplace_back(data + at, data + at + n);
    at += n;
  }
  PxlResourceEntry* directory = g_setup->printer.resources->directory;
  std::size_t entries = g_setup->printer.resources->fixed;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // An empty resource is a null pointer, which would end the directory.
    if (stamps[i].empty()) stamps[i].reserve(1);
    directory[entries++] = PxlResourceEntry{u"RCWM", 0, static_cast<unsigned>(kFirstDefault + i), stamps[i].data(),
                                            static_cast<unsigned>(stamps[i].size())};
  }
  directory[entries] = PxlResourceEntry{};
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, g_setup->store_base.c_str());

  RunSheet(press_defaults);
  return 0;
}
