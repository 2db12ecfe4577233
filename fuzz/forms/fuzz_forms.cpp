// The print server's forms as the driver reads them into its paper lists:
// any forms another program added (any names, the model's custom-size
// names with or without the model's prefix, any sizes the spooler takes)
// reach the capability lists an application asks for (DrvDeviceCapabilities:
// the papers, their names and sizes, the extents), the paper items of a
// document's settings (DrvDocumentProperties, whose merge finds the form by
// its position, its name or its size) and a PDEV's page (DrvEnablePDEV).
// The lists answer as many entries as they count, each within its slot;
// merged settings hold only values their items allow.
//
// Input: u8 path (the low two bits: 0 capability lists, 1 document sheet,
// 2 PDEV; bit 2: the forms are added through the driver, which stores a
// custom-size name under the model's prefix), then the job's paper (u8 the
// form it names by name, 0xFF none; u16 dmPaperSize, u16 dmPaperWidth,
// u16 dmPaperLength; u8 fields: bit 0 DM_PAPERSIZE, 1 DM_FORMNAME,
// 2 DM_PAPERWIDTH, 3 DM_PAPERLENGTH), then up to eight forms, each u8 name
// (bit 7: custom size n's name, n from the low bits; else that many UTF-16
// characters follow the record, up to 64), u16 width and u16 length in
// 0.1 mm (at least 1), u8 margin in mm. The driver adds its custom sizes'
// forms when the printer is set up, so the first form an input adds is
// paper code 124. The forms are deleted after each input, so every
// input starts from the spooler's own forms.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver_calls.h"
#include "gdi/engine_state.h"
#include "input_reader.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "sample_printer.h"
#include "ui/pxlui.h"
#include "win/winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Forms Printer";
constexpr std::size_t kMostForms = 8;
constexpr std::size_t kMostNameChars = 64;

struct Printer {
  fuzzprinter::SamplePrinter* sample = nullptr;
  HANDLE handle = nullptr;
  MODELDB* model = nullptr;
  PRINTERDATA stored{};
  std::vector<BYTE> settings;  // the printer's document settings, as the sheet gives them
};
Printer* g_printer = nullptr;

void Check(bool ok) {
  if (!ok) std::abort();
}

void Setup() {
  auto* p = new Printer;
  p->sample = fuzzprinter::MakeSamplePrinter(kPrinter);
  p->handle = p->sample->handle;
  p->model = OpenPrinterModelData(p->handle);
  Check(p->model != nullptr && LoadPrinterData(p->handle, &p->stored, p->model));
  p->settings.assign(DRVDEVMODE_SIZE, 0);
  Check(DrvDocumentProperties(nullptr, p->handle, const_cast<LPWSTR>(kPrinter),
                              reinterpret_cast<DEVMODEW*>(p->settings.data()), nullptr, DM_OUT_BUFFER) == IDOK);
  g_printer = p;
}

using Reader = fuzzcommon::InputReader;

struct Form {
  std::u16string name;
  FORM_INFO_1W info{};
};

// A form as the spooler takes it: a size of at least 1 mm and an imageable
// area inside it.
Form ReadForm(Reader& in) {
  Form form;
  const std::uint8_t name = in.U8();
  const LONG width = std::max<LONG>(1, in.U16());
  const LONG length = std::max<LONG>(1, in.U16());
  const LONG margin = in.U8();
  if (name & 0x80) {
    const LPCWSTR custom = GetCustomSizeName(g_printer->model, 1 + (name & 0x7F) % GetCustomSizeCount());
    if (custom != nullptr) form.name = custom;
  } else {
    for (std::size_t n = std::min<std::size_t>(name, kMostNameChars); n > 0 && in.Has(2); --n)
      form.name.push_back(static_cast<char16_t>(in.U16()));
  }
  form.info.Size = SIZEL{width * 100, length * 100};
  const LONG inset_x = std::min<LONG>(margin * 1000, (form.info.Size.cx - 1) / 2);
  const LONG inset_y = std::min<LONG>(margin * 1000, (form.info.Size.cy - 1) / 2);
  form.info.ImageableArea = RECTL{inset_x, inset_y, form.info.Size.cx - inset_x, form.info.Size.cy - inset_y};
  return form;
}

