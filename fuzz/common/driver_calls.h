// The driver's entry points as the targets over the sample printer call
// them, and the check of the settings they give back: valid, and every
// item holding one of its choices.
#pragma once

#include <cstdlib>
#include <vector>

#include "gdi/engine_state.h"
#include "model/defaults.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "ui/pxlui.h"

namespace fuzzcommon {

// `pd` is changed by the check; pass a copy of settings that are kept.
inline void CheckSettings(MODELDB* model, DRVDEVMODE* dm, PRINTERDATA* pd) {
  if (!ValidateDevmode(model, dm, pd)) std::abort();
  if (FindItemOutsideChoices(model, dm, pd) != 0) std::abort();
}

// A PDEV enabled with `devmode` (the printer's own settings when null) and
// completed, or null when the driver refuses it.
inline PDEV* EnablePdev(HANDLE printer, const char16_t* printer_name, DEVMODEW* devmode, HDEV hdev) {
  GDIINFO caps{};
  DEVINFO devinfo{};
  auto* pdev = reinterpret_cast<PDEV*>(DrvEnablePDEV(devmode, nullptr, 0, nullptr, sizeof(caps),
                                                     reinterpret_cast<ULONG*>(&caps), sizeof(devinfo), &devinfo,
                                                     hdev, const_cast<LPWSTR>(printer_name), printer));
  if (pdev != nullptr) DrvCompletePDEV(reinterpret_cast<DHPDEV>(pdev), hdev);
  return pdev;
}

// A PDEV of `devmode` checked (the driver may refuse the settings, never
// enable invalid ones), then `then(pdev, hdev)`, then disabled.
template <typename Then>
void CheckPdev(HANDLE printer, const char16_t* printer_name, DEVMODEW* devmode, MODELDB* model, Then then) {
  HDEV hdev = gdi::CreateDevice();
  PDEV* pdev = EnablePdev(printer, printer_name, devmode, hdev);
  if (pdev != nullptr) {
    CheckSettings(model, &pdev->dmJob, pdev->pPrinterData);
    then(pdev, hdev);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  gdi::DeleteDevice(hdev);
}

// An application's settings merged with the printer's as the document
// sheet's start merges them (no sheet shown); the merged settings are
// checked against the printer's stored ones.
inline void MergeSettings(HANDLE printer, const char16_t* printer_name, DEVMODEW* devmode, MODELDB* model,
                          const PRINTERDATA& stored) {
  std::vector<BYTE> out(DRVDEVMODE_SIZE, 0);
  auto* merged = reinterpret_cast<DRVDEVMODE*>(out.data());
  if (DrvDocumentProperties(nullptr, printer, const_cast<LPWSTR>(printer_name), &merged->dm, devmode,
                            DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
    return;
  PRINTERDATA pd = stored;
  CheckSettings(model, merged, &pd);
}

}  // namespace fuzzcommon
