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

#include "commctrl/prsht.h"
#include "driver_calls.h"
#include "kernel/module.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "sample_printer.h"
#include "ui/pxlui.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "win/winreg.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Stamps Printer";
constexpr int kWatermarkPage = 3;  // the page's place in the document sheet
constexpr int kDefaultsButton = 1090;
constexpr UINT kResourceLibraryString = 7000;  // the resource library's file, in the driver's own resources
constexpr UINT kStoreBaseString = 5016;        // the key the stores of the models are under
constexpr unsigned kFirstDefault = 256;
constexpr int kMostDefaults = 20;

struct Setup {
  fuzzprinter::SamplePrinter* sample = nullptr;
  HMODULE real = nullptr;  // the resource library whose entries the directory takes
  HMODULE resources = nullptr;
  PxlResourceEntry* directory = nullptr;
  std::size_t capacity = 0;
  std::size_t fixed = 0;  // the entries every input keeps
  std::u16string own_name;
  std::u16string store_base;
  MODELDB* model = nullptr;
  PRINTERDATA stored{};
};
Setup* g_setup = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool IsDefaultStamp(const PxlResourceEntry& e) { return e.type_name != nullptr && std::u16string(e.type_name) == u"RCWM"; }

void MakeSetup() {
  auto* s = new Setup;
  s->sample = fuzzprinter::MakeSamplePrinter(kPrinter);
  s->model = OpenPrinterModelData(s->sample->handle);
  Check(s->model != nullptr && LoadPrinterData(s->sample->handle, &s->stored, s->model));
  s->real = LoadLibraryW(Wide(PXLRES_LIBRARY).c_str());
  s->resources = LoadLibraryW(Wide(STAMP_RESOURCES_LIBRARY).c_str());
  Check(s->real != nullptr && s->resources != nullptr);
  const auto* real = reinterpret_cast<const PxlResourceEntry*>(GetProcAddress(s->real, kResourceDirectorySymbol));
  s->directory = reinterpret_cast<PxlResourceEntry*>(GetProcAddress(s->resources, kResourceDirectorySymbol));
  Check(real != nullptr && s->directory != nullptr);
  s->capacity = 8192;
  // The real entries but the defaults, and the library's own name as the
  // resource library (DllInitialize loads the library that string names).
  const std::string path = STAMP_RESOURCES_LIBRARY;
  s->own_name = Wide(path.substr(path.rfind('/') + 1));
  for (const PxlResourceEntry* e = real; e->data != nullptr; ++e) {
    if (IsDefaultStamp(*e) || (e->type_name == nullptr && e->type == 6 && e->name == kResourceLibraryString)) continue;
    Check(s->fixed + kMostDefaults + 2 < s->capacity);
    s->directory[s->fixed++] = *e;
  }
  s->directory[s->fixed++] = PxlResourceEntry{nullptr, 6, kResourceLibraryString,
                                              reinterpret_cast<const unsigned char*>(s->own_name.data()),
                                              static_cast<unsigned>(s->own_name.size() * 2)};
  s->directory[s->fixed] = PxlResourceEntry{};
  Check(DllInitialize(s->resources, DLL_PROCESS_ATTACH, nullptr) != FALSE);
  WCHAR base[260] = {};
  Check(LoadStringW(s->resources, kStoreBaseString, base, 260) > 0);
  s->store_base = base;
  pxl::user::SetMessageBoxHandler(
      [](const pxl::user::MessageBoxCall& box) { return pxl::user::DefaultMessageBoxAnswer(box.type); });
  g_setup = s;
}

// The document sheet with its watermark page shown; OK hands its settings
// back.
void RunSheet(bool press_defaults) {
  std::vector<BYTE> out(DRVDEVMODE_SIZE, 0);
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    Check(pxl::commctrl::SelectPage(frame, kWatermarkPage));
    HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    Check(page != nullptr);
    if (press_defaults) pxl::user::Click(page, kDefaultsButton);
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  const LONG answer = DrvDocumentProperties(nullptr, g_setup->sample->handle, const_cast<LPWSTR>(kPrinter),
                                            reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                            DM_IN_PROMPT | DM_OUT_BUFFER);
  if (answer == IDOK) {
    PRINTERDATA pd = g_setup->stored;
    fuzzcommon::CheckSettings(g_setup->model, reinterpret_cast<DRVDEVMODE*>(out.data()), &pd);
  }
  pxl::commctrl::ClearPropertySheetScripts();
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
  std::size_t entries = g_setup->fixed;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // An empty resource is a null pointer, which would end the directory.
    if (stamps[i].empty()) stamps[i].reserve(1);
    g_setup->directory[entries++] = PxlResourceEntry{u"RCWM", 0, static_cast<unsigned>(kFirstDefault + i),
                                                     stamps[i].data(), static_cast<unsigned>(stamps[i].size())};
  }
  g_setup->directory[entries] = PxlResourceEntry{};
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, g_setup->store_base.c_str());

  RunSheet(press_defaults);
  return 0;
}