// One list of the capabilities, in a buffer of exactly the entries it counts.
template <typename Entry>
DWORD List(WORD capability, std::size_t per_entry) {
  const DWORD count = DrvDeviceCapabilities(g_printer->handle, const_cast<LPWSTR>(kPrinter), capability, nullptr,
                                            nullptr);
  if (count == GDI_ERROR || count == 0) return count;
  std::vector<Entry> out(count * per_entry);
  const DWORD written = DrvDeviceCapabilities(g_printer->handle, const_cast<LPWSTR>(kPrinter), capability,
                                              out.data(), nullptr);
  Check(written == count);
  return count;
}

void Capabilities() {
  const DWORD papers = List<WORD>(DC_PAPERS, 1);
  Check(List<WCHAR>(DC_PAPERNAMES, CCHPAPERNAME) == papers);
  Check(List<POINT>(DC_PAPERSIZE, 1) == papers);
  DrvDeviceCapabilities(g_printer->handle, const_cast<LPWSTR>(kPrinter), DC_MINEXTENT, nullptr, nullptr);
  DrvDeviceCapabilities(g_printer->handle, const_cast<LPWSTR>(kPrinter), DC_MAXEXTENT, nullptr, nullptr);
}

// The printer's settings with the job's paper.
std::vector<BYTE> JobSettings(Reader& in, const std::vector<Form>& forms) {
  std::vector<BYTE> bytes = g_printer->settings;
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  const std::uint8_t named = in.U8();
  dm->dmPaperSize = static_cast<short>(in.U16());
  dm->dmPaperWidth = static_cast<short>(in.U16());
  dm->dmPaperLength = static_cast<short>(in.U16());
  const std::uint8_t fields = in.U8();
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  if (named < forms.size()) {
    const std::u16string& name = forms[named].name;
    std::memcpy(dm->dmFormName, name.data(), std::min(name.size(), std::size(dm->dmFormName) - 1) * 2);
  }
  dm->dmFields &= ~(DM_PAPERSIZE | DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH);
  if (fields & 1) dm->dmFields |= DM_PAPERSIZE;
  if (fields & 2) dm->dmFields |= DM_FORMNAME;
  if (fields & 4) dm->dmFields |= DM_PAPERWIDTH;
  if (fields & 8) dm->dmFields |= DM_PAPERLENGTH;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  Reader in{data, size};
  const std::uint8_t path = in.U8();
  const bool through_driver = (path & 4) != 0;
  Reader job{data, size, in.at};
  in.at = std::min(size, in.at + 8);
  std::vector<Form> forms;
  while (forms.size() < kMostForms && in.Has(6)) forms.push_back(ReadForm(in));
  std::vector<std::u16string> added;
  for (Form& form : forms) {
    form.info.pName = form.name.data();
    const BOOL ok = through_driver ? AddDriverForm(g_printer->handle, 1, &form.info, g_printer->model)
                                   : AddFormW(g_printer->handle, 1, reinterpret_cast<BYTE*>(&form.info));
    if (ok) added.push_back(form.name);
  }
  std::vector<BYTE> settings = JobSettings(job, forms);
  switch (path % 4) {
    case 0: Capabilities(); break;
    case 1:
      fuzzcommon::MergeSettings(g_printer->handle, kPrinter, reinterpret_cast<DEVMODEW*>(settings.data()),
                                g_printer->model, g_printer->stored);
      break;
    default:
      fuzzcommon::CheckPdev(g_printer->handle, kPrinter, reinterpret_cast<DEVMODEW*>(settings.data()),
                            g_printer->model, [](PDEV*, HDEV) {});
      break;
  }
  for (std::u16string& name : added) {
    const BOOL deleted = through_driver ? DeleteDriverForm(g_printer->handle, name.c_str(), g_printer->model)
                                        : DeleteFormW(g_printer->handle, name.data());
    Check(deleted != FALSE);
  }
  return 0;
}
