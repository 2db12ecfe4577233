// The pages of the nested colour sheet that have no control table: colour
// balance (template 512) and colour matching (template 507). For now each
// takes part in the sheet's common handling only: it keeps the sheet's
// context, applies and cancels with the other pages of the colour sheet.

#include "pages/pages.h"

namespace {
constexpr int kNoTable = -1;
}  // namespace

INT_PTR ColorBalancePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return NestedPageProc(window, message, wParam, lParam, kNoTable);
}

INT_PTR IcmPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return NestedPageProc(window, message, wParam, lParam, kNoTable);
}
