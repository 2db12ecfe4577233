// Default handlers of the kinds that edit a value directly: edits with the
// parsing and formatting of typed values, scroll bars, spins (up-down
// controls beside an edit) and labels.

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "constraints/conflict_messages.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "kernel/code_page.h"
#include "model/conversions.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

namespace {

constexpr UINT IDS_CAPTION = 265;
constexpr ITEMID kShiftFront = 269, kShiftBack = 270, kShiftUnit = 382, kShiftFrontMicrons = 398,
                 kShiftBackMicrons = 399, kHour = 435, kMinute = 436;
constexpr int kHourEdit = 12402, kMinuteEdit = 12403, kHourSpin = 12405, kMinuteSpin = 12406;

// An edit without parameters takes a number (a text item stays a text).
const EDITPARAMS kNoParams{EDIT_NUMBER};

const EDITPARAMS& EditParams(const CONTROLROW* row) {
  const auto* p = static_cast<const EDITPARAMS*>(row->entry->params);
  return p != nullptr ? *p : kNoParams;
}

bool IsNotify(LPARAM lParam, UINT code) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return hdr != nullptr && hdr->code == code;
}

bool IsShift(ITEMID item) { return item == kShiftFront || item == kShiftBack; }
bool Inches(const PAGECALL* call) { return ReadNumber(kShiftUnit, call->pdm, call->ppd) == 1; }
// A shift length as shown: tenths of a millimetre, or hundredths of an inch.
LONG ShownShift(const PAGECALL* call, ITEMID item) {
  const LONG microns = ReadNumber(item == kShiftFront ? kShiftFrontMicrons : kShiftBackMicrons, call->pdm, call->ppd);
  return Inches(call) ? MicronsToInchHundredths(microns) : microns / 100;
}
WORD Decimals(const PAGECALL* call, const CONTROLROW* row) {
  const ITEMBINDING* b = CurrentBinding(const_cast<CONTROLROW*>(row));
  if (b != nullptr && IsShift(b->item)) return Inches(call) ? 2 : 1;
  return EditParams(row).decimals;
}

// The edits that take an empty text as their lowest length.
bool TakesEmpty(int id) {
  static const int kIds[] = {1343, 1347, 1498, 12362, 12366, 12368, 12382, 12386, 12402,
                             12403, 12404, 12410, 12704, 12706, 12708, 12715, 12717, 16106};
  for (int k : kIds)
    if (k == id) return true;
  return false;
}
// Texts kept to the printable Latin-1 characters without quotes.
bool IsFiltered(int id) {
  static const int kIds[] = {12362, 12366, 12382, 12386, 12410, 1347, 1343, 12704};
  for (int k : kIds)
    if (k == id) return true;
  return false;
}
// Passwords and pass codes: digits only.
bool IsSecret(int id) {
  return id == 12706 || id == 12715 || id == 12717 || id == 12368 || id == 12370;
}

std::u16string Text(HWND edit, int chars) {
  std::u16string text(static_cast<size_t>(chars) + 1, u'\0');
  const int n = GetWindowTextW(edit, text.data(), chars + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}

// The text in the ANSI code page, and whether every character survived.
std::string Ansi(const std::u16string& text, bool* lossless = nullptr) {
  if (text.empty()) {
    if (lossless != nullptr) *lossless = true;
    return {};
  }
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, &lost);
  if (lossless != nullptr) *lossless = !lost;
  return out;
}

// The characters a number past the end of its range takes as the edit
// shows it (0: the edit shows no such number): so long a number can be
// typed, and then reaches the range check, which tells the user its range.
WORD PastRangeLength(const CONTROLROW* row) {
  const EDITPARAMS& p = EditParams(row);
  const ITEMBINDING* b = CurrentBinding(const_cast<CONTROLROW*>(row));
  LONG low = 0, high = 0;
  if (b == nullptr || (p.flags & EDIT_NUMBER) == 0 || b->type == ITEMTYPE_WTEXT || IsShift(b->item) ||
      !BindingRange(b, &low, &high))
    return 0;
  const LONG scale = (p.flags & EDIT_TENTHS) != 0 ? 10 : 1;
  const BOOL isSigned = (p.flags & EDIT_SIGNED) != 0 ? TRUE : FALSE;
  size_t longest = 0;
  for (LONG past : {high / scale + 1, isSigned ? low / scale - 1 : high / scale + 1}) {
    std::u16string text;
    const ITEMVALUE v = ItemLong(past);
    if (FormatEditValue(&text, p.decimals, isSigned, ITEMTYPE_I32, &v)) longest = std::max(longest, text.size());
  }
  return static_cast<WORD>(longest);
}

