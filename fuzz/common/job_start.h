// The start of one job on the sample printer as an application's document
// reaches the driver: a PDEV enabled (which loads the printer's settings),
// the document and its first page started (the page writes the job header,
// which gathers who and where the job comes from), the document aborted and
// the PDEV disabled. The targets that read outside values into a job's
// identity set them before, and may change the PDEV's printer-level
// settings in between. No spooler job is started: the header stays in the
// PDEV's output buffer, where it is checked, as long as it fits there.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "driver_calls.h"
#include "gdi/engine_state.h"
#include "job/host_address.h"
#include "job/outside_library.h"
#include "model/items.h"
#include "pjl_lines.h"
#include "render/driver.h"
#include "render/pdev.h"

namespace fuzzcommon {

// Holds the libraries a job loads for its header loaded for the whole run,
// so that each header's load is a count and not a mapping of a library.
inline void HoldJobLibraries() { LoadOutsideLibrary(kHostAddressLibrary); }

// Sets a number item of the PDEV's settings (the job's or the printer's, as
// the item is kept), in the item's own type.
inline void SetPdevNumber(PDEV* pdev, ITEMID id, LONG value) {
  const ITEMDEF* def = LookupItem(id);
  if (def == nullptr) std::abort();
  ITEMVALUE v{};
  LONG size = 4;
  if (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16) {
    v.w = static_cast<WORD>(value);
    size = 2;
  } else {
    v.l = value;
  }
  if (SetItemValue(id, &pdev->dmJob, pdev->pPrinterData, def->type, size, &v) != ITEM_OK) std::abort();
}

// Runs the job's start; `prepare(pdev)` is called once the PDEV is enabled.
template <typename Prepare>
void StartJob(HANDLE printer, const char16_t* printer_name, const char16_t* document, Prepare prepare) {
  HDEV hdev = gdi::CreateDevice();
  PDEV* pdev = EnablePdev(printer, printer_name, nullptr, hdev);
  if (pdev == nullptr) std::abort();  // the printer's own settings always enable
  prepare(pdev);
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  if (!DrvStartDoc(&so, const_cast<LPWSTR>(document), 0)) std::abort();
  if (DrvStartPage(&so)) {
    // The header, up to the end of its stream header line.
    const char* text = reinterpret_cast<const char*>(pdev->spool.data);
    const std::size_t used = pdev->spool.cbUsed;
    std::size_t end = 0;
    for (std::size_t line = 0; line < used && end == 0;) {
      const void* newline = std::memchr(text + line, '\n', used - line);
      if (newline == nullptr) break;
      const std::size_t next = static_cast<const char*>(newline) - text + 1;
      if (used - line >= 2 && text[line] == ')' && text[line + 1] == ' ') end = next;
      line = next;
    }
    if (end == 0) std::abort();  // the page started without a whole header
    CheckPjlHeader(text, end);
  }
  DrvEndDoc(&so, ED_ABORTDOC);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  gdi::DeleteDevice(hdev);
}

}  // namespace fuzzcommon
