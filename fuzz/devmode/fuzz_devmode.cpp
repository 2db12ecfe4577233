// An application's DEVMODE on every path that takes one: the job check
// (DevQueryPrintEx), the document sheet's start (DocumentPropertiesW's
// driver call, which builds the sheet's settings), and a PDEV enabled with
// it and reset from another (DrvEnablePDEV, DrvResetPDEV). Each DEVMODE
// lies in a buffer as large as a caller with its size fields has
// (fuzz/merge/devmode_input.h), so a read past it is seen; whatever it
// holds, the settings a path builds from it are valid and every item holds
// one of its choices.
//
// Input: u8 path (the low two bits: 0 job check, 1 sheet, 2 PDEV) and
// system column (the next two), u16 dmSize, u16 dmDriverExtra, then the
// DEVMODE's bytes. The printer is set up once for the whole run.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devmode_input.h"
#include "driver_calls.h"
#include "gdi/engine_state.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "render/driver.h"
#include "sample_printer.h"
#include "render/pdev.h"
#include "ui/pxlui.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Devmode Printer";

struct Printer {
  fuzzprinter::SamplePrinter* sample = nullptr;
  HANDLE handle = nullptr;
  MODELDB* model = nullptr;
  // The printer's stored settings, which no path of this target changes:
  // read once for the sheet's check, as every look-up is a database query.
  PRINTERDATA stored{};
};
Printer* g_printer = nullptr;

void Setup() {
  auto* p = new Printer;
  p->sample = fuzzprinter::MakeSamplePrinter(kPrinter);
  p->handle = p->sample->handle;
  p->model = OpenPrinterModelData(p->handle);
  if (p->model == nullptr || !LoadPrinterData(p->handle, &p->stored, p->model)) std::abort();
  g_printer = p;
}

void JobCheck(DEVMODEW* devmode) {
  WCHAR text[64] = {};
  DEVQUERYPRINT_INFO info{sizeof info, 1, g_printer->handle, devmode, text, 64, 0};
  if (!DevQueryPrintEx(&info) && text[0] == 0) std::abort();  // a refusal says why
}

void Sheet(DEVMODEW* devmode) {
  fuzzcommon::MergeSettings(g_printer->handle, kPrinter, devmode, g_printer->model, g_printer->stored);
}

void Pdev(DEVMODEW* devmode) {
  fuzzcommon::CheckPdev(g_printer->handle, kPrinter, devmode, g_printer->model, [](PDEV* fresh, HDEV hdev) {
    // A reset from a PDEV of the printer's own settings to this one.
    PDEV* old = fuzzcommon::EnablePdev(g_printer->handle, kPrinter, nullptr, hdev);
    if (old == nullptr) std::abort();
    if (!DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh))) std::abort();
    fuzzcommon::CheckSettings(g_printer->model, &fresh->dmJob, fresh->pPrinterData);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzdevmode::Devmode devmode;
  if (size > 8192 || !fuzzdevmode::FromInput(data, size, &devmode)) return 0;
  fuzzdevmode::SetSystemColumn(data[0] >> 2);
  switch (data[0] % 4) {
    case 0: JobCheck(devmode.dm()); break;
    case 1: Sheet(devmode.dm()); break;
    default: Pdev(devmode.dm()); break;
  }
  return 0;
}