WORD MaxLength(const CONTROLROW* row) {
  const EDITPARAMS& p = EditParams(row);
  if (p.maxLength != 0) return std::max(p.maxLength, PastRangeLength(row));
  const ITEMBINDING* b = CurrentBinding(const_cast<CONTROLROW*>(row));
  const ITEMDEF* def = b != nullptr ? LookupItem(b->item) : nullptr;
  if (def != nullptr && def->type == ITEMTYPE_WTEXT) return static_cast<WORD>(def->fieldBytes / 2 - 1);
  return 11;
}

// A row that writes a setting the model gives no choices for: it can take
// nothing, and shows nothing.
bool HasNoChoices(const ITEMBINDING* b) { return b->phaseMask != 0 && b->list == nullptr; }

// The edit's text from the settings.
void ShowValue(PAGECALL* call, CONTROLROW* row) {
  HWND edit = GetDlgItem(call->window, row->entry->id);
  ITEMBINDING* b = CurrentBinding(row);
  if (edit == nullptr || b == nullptr) return;
  const EDITPARAMS& p = EditParams(row);
  std::u16string text;
  if (HasNoChoices(b)) {
    // The text stays empty.
  } else if (IsShift(b->item)) {
    const ITEMVALUE v = ItemLong(ShownShift(call, b->item));
    FormatEditValue(&text, Inches(call) ? 2 : 1, FALSE, ITEMTYPE_I32, &v);
  } else if ((p.flags & EDIT_NUMBER) != 0 && b->type != ITEMTYPE_WTEXT) {
    ITEMVALUE v = ItemLong(ReadValueAsInt(b->type, &b->value));
    if ((p.flags & EDIT_TENTHS) != 0) v.l /= 10;
    FormatEditValue(&text, p.decimals, (p.flags & EDIT_SIGNED) != 0, ITEMTYPE_I32, &v);
    if ((row->entry->id == kHourEdit || row->entry->id == kMinuteEdit) && !row->typing && v.l >= 0 && v.l < 10)
      text = u"0" + text;
  } else if (b->type == ITEMTYPE_WTEXT && b->value.psz != nullptr) {
    text = b->value.psz;
  }
  row->busy = true;
  if (Text(edit, 1024) != text) SetWindowTextW(edit, text.c_str());
  row->busy = false;
  if (HasNoChoices(b)) EnableWindow(edit, FALSE);
  else if (call->changesAllowed) EnableByItemState(call->window, row, nullptr);
}

bool IsTimeEdit(const CONTROLROW* row) {
  return row->entry->id == kHourEdit || row->entry->id == kMinuteEdit;
}

CONTROLROW* PageRow(PAGECALL* call, int id) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  return FindControlRow(rows, count, id);
}

void ShowSpin(PAGECALL* call, int id, bool show) {
  HWND spin = GetDlgItem(call->window, id);
  ShowWindow(spin, show ? SW_SHOW : SW_HIDE);
  EnableWindow(spin, show ? TRUE : FALSE);
}

// What the user typed, kept to what the edit takes (EN_UPDATE).
void FilterText(PAGECALL* call, CONTROLROW* row) {
  HWND edit = GetDlgItem(call->window, row->entry->id);
  const int id = row->entry->id;
  std::u16string text = Text(edit, 1024);
  std::u16string kept;
  bool changed = false;
  if (IsFiltered(id)) {
    for (char16_t ch : text) {
      const bool drop = ch == u'"' || ch < 0x20 || ch > 0xFF || (ch >= 0x7F && ch <= 0x9F) || (id == 1347 && ch == u' ');
      if (drop) changed = true;
      else kept.push_back(ch);
    }
    text = kept;
  }
  if (IsSecret(id)) {
    bool digits = true;
    for (char16_t ch : text) digits = digits && ch >= u'0' && ch <= u'9';
    if (!digits) {
      text = row->kept;
      changed = true;
    }
    row->kept = text;
  }
  bool lossless = true;
  const std::string ansi = Ansi(text, &lossless);
  if (!lossless || ansi.size() > MaxLength(row)) {
    const ITEMBINDING* b = CurrentBinding(row);
    const EDITPARAMS& p = EditParams(row);
    if ((p.flags & EDIT_LIVE) != 0 && b != nullptr && b->type == ITEMTYPE_WTEXT && b->value.psz != nullptr) {
      text = b->value.psz;
    } else {
      const std::optional<std::u16string> back = pxl::AnsiToWide(ansi.c_str());
      text = back ? *back : u"";
    }
    MessageBeep(0);
    changed = true;
  }
  if (changed) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    row->busy = true;
    SetWindowTextW(edit, text.c_str());
    SendMessageW(edit, EM_SETSEL, start, end);
    row->busy = false;
  }
}

