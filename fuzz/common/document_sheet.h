// The document sheet of the linked-in user-interface library as a user runs
// it: the sheet opens (DocumentPropertiesW's driver call with a prompt),
// a page is selected, the script does what a user would on it, and OK is
// pressed; the settings the sheet hands back are checked. Message boxes get
// their default answers.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "driver_calls.h"
#include "kernel/module.h"
#include "ui/pxlui.h"
#include "user/test_driver.h"

namespace fuzzcommon {

// Starts the library with `resources` as the module it runs from (its
// resource library is the one that module names, from the same folder).
inline void StartUiLibrary(HMODULE resources) {
  if (resources == nullptr || !DllInitialize(resources, DLL_PROCESS_ATTACH, nullptr)) std::abort();
  pxl::user::SetMessageBoxHandler(
      [](const pxl::user::MessageBoxCall& box) { return pxl::user::DefaultMessageBoxAnswer(box.type); });
}

// Runs the sheet with page `page_index` selected and `script(page)` on it;
// true with the sheet's settings in `out` when it ended with OK.
template <typename Script>
bool RunDocumentSheet(HANDLE printer, const char16_t* printer_name, int page_index, Script script,
                      std::vector<BYTE>* out) {
  out->assign(DRVDEVMODE_SIZE, 0);
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    if (!pxl::commctrl::SelectPage(frame, page_index)) std::abort();
    HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page == nullptr) std::abort();
    script(page);
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  const LONG answer = DrvDocumentProperties(nullptr, printer, const_cast<LPWSTR>(printer_name),
                                            reinterpret_cast<DEVMODEW*>(out->data()), nullptr,
                                            DM_IN_PROMPT | DM_OUT_BUFFER);
  pxl::commctrl::ClearPropertySheetScripts();
  return answer == IDOK;
}

// The same, the settings checked against the printer's stored ones.
template <typename Script>
bool RunCheckedSheet(HANDLE printer, const char16_t* printer_name, int page_index, MODELDB* model,
                     const PRINTERDATA& stored, Script script, std::vector<BYTE>* out) {
  if (!RunDocumentSheet(printer, printer_name, page_index, script, out)) return false;
  PRINTERDATA pd = stored;
  CheckSettings(model, reinterpret_cast<DRVDEVMODE*>(out->data()), &pd);
  return true;
}

}  // namespace fuzzcommon
