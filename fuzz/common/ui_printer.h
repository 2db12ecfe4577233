// The sample printer of the targets that run the linked-in user-interface
// library, made once per process: its model opened and its stored settings
// read for the checks of what a sheet hands back, the library started from
// the resources of ui_resources.h, and, for the targets that print what the
// sheet gave, the renderer loaded as the engine loads a driver and a file
// for the page in the printer's state folder.
#pragma once

#include <cstdlib>
#include <string>

#include "dc_print.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "sample_printer.h"
#include "ui_resources.h"

namespace fuzzcommon {

struct UiPrinter {
  fuzzprinter::SamplePrinter* sample = nullptr;
  MODELDB* model = nullptr;
  PRINTERDATA stored{};
  UiResources* resources = nullptr;
  std::string output;  // where a page printed goes
};

template <typename LeaveOut>
UiPrinter MakeUiPrinter(const char16_t* name, const char* renderer, LeaveOut leave_out) {
  UiPrinter p;
  p.sample = fuzzprinter::MakeSamplePrinter(name);
  p.model = OpenPrinterModelData(p.sample->handle);
  if (p.model == nullptr || !LoadPrinterData(p.sample->handle, &p.stored, p.model)) std::abort();
  p.resources = MakeUiResources(leave_out);
  if (renderer != nullptr) {
    p.output = p.sample->state.path() + "/page.prn";
    PrintWithLinkedUi(renderer);
  }
  return p;
}

inline UiPrinter MakeUiPrinter(const char16_t* name, const char* renderer) {
  return MakeUiPrinter(name, renderer, [](const PxlResourceEntry&) { return false; });
}

}  // namespace fuzzcommon