// The hour (or minute) typed past its last value: the digit just typed is
// dropped; the last value itself wraps to 0.
void KeepTime(PAGECALL* call, CONTROLROW* row) {
  ITEMBINDING* b = CurrentBinding(row);
  if (b == nullptr || (b->item != kHour && b->item != kMinute)) return;
  const LONG limit = b->item == kHour ? 24 : 60;
  const LONG value = ReadNumber(b->item, call->pdm, call->ppd);
  if (value < limit) return;
  ITEMVALUE v = ItemLong(value > limit ? value / 10 : 0);
  WORD* changed = nullptr;
  if (ApplyChange(call, b, ITEMTYPE_I32, &v, &changed) == CHANGE_DONE) {
    NotifySettingsChanged(row, changed, call);
    if (value == limit) {
      row->busy = true;
      SetDlgItemTextW(call->window, row->entry->id, u"0");
      row->busy = false;
    }
  }
}

// A shown shift length one step outside its range is taken as the end it
// passed; one further out is left for the range check.
void FitShiftLength(PAGECALL* call, CONTROLROW* row) {
  ITEMBINDING* b = CurrentBinding(row);
  LONG low = 0, high = 0;
  if (b == nullptr || !IsShift(b->item) || !BindingRange(b, &low, &high)) return;
  const bool inches = Inches(call);
  if (inches) {
    low = MicronsToInchHundredths(low * 100);
    high = MicronsToInchHundredths(high * 100);
  }
  ITEMVALUE v{};
  std::u16string text;
  if (ParseEditText(call, row, &v, &text) != PARSE_VALID) return;
  LONG fitted = v.l;
  if (fitted == low - 1) fitted = low;
  if (fitted == high + 1) fitted = high;
  if (fitted == v.l) return;
  const ITEMVALUE f = ItemLong(fitted);
  std::u16string shown;
  FormatEditValue(&shown, inches ? 2 : 1, FALSE, ITEMTYPE_I32, &f);
  row->busy = true;
  SetDlgItemTextW(call->window, row->entry->id, shown.c_str());
  row->busy = false;
}

// A shift length left: its tenths of a millimetre from its micrometres, as
// they are whether the length was typed or not.
void KeepShiftTenths(PAGECALL* call, CONTROLROW* row) {
  const ITEMBINDING* b = CurrentBinding(row);
  if (b == nullptr || !IsShift(b->item)) return;
  const LONG microns = ReadNumber(b->item == kShiftFront ? kShiftFrontMicrons : kShiftBackMicrons, call->pdm, call->ppd);
  if (ReadNumber(b->item, call->pdm, call->ppd) != microns / 100) WriteNumber(b->item, call->pdm, call->ppd, microns / 100);
}

}  // namespace

LONG MicronsToInchHundredths(LONG microns) {
  constexpr double kInchHundredthsPerMicron = 0.003937008;
  return static_cast<LONG>(std::lround(microns * kInchHundredthsPerMicron));
}

BOOL ValidateNumberText(const char* text, char lowest, char highest, const char* extra, WORD flags, WORD decimals) {
  if (text == nullptr) return FALSE;
  const char* p = text;
  if ((flags & (EDIT_SIGNED | EDIT_NUMBER)) != 0 && (*p == '+' || *p == '-')) ++p;
  if (*p == '\0') return (flags & EDIT_LIVE) != 0;
  bool spacesOnly = true;
  int points = 0, after = 0;
  for (; *p != '\0'; ++p) {
    const char ch = *p;
    if (ch != ' ') spacesOnly = false;
    if ((flags & EDIT_DECIMAL) != 0 && ch == '.') {
      if (++points > 1) return FALSE;
      continue;
    }
    const bool allowed = (extra != nullptr && std::strchr(extra, ch) != nullptr) ||
                         (ch >= lowest && (highest == 0 || ch <= highest));
    if (!allowed) return FALSE;
    if (points > 0 && ++after > decimals) return FALSE;
  }
  if ((flags & EDIT_NOT_BLANK) != 0 && spacesOnly) return FALSE;
  return TRUE;
}

