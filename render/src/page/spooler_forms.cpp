// Spooler forms by name or by 1-based position, in 0.1 mm.
#include <vector>

#include "kernel/last_error.h"
#include "model/custom_forms.h"
#include "render/paper.h"
#include "win/winspool.h"

namespace {

// Sizes and imageable areas arrive in thousandths of a millimetre and leave in tenths, truncated:
// 210000 becomes 2100, and zero or negative values become 0.
void ToRect(const FORM_INFO_1W& form, FORMRECT* rect) {
  auto tenths = [](LONG v) { return v > 0 ? static_cast<DWORD>(v) / 100 : 0u; };
  rect->width = tenths(form.Size.cx);
  rect->length = tenths(form.Size.cy);
  rect->left = tenths(form.ImageableArea.left);
  rect->top = tenths(form.ImageableArea.top);
  rect->right = tenths(form.ImageableArea.right);
  rect->bottom = tenths(form.ImageableArea.bottom);
}

}  // namespace

// A non-null formName is looked up by name and index is ignored; otherwise index picks the form,
// counting from 1.
int GetSpoolerFormRect(HANDLE printer, LPCWSTR formName, DWORD index, FORMRECT* rect,
                       MODELDB* model) {
  if (printer == nullptr || rect == nullptr || (formName == nullptr && index == 0)) {
    return FORMRECT_BAD_ARGUMENT;
  }
  if (formName) {
    DWORD needed = 0;
    // The first call only asks for the size: a success without a buffer, any other error, or a
    // size below one FORM_INFO_1W all end here.
    if (GetDriverForm(printer, formName, 1, nullptr, 0, &needed, model) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(FORM_INFO_1W)) {
      return GetLastError() == ERROR_INVALID_FORM_NAME ? FORMRECT_NONE : FORMRECT_FAILED;
    }
    std::vector<BYTE> buffer(needed);
    if (!GetDriverForm(printer, formName, 1, buffer.data(), needed, &needed, model)) {
      return GetLastError() == ERROR_INVALID_FORM_NAME ? FORMRECT_NONE : FORMRECT_FAILED;
    }
    ToRect(*reinterpret_cast<const FORM_INFO_1W*>(buffer.data()), rect);
    return FORMRECT_FOUND;
  }
  FORM_INFO_1W* forms = nullptr;
  DWORD size = 0;
  DWORD count = 0;
  if (!EnumFormsAlloc(printer, &forms, &size, &count, model)) return FORMRECT_FAILED;
  int result = FORMRECT_NONE;
  // Index is at least 1 here, because the check above refuses index 0 without a name; with 3
  // forms, index 3 reads forms[2] and index 4 gives FORMRECT_NONE.
  if (index <= count) {
    ToRect(forms[index - 1], rect);
    result = FORMRECT_FOUND;
  }
  FreeDriverForms(forms);
  return result;
}
