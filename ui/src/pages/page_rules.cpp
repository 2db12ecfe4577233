// Rules that several pages give single rows: shown only while the settings
// call for them, and range texts of fixed-point numbers.

#include "pages/page_rules.h"

#include "commctrl/prsht.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

namespace {

// The row's control and its label are set alike, and an id of -1 is skipped. A hidden row is
// always disabled. A shown row is enabled only while changes are allowed or its hook's keepEnabled
// is 1.
void SetRowState(PAGECALL* call, const CONTROLROW* row, bool shown) {
  const CONTROLENTRY* e = row->entry;
  const bool keeps = e->hook != nullptr && e->hook->keepEnabled == 1;
  const BOOL enable = shown && (call->changesAllowed || keeps) ? TRUE : FALSE;
  for (int id : {e->id, e->labelId}) {
    if (id == -1) continue;
    HWND control = GetDlgItem(call->window, id);
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, enable);
  }
}

bool IsActivation(UINT message, LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return message == WM_NOTIFY && hdr != nullptr && hdr->code == PSN_SETACTIVE;
}

}  // namespace

LRESULT FollowRowVisibility(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row,
                            bool shown) {
  if (call == nullptr) return 1;
  // Outside refreshes and activation, no state changes. The hook answers 1 while shown and 0 while
  // hidden.
  if (message != UM_REFRESH && !IsActivation(message, lParam)) return shown ? 1 : 0;
  // Enabling before the handler and disabling after it keeps a hidden control disabled whatever
  // the handler does.
  if (shown) SetRowState(call, row, true);
  CONTROLPROC handler = row->entry->handler != nullptr ? row->entry->handler : DefaultKindHandler(row->entry->kind);
  if (handler != nullptr) handler(call, message, wParam, lParam, row);
  if (!shown) SetRowState(call, row, false);
  return 0;
}

std::u16string FixedRangeText(LONG low, LONG high, WORD decimals, const std::u16string& separator,
                              const std::u16string& unit) {
  std::u16string from, to;
  const ITEMVALUE l = ItemLong(low), h = ItemLong(high);
  FormatEditValue(&from, decimals, TRUE, ITEMTYPE_I32, &l);
  FormatEditValue(&to, decimals, TRUE, ITEMTYPE_I32, &h);
  // Leading blanks of the unit are dropped. With decimals 1, separator " to " and unit "  mm", the
  // range -505 to 505 gives "[-50.5 to 50.5 mm]".
  const size_t first = unit.find_first_not_of(u' ');
  const std::u16string name = first == std::u16string::npos ? u"" : unit.substr(first);
  return u"[" + from + separator + to + u" " + name + u"]";
}

std::u16string ResourceText(UINT id, int limit) {
  // The buffer holds limit+1 characters to leave room for the NUL. A count of 0 or less, as for a
  // missing string, yields an empty text.
  std::u16string text(static_cast<size_t>(limit) + 1, u'\0');
  const int n = LoadStringW(ResourceLibrary(), id, text.data(), limit + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}