BOOL FormatEditValue(std::u16string* out, WORD decimals, BOOL isSigned, WORD type, const ITEMVALUE* value) {
  if (out == nullptr || value == nullptr) return FALSE;
  out->clear();
  if (type != ITEMTYPE_BOOL && type != ITEMTYPE_I16 && type != ITEMTYPE_U16 && type != ITEMTYPE_I32 &&
      type != ITEMTYPE_U32)
    return FALSE;
  if (decimals == 0) {
    WCHAR text[32] = {};
    if (FormatItemValue(type, value, text, 32) == nullptr) return FALSE;
    *out = text;
    return TRUE;
  }
  // The fraction has exactly `decimals` digits; the sign stands before the
  // whole number, also when that is 0.
  const long long n = isSigned || type == ITEMTYPE_I16 || type == ITEMTYPE_I32
                          ? static_cast<long long>(ReadValueAsInt(type, value))
                          : static_cast<long long>(static_cast<DWORD>(ReadValueAsInt(type, value)));
  const int places = decimals < 9 ? decimals : 9;
  unsigned long long scale = 1;
  for (int d = 0; d < places; ++d) scale *= 10;
  const unsigned long long magnitude = static_cast<unsigned long long>(n < 0 ? -n : n);
  char text[64];
  std::snprintf(text, sizeof text, "%s%llu.%0*llu", n < 0 ? "-" : "", magnitude / scale, places & 0xF,
                magnitude % scale);
  for (const char* p = text; *p != '\0'; ++p) out->push_back(static_cast<char16_t>(*p));
  return TRUE;
}

int ParseEditText(PAGECALL* call, CONTROLROW* row, ITEMVALUE* value, std::u16string* text) {
  ITEMBINDING* b = CurrentBinding(row);
  HWND edit = GetDlgItem(call->window, row->entry->id);
  if (b == nullptr || edit == nullptr || value == nullptr || text == nullptr) return PARSE_FAILED;
  const EDITPARAMS& p = EditParams(row);
  LONG low = 0, high = 0;
  const bool ranged = BindingRange(b, &low, &high) != FALSE;
  const WORD maxLength = MaxLength(row);
  *text = Text(edit, maxLength + 1);
  const std::string ansi = Ansi(*text);
  const bool numeric = (p.flags & EDIT_NUMBER) != 0 && b->type != ITEMTYPE_WTEXT;
  *value = ItemLong(high + 1);
  if (text->empty()) {
    if (TakesEmpty(row->entry->id)) {
      if (numeric) *value = ItemLong(low);
      else value->psz = text->c_str();
      return PARSE_VALID;
    }
    if ((p.flags & EDIT_LIVE) == 0) return PARSE_INVALID;
    if (!numeric) {
      value->psz = text->c_str();
      return PARSE_VALID;
    }
    return PARSE_INVALID;  // numeric: high + 1, which the range check refuses
  }
  if (ansi.size() > maxLength) return PARSE_INVALID;
  if (!numeric) {
    const TEXTRULE* rule = p.rule;
    for (char ch : ansi) {
      if (rule == nullptr || rule->highest == 0) break;
      const bool allowed = (rule->extra != nullptr && std::strchr(rule->extra, ch) != nullptr) ||
                           (ch >= rule->lowest && ch <= rule->highest);
      if (!allowed) return PARSE_INVALID;
    }
    if ((p.flags & EDIT_NOT_BLANK) != 0 && ansi.find_first_not_of(' ') == std::string::npos) return PARSE_INVALID;
    if (ranged && (static_cast<LONG>(ansi.size()) < low || static_cast<LONG>(ansi.size()) > high))
      return PARSE_INVALID;
    value->psz = text->c_str();
    return PARSE_VALID;
  }
  const WORD decimals = Decimals(call, row);
  const WORD numberFlags = static_cast<WORD>(p.flags | (IsShift(b->item) ? EDIT_DECIMAL : 0));
  if (!ValidateNumberText(ansi.c_str(), '0', '9', nullptr, numberFlags, decimals)) return PARSE_INVALID;
  LONG n = 0;
  if ((numberFlags & EDIT_DECIMAL) == 0) {
    if (ansi == "+" || ansi == "-") {
      if ((p.flags & EDIT_LIVE) == 0) return PARSE_INVALID;
      n = 0;
    } else if (!ParseInt32(ansi.c_str(), &n)) {
      return PARSE_INVALID;
    }
  } else {
    // Fixed point: the digits before and after the point, scaled to the
    // places; at most ten digits in all, within 32 bits.
    const size_t point = ansi.find('.');
    std::string digits = ansi.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : ansi.substr(point + 1);
    if (fraction.size() > decimals) return PARSE_INVALID;
    fraction.append(decimals - fraction.size(), '0');
    digits += fraction;
    if (digits == "+" || digits == "-" || digits.empty()) return PARSE_INVALID;
    if (!ParseInt32(digits.c_str(), &n)) return PARSE_INVALID;
  }
  if ((p.flags & EDIT_TENTHS) != 0) {
    if (n > 0x7FFFFFFF / 10 || n < -0x7FFFFFFF / 10) return PARSE_INVALID;
    n *= 10;
  }
  *value = ItemLong(n);
  return PARSE_VALID;
}

int CommitEditText(PAGECALL* call, int mode, CONTROLROW* row) {
  HWND edit = GetDlgItem(call->window, row->entry->id);
  ITEMBINDING* b = CurrentBinding(row);
  if (edit == nullptr || b == nullptr) return CHANGE_FAILED;
  if (!IsWindowEnabled(edit)) return CHANGE_SAME;
  const EDITPARAMS& p = EditParams(row);
  const bool numeric = (p.flags & EDIT_NUMBER) != 0 && b->type != ITEMTYPE_WTEXT;
  const bool typing = mode == COMMIT_TYPING && (p.flags & EDIT_LIVE) != 0;
  ITEMVALUE value{};
  std::u16string text;
  const int parsed = ParseEditText(call, row, &value, &text);
  if (parsed == PARSE_FAILED) return CHANGE_FAILED;
  // A number typed from its first character starts from the setting as it
  // is now.
  if (numeric && typing && text.size() <= 1) {
    row->entered = ReadNumber(b->item, call->pdm, call->ppd);
    row->hasEntered = true;
  }
  // (A message box takes the focus and gives it back: the edit is entered
  // again while this runs.)
  const bool hasEntered = row->hasEntered;
  const LONG entered = row->entered;
  auto refuse = [&]() {
    if (!typing) {
      SetFocus(edit);
      ShowValue(call, row);
    }
    return CHANGE_REFUSED;
  };
  // A number refused with a message is refused as a whole: the setting goes
  // back to what it was when the user began to type it (a live edit has
  // written the digits before), and the edit shows that.
  auto refuseTold = [&]() {
    if (numeric && hasEntered && !IsShift(b->item) && ReadNumber(b->item, call->pdm, call->ppd) != entered) {
      const ITEMVALUE back = ItemLong(entered);
      WORD* changed = nullptr;
      if (ApplyChange(call, b, ITEMTYPE_I32, &back, &changed) == CHANGE_DONE) NotifySettingsChanged(row, changed, call);
    }
    ShowValue(call, row);
    if (!typing) SetFocus(edit);
    return CHANGE_REFUSED;
  };
  // The range message of a number outside the item's range, for the items
  // the range check refuses without it.
  auto tellRange = [&]() {
    ShowItemRangeMessage(call->window, PageModel(call->window), call->pdm, call->ppd, b->item);
    return refuseTold();
  };
  LONG low = 0, high = 0;
  const bool ranged = numeric && GetOptionListKind(b->list) == LISTKIND_RANGE && BindingRange(b, &low, &high);
  if (parsed == PARSE_INVALID) {
    if ((p.flags & EDIT_RULE) != 0) {
      if (p.rule != nullptr && p.rule->messageId != -1 && !typing) {
        WCHAR message[512] = {}, caption[128] = {};
        LoadStringW(ResourceLibrary(), static_cast<UINT>(p.rule->messageId), message, 512);
        LoadStringW(ResourceLibrary(), IDS_CAPTION, caption, 128);
        MessageBoxW(call->window, message, caption, MB_ICONWARNING);
      }
      SetFocus(edit);
      ShowValue(call, row);
      return CHANGE_REFUSED;
    }
    // An empty number while typing waits for the digits.
    if (numeric && text.empty() && typing) return CHANGE_SAME;
    // A number the edit cannot take reaches the range check as one past its
    // end, which it refuses with its message; a setting the check does not
    // cover refuses it here.
    if (!numeric || !IsRangeCheckedItem(b->item) || !BindingRange(b, &low, &high) || high >= 0x7FFF) {
      if (!typing) MessageBeep(MB_ICONWARNING);
      return typing ? CHANGE_REFUSED : refuse();
    }
    value = ItemLong(high + 1);
  } else if (ranged && !IsRangeCheckedItem(b->item) && !IsShift(b->item) && (value.l < low || value.l > high)) {
    // Refused without a word while it is typed (the next digit may make it
    // one the edit takes), with the range message when the user leaves it.
    return typing ? CHANGE_REFUSED : tellRange();
  }
  // A shift length as it is shown was not typed: the setting keeps its
  // exact value, which the unit shown may round.
  if (IsShift(b->item) && parsed == PARSE_VALID && value.l == ShownShift(call, b->item)) {
    if (mode == COMMIT_LEAVING) ShowValue(call, row);
    return CHANGE_SAME;
  }
  WORD* changed = nullptr;
  const int r = ApplyChange(call, b, numeric ? ITEMTYPE_I32 : ITEMTYPE_WTEXT, &value, &changed);
  if (r == CHANGE_DONE) {
    NotifySettingsChanged(row, changed, call);
    return r;
  }
  if (r == CHANGE_REFUSED) {
    // The rules have told the user why, except the range of the items that
    // are refused without a word while typed.
    if (!numeric) return refuse();
    if (!IsRangeToldOnLeaving(b->item)) return refuseTold();
    if (typing) return CHANGE_REFUSED;
    return ranged && (value.l < low || value.l > high) ? tellRange() : refuseTold();
  }
  if (r == CHANGE_SAME && mode == COMMIT_LEAVING) ShowValue(call, row);
  return r;
}

LRESULT EditCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  HWND edit = GetDlgItem(call->window, row->entry->id);
  const EDITPARAMS& p = EditParams(row);
  switch (message) {
    case WM_INITDIALOG:
      row->busy = false;
      row->typing = false;
      return 0;
    case UM_REFRESH:
      if (static_cast<int>(wParam) == row->entry->id && (p.flags & EDIT_LIVE) != 0 && (p.flags & EDIT_NUMBER) == 0)
        return 0;
      ShowValue(call, row);
      return 0;
    case UM_BEFORERESTORE: ShowValue(call, row); return 0;
    case WM_NOTIFY:
      if (IsNotify(lParam, PSN_SETACTIVE)) {
        SendMessageW(edit, EM_LIMITTEXT, MaxLength(row), 0);
        ShowValue(call, row);
        return 0;
      }
      if (IsNotify(lParam, PSN_KILLACTIVE) && !row->busy && IsWindowEnabled(edit) && call->changesAllowed) {
        FitShiftLength(call, row);
        if (CommitEditText(call, COMMIT_LEAVING, row) == CHANGE_REFUSED) return 1;
        KeepShiftTenths(call, row);
        return 0;
      }
      return 0;
    case WM_COMMAND:
      break;
    default: return 0;
  }
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS:
      if (const ITEMBINDING* b = CurrentBinding(row); b != nullptr && !row->busy) {
        row->entered = ReadNumber(b->item, call->pdm, call->ppd);
        row->hasEntered = true;
      }
      if (IsTimeEdit(row)) {
        row->typing = true;
        const bool hour = row->entry->id == kHourEdit;
        ShowSpin(call, kHourSpin, hour);
        ShowSpin(call, kMinuteSpin, !hour);
      }
      if (IsSecret(row->entry->id)) row->kept = Text(edit, 1024);
      return 0;
    case EN_UPDATE:
      if (row->busy) return 0;
      FilterText(call, row);
      KeepTime(call, row);
      return 0;
    case EN_CHANGE: {
      if (row->busy || (p.flags & EDIT_LIVE) == 0) return 0;
      DWORD start = 0, end = 0;
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      row->busy = true;
      CommitEditText(call, COMMIT_TYPING, row);
      row->busy = false;
      SendMessageW(edit, EM_SETSEL, start, end);
      return 0;
    }
    case EN_KILLFOCUS: {
      if (row->busy) return 0;
      row->typing = false;
      if (call->changesAllowed) {
        row->busy = true;
        CommitEditText(call, COMMIT_LEAVING, row);
        row->busy = false;
      }
      if (IsTimeEdit(row)) {
        const CONTROLROW* hour = PageRow(call, kHourEdit);
        const CONTROLROW* minute = PageRow(call, kMinuteEdit);
        if ((hour == nullptr || !hour->typing) && (minute == nullptr || !minute->typing)) ShowSpin(call, kMinuteSpin, true);
      }
      return 0;
    }
    default: return 0;
  }
}

// ---- Scroll bars ---------------------------------------------------------------

namespace {

const SCROLLPARAMS& ScrollParams(const CONTROLROW* row) {
  static const SCROLLPARAMS kNone{1, 0, 1};
  const auto* p = static_cast<const SCROLLPARAMS*>(row->entry->params);
  return p != nullptr ? *p : kNone;
}

LONG ScrollValue(const ITEMBINDING* b) {
  if (b->type == ITEMTYPE_I16 || b->type == ITEMTYPE_U16) return static_cast<SHORT>(b->value.w);
  return b->value.l;
}

void ShowPosition(PAGECALL* call, CONTROLROW* row) {
  HWND bar = GetDlgItem(call->window, row->entry->id);
  ITEMBINDING* b = CurrentBinding(row);
  LONG low = 0, high = 0;
  if (bar == nullptr || b == nullptr || !BindingRange(b, &low, &high)) return;
  const LONG shift = low < 0 ? -low : 0;
  EnableByItemState(call->window, row, nullptr);
  if (IsWindowEnabled(bar)) SetScrollPos(bar, SB_CTL, static_cast<int>(ScrollValue(b) + shift), TRUE);
}

}  // namespace

LRESULT ScrollCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  HWND bar = GetDlgItem(call->window, row->entry->id);
  ITEMBINDING* b = CurrentBinding(row);
  LONG low = 0, high = 0;
  if (b == nullptr || bar == nullptr || !BindingRange(b, &low, &high)) return 0;
  const LONG shift = low < 0 ? -low : 0;
  const SCROLLPARAMS& p = ScrollParams(row);
  const bool horizontal = p.orientation == 1;
  if (message == WM_NOTIFY && IsNotify(lParam, PSN_SETACTIVE)) {
    SetScrollRange(bar, SB_CTL, static_cast<int>(low + shift), static_cast<int>(high + shift), FALSE);
    ShowPosition(call, row);
    return 0;
  }
  if (message == UM_REFRESH || message == UM_BEFORERESTORE) {
    ShowPosition(call, row);
    return 0;
  }
  if (message != (horizontal ? WM_HSCROLL : WM_VSCROLL)) return 0;
  const LONG value = ScrollValue(b);
  const LONG step = p.pageStep;
  const LONG thumb = static_cast<LONG>(HIWORD(wParam)) - shift;
  LONG next = value;
  // Vertical bars grow upwards.
  const LONG up = horizontal ? -1 : 1;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: next = value + up; break;
    case SB_LINEDOWN: next = value - up; break;
    case SB_PAGEUP: next = value + up * step; break;
    case SB_PAGEDOWN: next = value - up * step; break;
    case SB_TOP: next = horizontal ? low : high; break;
    case SB_BOTTOM: next = horizontal ? high : low; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = thumb; break;
    default: return 0;
  }
  next = std::max(low, std::min(high, next));
  if (next == value) return 0;
  ITEMVALUE v = ItemLong(next);
  WORD* changed = nullptr;
  const int r = ApplyChange(call, b, ITEMTYPE_I32, &v, &changed);
  if (r == CHANGE_DONE) NotifySettingsChanged(row, changed, call);
  else ShowPosition(call, row);
  return 0;
}

// ---- Spins ---------------------------------------------------------------------

namespace {

BYTE SpinFlags(const CONTROLROW* row) {
  const auto* p = static_cast<const SPINPARAMS*>(row->entry->params);
  return p != nullptr ? p->flags : 0;
}

// The edit row beside a spin: the one that shares its bindings.
CONTROLROW* BuddyRow(PAGECALL* call, CONTROLROW* row) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  const ITEMBINDING* mine = CurrentBinding(row);
  for (int i = 0; mine != nullptr && i < count; ++i) {
    if (rows[i].entry->kind != CTL_EDIT) continue;
    const ITEMBINDING* theirs = CurrentBinding(&rows[i]);
    if (theirs != nullptr && theirs->item == mine->item) return &rows[i];
  }
  return nullptr;
}

LONG SpinScale(const CONTROLROW* row) { return (SpinFlags(row) & SPIN_TENTHS) != 0 ? 10 : 1; }

}  // namespace

LRESULT SpinCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  HWND spin = GetDlgItem(call->window, row->entry->id);
  ITEMBINDING* b = CurrentBinding(row);
  if (message == WM_INITDIALOG) {
    row->busy = false;
    row->belowLow = 0;
    return 0;
  }
  LONG low = 0, high = 0;
  if (spin == nullptr || b == nullptr) return 0;
  if (!BindingRange(b, &low, &high)) {
    // Without a range there is nothing to step through.
    if (HasNoChoices(b)) EnableWindow(spin, FALSE);
    return 0;
  }
  const LONG scale = SpinScale(row);
  if (IsShift(b->item) && Inches(call)) {
    low = MicronsToInchHundredths(low * 100);
    high = MicronsToInchHundredths(high * 100);
  }
  auto showPosition = [&]() {
    LONG value = ReadValueAsInt(b->type, &b->value);
    if (IsShift(b->item)) value = ShownShift(call, b->item);
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(value / scale), 0));
    EnableByItemState(call->window, row, nullptr);
  };
  if (message == WM_NOTIFY && IsNotify(lParam, PSN_SETACTIVE)) {
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(high / scale), static_cast<WORD>(low / scale)));
    showPosition();
    return 0;
  }
  if (message == UM_REFRESH || message == UM_BEFORERESTORE) {
    // A shift length's range is that of the unit shown, which may have
    // changed: an up-down left with the other unit's range would hold its
    // position at an end and turn the next step into a jump.
    if (IsShift(b->item))
      SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(high / scale), static_cast<WORD>(low / scale)));
    showPosition();
    return 0;
  }
  if (message != WM_VSCROLL || row->busy || LOWORD(wParam) == SB_ENDSCROLL) return 0;
  CONTROLROW* buddy = BuddyRow(call, row);
  LONG stored = ReadValueAsInt(b->type, &b->value);
  LONG typed = stored;
  if (buddy != nullptr) {
    ITEMVALUE v{};
    std::u16string text;
    if (ParseEditText(call, buddy, &v, &text) == PARSE_VALID) typed = v.l;
  }
  if (IsShift(b->item)) stored = ShownShift(call, b->item);
  const LONG position = static_cast<LONG>(static_cast<SHORT>(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)))) * scale;
  LONG next = typed;
  if (position != stored) next = typed + (position - stored);
  else if (position >= high) next = typed + 1;
  else if (position <= low) next = typed - 1;
  // The hours and minutes of a time wrap round.
  if (call->dialog == 22) {
    if (next > high) {
      next = low;
      row->belowLow = 0;
    } else if (next < low) {
      next = ++row->belowLow >= 2 ? high - 1 : low;
      if (row->belowLow >= 2) row->belowLow = 0;
    } else {
      row->belowLow = 0;
    }
  }
  next = std::max(low, std::min(high, next));
  ITEMVALUE v = ItemLong(next);
  WORD* changed = nullptr;
  row->busy = true;
  const int r = ApplyChange(call, b, ITEMTYPE_I32, &v, &changed);
  row->busy = false;
  if (r == CHANGE_DONE) {
    // A number typed after the step is refused back to the step's value.
    if (buddy != nullptr) buddy->entered = next;
    NotifySettingsChanged(row, changed, call);
  } else {
    showPosition();
    if (buddy != nullptr) ShowValue(call, buddy);
  }
  return 0;
}

LRESULT LabelCtlProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (message == UM_REFRESH || (message == WM_NOTIFY && IsNotify(lParam, PSN_SETACTIVE)))
    EnableByItemState(call->window, row, nullptr);
  return 0;
}
