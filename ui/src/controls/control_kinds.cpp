// Default handlers of the control kinds that choose among options: list and
// combo boxes (the options of one setting, or one line per setting), radio
// buttons, check boxes and the description text of the current option.

#include <string>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/change_marks.h"
#include "controls/controls.h"
#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

// Default message handlers for the control kinds that choose among options: list and combo boxes,
// check boxes, radio buttons and option descriptions, handed out by kind through
// DefaultKindHandler. Lists and combos share one body, OptionBoxProc, which reads its messages
// from the kColumns table. A refresh refills the box through FillOptionControl, which records in
// row->lines what each added line stands for. A user action maps a line back through row->lines to
// an option or a binding and writes it with ApplyChange inside WriteChoice, which then notifies
// the page or refills the box after a refusal. Check boxes and radio buttons redraw from the
// current binding on a refresh and write a click through ApplyChange; descriptions show the
// current option's trailing text.
const HOOKRECORD kKeepEnabled = {1, nullptr};
// Used by ListParams for a row without parameters: mode 1 (the options of the current binding), no
// line flags, tab stop 0 and picture flags 4, which is PICTURE_VERDICT.
const LISTPARAMS kDefaultListParams = {1, 0, 0, 4};

namespace {

constexpr UINT IDS_EMPTY_LIST = 391;
// The height answered to WM_MEASUREITEM for every owner-drawn line of a list or combo.
constexpr int kItemHeight = 15;

// The messages of the two kinds of box, as the common body uses them.
struct COLUMN {
  // choose is the notification that applies a selection, leave the one that refills the box; error
  // and noSpace are the two failure answers of an add.
  UINT add, setData, getData, getCursor, reset, setCursor, count;
  WORD choose, leave;
  LRESULT error, noSpace;
};
// OptionBoxProc indexes this table directly by column, so entry 0 must stay the list box
// (COLUMN_LIST) and entry 1 the combo box (COLUMN_COMBO).
constexpr COLUMN kColumns[2] = {
    {LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETCURSEL, LB_RESETCONTENT, LB_SETCURSEL, LB_GETCOUNT,
     LBN_SELCHANGE, LBN_KILLFOCUS, LB_ERR, LB_ERRSPACE},
    {CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETCURSEL, CB_RESETCONTENT, CB_SETCURSEL, CB_GETCOUNT,
     CBN_SELENDOK, CBN_KILLFOCUS, CB_ERR, CB_ERRSPACE},
};

bool IsNotify(LPARAM lParam, UINT code) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // A null header never matches, so a WM_NOTIFY without one is not a refresh.
  return hdr != nullptr && hdr->code == code;
}

// The messages every kind redraws itself on.
bool IsRefresh(UINT message, LPARAM lParam) {
  return message == UM_REFRESH || message == UM_BEFORERESTORE ||
         (message == WM_NOTIFY && IsNotify(lParam, PSN_SETACTIVE));
}

const LISTPARAMS& ListParams(const CONTROLROW* row) {
  const auto* p = static_cast<const LISTPARAMS*>(row->entry->params);
  // A row without parameters is treated as a mode 1 list with verdict pictures.
  return p != nullptr ? *p : kDefaultListParams;
}

// A text up to its first line feed (the rest describes the option).
std::u16string FirstLine(LPCWSTR text) {
  // A null text gives an empty line; "A4\nlong text" gives "A4", and a text without a line feed is
  // kept whole.
  std::u16string line = text != nullptr ? text : u"";
  const size_t lf = line.find(u'\n');
  return lf == std::u16string::npos ? line : line.substr(0, lf);
}

std::u16string Resource(UINT id) {
  // The buffer is zeroed, so a string that cannot be loaded reads as empty; longer strings are cut
  // to 255 characters.
  WCHAR text[256] = {};
  LoadStringW(ResourceLibrary(), id, text, 256);
  return text;
}

// Sets a line's picture (and item data) after it was added.
void SetPicture(PAGECALL* call, HWND box, const COLUMN& col, LRESULT at, WORD pictures, const OPTIONLIST* list,
                int option) {
  // A negative option (the value is no option) or an unknown one gets no picture and no item data.
  const OPTIONENTRY* e = option >= 0 ? GetOptionEntry(list, static_cast<WORD>(option)) : nullptr;
  if (e == nullptr) return;
  LPARAM data = 0;
  bool set = false;
  if ((pictures & PICTURE_VERDICT) != 0) {
    const int mode = OptionVerdict(list, static_cast<WORD>(option));
    // RESOLVE_REFUSE takes the refused bitmap, RESOLVE_DIALOG and RESOLVE_ASK take the ask bitmap,
    // any other verdict takes none.
    HANDLE image = mode == RESOLVE_REFUSE ? SheetImage(call->window, IMAGE_BITMAP_REFUSED)
                   : (mode == RESOLVE_DIALOG || mode == RESOLVE_ASK) ? SheetImage(call->window, IMAGE_BITMAP_ASKS)
                                                                       : nullptr;
    if (image != nullptr) data = reinterpret_cast<LPARAM>(image), set = true;
  }
  // The flags are checked in the order verdict, icon, colour, and each later one overwrites data,
  // so with several flags set the last that applies wins.
  if ((pictures & PICTURE_ICON) != 0) {
    const bool on = ReadValueAsInt(e->type, &e->value) != 0;
    if (HANDLE icon = SheetImage(call->window, on ? IMAGE_ICON_ON : IMAGE_ICON_OFF))
      data = reinterpret_cast<LPARAM>(icon), set = true;
  }
  if ((pictures & PICTURE_COLOUR) != 0) {
    LONG colour = ReadValueAsInt(e->type, &e->value);
    // A colour of -1 is replaced by item 370's value when it reads as ITEMTYPE_U32; otherwise -1
    // is stored as 0xFFFFFFFF.
    if (colour == -1) {
      WORD type = 0;
      LONG size = 0;
      ITEMVALUE custom{};
      if (GetItemValue(370, call->pdm, call->ppd, &type, &size, &custom) == ITEM_OK && type == ITEMTYPE_U32)
        colour = static_cast<LONG>(custom.dw);
    }
    data = static_cast<LPARAM>(static_cast<DWORD>(colour));
    set = true;
  }
  // Item data is written only when a picture was chosen; DrawLine reads it back to decide what to
  // draw.
  if (set) SendMessageW(box, col.setData, static_cast<WPARAM>(at), data);
}

// Declared ahead because FillOptionControl applies its first line through it.
int ApplyLine(PAGECALL* call, CONTROLROW* row, int column, int line);

// The line of a row that lists its bindings.
bool BindingLine(const CONTROLROW* row, int b, std::u16string* line) {
  // Both flags give name and option joined by a tab, for example "Duplex" and "On" give
  // "Duplex\tOn"; one flag gives that part alone. False when the option is asked for but the
  // binding holds none (option -1).
  const LISTPARAMS& p = ListParams(row);
  const ITEMBINDING& binding = row->bindings[b];
  std::u16string name = FirstLine(binding.list->text);
  std::u16string option;
  if ((p.lineFlags & LINE_OPTION) != 0) {
    if (binding.option < 0) return false;
    option = FirstLine(GetOptionText(binding.list, static_cast<WORD>(binding.option)));
  }
  if ((p.lineFlags & LINE_NAME) != 0 && (p.lineFlags & LINE_OPTION) != 0) *line = name + u"\t" + option;
  else *line = ((p.lineFlags & LINE_NAME) != 0 ? name : u"") + option;
  return true;
}

}  // namespace

// Clears the box and row->lines together, then adds lines either one per binding (mode other than
// 1) or one per option of the current list (mode 1). The index of each added binding or option is
// appended to row->lines, which ApplyLine, AdvanceLine and KeyStep read by line number. Answers 0
// when the window, the list or an add fails, or a binding line cannot be built.
int FillOptionControl(PAGECALL* call, CONTROLROW* row, int column) {
  const COLUMN& col = kColumns[column == COLUMN_COMBO ? 1 : 0];
  HWND box = GetDlgItem(call->window, row->entry->id);
  if (box == nullptr) return 0;
  SendMessageW(box, col.reset, 0, 0);
  row->lines.clear();
  const LISTPARAMS& p = ListParams(row);
  auto add = [&](const std::u16string& text) {
    return SendMessageW(box, col.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  int selected = -1;
  if (p.mode != 1) {
    // One line per setting that can be used with the others.
    if ((p.lineFlags & LINE_NAME) != 0 && (p.lineFlags & LINE_OPTION) != 0 && column == COLUMN_LIST) {
      int stop = p.tabStop;
      SendMessageW(box, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    }
    for (int b = 0; b < row->bindingCount; ++b) {
      const ITEMBINDING& binding = row->bindings[b];
      // Skipped bindings make line and binding numbers differ: bindings 0, 1, 2 with 1 skipped
      // give lines {0, 2}.
      if (binding.list == nullptr || ListVerdict(binding.list) == RESOLVE_WARN) continue;
      std::u16string line;
      // One binding without an option stops the fill with 0, keeping the lines added so far.
      if (!BindingLine(row, b, &line)) return 0;
      const LRESULT at = add(line);
      if (at == col.error || at == col.noSpace) return 0;
      row->lines.push_back(b);
      if (b == row->current) selected = static_cast<int>(at);
      SetPicture(call, box, col, at, p.pictureFlags, binding.list, binding.option);
    }
    // The placeholder line gets no entry in row->lines, so ApplyLine, AdvanceLine and KeyStep
    // reject it as out of range.
    if (row->lines.empty()) add(Resource(IDS_EMPTY_LIST));
    if (selected >= 0) SendMessageW(box, col.setCursor, static_cast<WPARAM>(selected), 0);
    return 1;
  }
  OPTIONLIST* list = CurrentOptionList(row);
  // Without a list the box is disabled and stays empty.
  if (list == nullptr) {
    EnableWindow(box, FALSE);
    return 0;
  }
  if (call->changesAllowed) EnableByItemState(call->window, row, nullptr);
  const int current = CurrentOptionIndex(row);
  for (WORD n = 0; n < GetOptionCount(list); ++n) {
    if (OptionVerdict(list, n) == RESOLVE_WARN) continue;  // not available with the other settings
    const OPTIONENTRY* e = GetOptionEntry(list, n);
    std::u16string line;
    // The row's lineText may supply its own text; a null one or a false answer falls back to the
    // option's first line.
    if (p.lineText == nullptr || !p.lineText(call, row, e, &line)) line = FirstLine(e->text);
    const LRESULT at = add(line);
    if (at == col.error || at == col.noSpace) return 0;
    row->lines.push_back(n);
    // A current index of -1 never matches, leaving selected at -1.
    if (n == current) selected = static_cast<int>(at);
    SetPicture(call, box, col, at, p.pictureFlags, list, n);
  }
  if (row->lines.empty()) {
    add(Resource(IDS_EMPTY_LIST));
    return 1;
  }
  if (selected >= 0) {
    SendMessageW(box, col.setCursor, static_cast<WPARAM>(selected), 0);
    return 1;
  }
  // The stored value is none of the choices: the first one is taken as if
  // the user had chosen it (a list whose setting cannot be used keeps no
  // selection). The refill after a refusal takes nothing more, so a refused
  // first choice cannot start this again.
  if (column == COLUMN_LIST && ListVerdict(list) == RESOLVE_WARN) return 1;
  SendMessageW(box, col.setCursor, 0, 0);
  if (!call->changesAllowed || row->filling) return 1;
  row->filling = true;
  const int r = ApplyLine(call, row, column, 0);
  row->filling = false;
  return r;
}

namespace {

// Writes `value` into binding b of the row; a change refreshes the page, a
// refusal refills the control from the unchanged settings.
int WriteChoice(PAGECALL* call, CONTROLROW* row, int column, int b, WORD type, const ITEMVALUE* value) {
  // SetCurrentBinding moves the row's current binding before the write; before lets a refused
  // choice in a row listing bindings move it back.
  const int before = row->current;
  SetCurrentBinding(row, b);
  WORD* changed = nullptr;
  // CHANGE_FAILED falls through every branch below and is only returned.
  const int r = ApplyChange(call, GetBinding(row, b), type, value, &changed);
  if (r == CHANGE_DONE) {
    // A choice made here is the user's, not the printer's.
    WORD t = 0;
    LONG size = 0;
    ITEMVALUE fromPrinter{};
    // Item 1093 is written back as 0 only when it reads nonzero.
    if (GetItemValue(1093, call->pdm, call->ppd, &t, &size, &fromPrinter) == ITEM_OK && ReadValueAsInt(t, &fromPrinter)) {
      ITEMVALUE off = ItemDword(0);
      SetItemValueChecked(1093, call->pdm, call->ppd, -1, t, &off);
    }
    // The private paper source and the public default source stay one.
    ITEMVALUE source{};
    if (GetItemValue(264, call->pdm, call->ppd, &t, &size, &source) == ITEM_OK)
      call->pdm->dm.dmDefaultSource = static_cast<SHORT>(ReadValueAsInt(t, &source));
    // Hands on the changed list, which NotifySettingsChanged frees.
    NotifySettingsChanged(row, changed, call);
    InvalidateRect(call->window, nullptr, TRUE);
  } else if (r == CHANGE_REFUSED) {
    if (ListParams(row).mode != 1) row->current = before;
    // The refill shows the selection of the unchanged settings again, undoing the user's choice on
    // screen.
    FillOptionControl(call, row, column);
  } else if (r == CHANGE_SAME) {
    NotifySettingsChanged(row, nullptr, call);
  }
  return r;
}

// The value a line stands for, negated (a yes/no flip) with icon pictures.
bool OptionValue(const OPTIONLIST* list, int n, bool negate, WORD* type, ITEMVALUE* value) {
  // With negate the value becomes a DWORD flip: a stored 1 writes 0, a stored 0 writes 1; the
  // option's type is kept.
  const OPTIONENTRY* e = n >= 0 ? GetOptionEntry(list, static_cast<WORD>(n)) : nullptr;
  if (e == nullptr) return false;
  *type = e->type;
  *value = e->value;
  if (negate) *value = ItemDword(ReadValueAsInt(e->type, &e->value) != 0 ? 0 : 1);
  return true;
}

int ApplyLine(PAGECALL* call, CONTROLROW* row, int column, int line) {
  // A line of -1 (nothing selected) or the empty-list placeholder is beyond row->lines and answers
  // 0.
  if (line < 0 || line >= static_cast<int>(row->lines.size())) return 0;
  const LISTPARAMS& p = ListParams(row);
  const bool negate = (p.pictureFlags & PICTURE_ICON) != 0;
  WORD type = 0;
  ITEMVALUE value{};
  if (p.mode == 1) {
    // In mode 1 the line's option is written into the current binding, negated when the lines show
    // on and off icons.
    if (!OptionValue(CurrentOptionList(row), row->lines[static_cast<size_t>(line)], negate, &type, &value)) return 0;
    return WriteChoice(call, row, column, row->current, type, &value);
  }
  // A line of a setting: it becomes the row's current one. Settings shown
  // with on and off pictures change on a double-click or Space only, so that
  // moving through the list never flips one.
  const int b = row->lines[static_cast<size_t>(line)];
  SetCurrentBinding(row, b);
  NotifySettingsChanged(row, nullptr, call);
  return CHANGE_SAME;
}

// An owner-drawn line: its colours by state, the picture at its left edge
// (a bitmap, a colour swatch or an icon) and its text after the picture.
void DrawLine(PAGECALL* call, CONTROLROW* row, int column, const DRAWITEMSTRUCT* d) {
  // A line number of -1 means the box has no line to draw.
  if (d == nullptr || d->itemID == static_cast<UINT>(-1) || d->hDC == nullptr) return;
  HDC dc = d->hDC;
  const bool disabled = (d->itemState & ODS_DISABLED) != 0;
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  // A disabled combo uses the menu colour behind its line, a disabled list the window colour.
  const int background = disabled ? (column == COLUMN_LIST ? COLOR_WINDOW : COLOR_MENU)
                         : selected ? COLOR_HIGHLIGHT
                                    : COLOR_WINDOW;
  const int foreground = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  SetBkColor(dc, GetSysColor(background));
  SetTextColor(dc, GetSysColor(foreground));
  HWND box = d->hwndItem;
  // An error answer is negative and leaves the text empty; the buffer has one more character for
  // the terminator, trimmed after the read.
  const LRESULT length = SendMessageW(box, column == COLUMN_LIST ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, d->itemID, 0);
  std::u16string text;
  if (length > 0) {
    text.assign(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(box, column == COLUMN_LIST ? LB_GETTEXT : CB_GETLBTEXT, d->itemID,
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
  }
  const WORD pictures = ListParams(row).pictureFlags;
  const bool pictured = (pictures & (PICTURE_ICON | PICTURE_VERDICT | PICTURE_COLOUR)) != 0;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const RECT& r = d->rcItem;
  // Falls back to 13 when the metrics give no height; with a 15-pixel line and height 13 the text
  // starts one pixel below its top.
  const int height = metrics.tmHeight > 0 ? metrics.tmHeight : 13;
  const int top = r.top + (r.bottom - r.top - height) / 2;
  // ETO_OPAQUE fills the whole line with the background, so the text is drawn first, 19 pixels in
  // when a picture follows and 3 without, and the picture is drawn over the left edge afterwards.
  ExtTextOutW(dc, r.left + (pictured ? 19 : 3), top, ETO_OPAQUE, &r, text.c_str(), static_cast<UINT>(text.size()),
              nullptr);
  if (!pictured || d->itemData == 0) return;
  // The colour flag is checked first, then the verdict flag, then the icon, whichever was stored
  // in the item data.
  if ((pictures & PICTURE_COLOUR) != 0) {
    HPEN pen = CreatePen(PS_SOLID, 0, 0);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(d->itemData));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // A square as tall as the text, outlined by the black pen, two pixels in from the left.
    Rectangle(dc, r.left + 2, top, r.left + 2 + height, top + height);
    // The old objects are selected back before the pen and brush are deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    return;
  }
  auto image = reinterpret_cast<HANDLE>(d->itemData);
  // A picture gone since the line was filled: the sheet's pictures again.
  if ((pictures & PICTURE_VERDICT) != 0) {
    if (image != SheetImage(call->window, IMAGE_BITMAP_REFUSED) && image != SheetImage(call->window, IMAGE_BITMAP_ASKS))
      return;
    BITMAP info{};
    // The bitmap's own size centres it vertically, one pixel in from the left.
    GetObjectW(image, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    BitBlt(dc, r.left + 1, r.top + (r.bottom - r.top - info.bmHeight) / 2, info.bmWidth, info.bmHeight, memory, 0, 0,
           SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  if (image == SheetImage(call->window, IMAGE_ICON_OFF) || image == SheetImage(call->window, IMAGE_ICON_ON))
    DrawIcon(dc, r.left + 1, r.top + (r.bottom - r.top - 16) / 2, static_cast<HICON>(image));
}

int SelectedLine(HWND box, const COLUMN& col) {
  const LRESULT at = SendMessageW(box, col.getCursor, 0, 0);
  // -1 when nothing is selected.
  return at == col.error ? -1 : static_cast<int>(at);
}

// A double-click or Space: the line's setting takes its next option that has
// a text (a yes/no flips).
int AdvanceLine(PAGECALL* call, CONTROLROW* row, int column, int line) {
  // Only rows listing their bindings advance; mode 1 rows and lines outside row->lines answer 0.
  if (ListParams(row).mode == 1 || line < 0 || line >= static_cast<int>(row->lines.size())) return 0;
  const int b = row->lines[static_cast<size_t>(line)];
  const ITEMBINDING* binding = GetBinding(row, b);
  const OPTIONLIST* list = binding->list;
  const int count = GetOptionCount(list);
  for (int step = 1; step <= count; ++step) {
    // Adding count keeps the index non-negative: option 2 of 3 tries 0, 1, 2, and option -1 of 3
    // starts at (-1 + 1 + 3) % 3 = 0. The last step comes back to the current option, and an empty
    // list runs no step.
    const int n = (binding->option + step + count) % count;
    LPCWSTR text = GetOptionText(list, static_cast<WORD>(n));
    // Options without a text or refused by the rules are passed over.
    if (text == nullptr || text[0] == u'\0' || OptionVerdict(list, static_cast<WORD>(n)) == RESOLVE_WARN) continue;
    WORD type = 0;
    ITEMVALUE value{};
    if (!OptionValue(list, n, false, &type, &value)) return 0;
    return WriteChoice(call, row, column, b, type, &value);
  }
  return 0;
}

// Re-checks every option of the current list against the settings as they
// are now.
bool RecheckOptions(PAGECALL* call, CONTROLROW* row) {
  // Each option is checked with its own constraint record; the first option without one, or any
  // check not ending CHECK_DONE, stops with false, leaving the earlier ones rechecked.
  ITEMBINDING* binding = CurrentBinding(row);
  OPTIONLIST* list = binding != nullptr ? binding->list : nullptr;
  MODELDB* model = PageModel(call->window);
  if (list == nullptr || model == nullptr) return false;
  for (WORD n = 0; n < GetOptionCount(list); ++n) {
    OPTIONENTRY* e = GetOptionEntry(list, n);
    auto* r = static_cast<CONSTRAINTRESULT*>(e->constraint);
    if (r == nullptr || CheckItemChange(PHASE_INTERACTIVE, model, call->pdm, call->ppd, nullptr, binding->item, e->type,
                                        &e->value, r, nullptr) != CHECK_DONE)
      return false;
  }
  return true;
}

// The keyboard in a list box: Home, End and the paging keys, the arrows,
// Space. -2 handled, -1 left to the list.
LRESULT KeyStep(PAGECALL* call, CONTROLROW* row, WORD key) {
  HWND box = GetDlgItem(call->window, row->entry->id);
  const int lines = static_cast<int>(SendMessageW(box, LB_GETCOUNT, 0, 0));
  const int at = SelectedLine(box, kColumns[0]);
  int to = at;
  switch (key) {
    case VK_HOME: case VK_PRIOR: to = 0; break;
    case VK_END: case VK_NEXT: to = lines - 1; break;
    case VK_LEFT: case VK_UP: to = at - 1; break;
    case VK_RIGHT: case VK_DOWN: to = at + 1; break;
    // Space changes the selected line's setting without moving the selection.
    case VK_SPACE:
      AdvanceLine(call, row, COLUMN_LIST, at);
      return -2;
    default: return -1;
  }
  // A target outside the box or past row->lines (the placeholder) is dropped but the key still
  // counts as handled.
  if (to < 0 || to >= lines || to >= static_cast<int>(row->lines.size())) return -2;
  SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  // Rows listing bindings only move their current binding; a mode 1 row writes each option as the
  // selection reaches it.
  if (ListParams(row).mode != 1) {
    SetCurrentBinding(row, row->lines[static_cast<size_t>(to)]);
    NotifySettingsChanged(row, nullptr, call);
  } else {
    ApplyLine(call, row, COLUMN_LIST, to);
  }
  return -2;
}

LRESULT OptionBoxProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row, int column) {
  if (call == nullptr) return 0;  // the sheet's end: nothing of the window is left to touch
  const COLUMN& col = kColumns[column];
  if (IsRefresh(message, lParam)) {
    // Only mode 1 lists recheck on a refresh, and not before a restore; combos recheck when they
    // drop down.
    if (message != UM_BEFORERESTORE && column == COLUMN_LIST && ListParams(row).mode == 1) RecheckOptions(call, row);
    FillOptionControl(call, row, column);
    return 0;
  }
  switch (message) {
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m != nullptr) m->itemHeight = kItemHeight;
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawLine(call, row, column, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_VKEYTOITEM:
      return column == COLUMN_LIST ? KeyStep(call, row, LOWORD(wParam)) : -1;
    case WM_COMMAND: {
      HWND box = GetDlgItem(call->window, row->entry->id);
      const WORD code = HIWORD(wParam);
      if (code == LBN_DBLCLK) {  // CBN_DBLCLK has the same code
        // In dialog 6 a sheet that allows no changes ignores double-clicks; every other dialog
        // advances the line.
        if (call->dialog != 6 || call->changesAllowed) AdvanceLine(call, row, column, SelectedLine(box, col));
      } else if (code == col.choose) {
        ApplyLine(call, row, column, SelectedLine(box, col));
      } else if (code == col.leave) {
        // Losing the focus refills from the settings, so the shown selection matches them again.
        FillOptionControl(call, row, column);
      } else if (column == COLUMN_COMBO && code == CBN_DROPDOWN) {
        // Only when every option was rechecked is the box refilled and its selection written
        // again.
        if (RecheckOptions(call, row)) {
          FillOptionControl(call, row, column);
          ApplyLine(call, row, column, SelectedLine(box, col));
        }
      }
      // The colour mode and the colour correction decide which of the
      // colour buttons' settings count.
      if (row->entry->id == 1079 || row->entry->id == 1093)
        for (int marked : {1087, 1088, 1089}) InvalidateChangeMark(call->window, marked);
      return 0;
    }
    default: return 0;
  }
}

void DrawCheck(PAGECALL* call, CONTROLROW* row) {
  HWND box = GetDlgItem(call->window, row->entry->id);
  if (box == nullptr) return;
  ITEMBINDING* b = CurrentBinding(row);
  // A setting this printer offers no choice of cannot be changed here.
  if (b == nullptr || b->list == nullptr) {
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EnableWindow(box, FALSE);
    return;
  }
  // Checked only when the value reads exactly 1.
  SendMessageW(box, BM_SETCHECK, ReadValueAsInt(b->type, &b->value) == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
  // Row 1801's enabled state is left as it is.
  if (row->entry->id != 1801) EnableByItemState(call->window, row, nullptr);
}

const RADIOPARAMS* RadioParams(const CONTROLROW* row) {
  return static_cast<const RADIOPARAMS*>(row->entry->params);
}

int RadioPosition(const CONTROLROW* row) {
  const RADIOPARAMS* p = RadioParams(row);
  // The row's place among its group's buttons, which is the option it stands for; -1 without
  // parameters or when its id is not listed.
  for (int k = 0; p != nullptr && k < p->count; ++k)
    if (p->buttons[k] == row->entry->id) return k;
  return -1;
}

void DrawRadio(PAGECALL* call, CONTROLROW* row) {
  const RADIOPARAMS* p = RadioParams(row);
  if (p == nullptr) return;
  const int current = CurrentOptionIndex(row);
  // A current index of -1 unchecks every button.
  for (int k = 0; k < p->count; ++k)
    CheckDlgButton(call->window, p->buttons[k], k == current ? BST_CHECKED : BST_UNCHECKED);
  // Blank sides: two buttons of one yes/no setting, the second the opposite.
  if (call->dialog == 19 && (row->entry->id == 1803 || row->entry->id == 1804)) {
    const ITEMBINDING* b = CurrentBinding(row);
    const bool on = b != nullptr && ReadValueAsInt(b->type, &b->value) != 0;
    CheckDlgButton(call->window, 1804, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(call->window, 1803, on ? BST_UNCHECKED : BST_CHECKED);
  }
  HWND button = GetDlgItem(call->window, row->entry->id);
  const int position = RadioPosition(row);
  const int verdict = position >= 0 ? OptionVerdict(CurrentOptionList(row), static_cast<WORD>(position)) : -1;
  // A refused option or a missing list disables the button and skips the enabling below.
  if (verdict == RESOLVE_WARN || CurrentOptionList(row) == nullptr) {
    EnableWindow(button, FALSE);
    return;
  }
  // RESOLVE_SILENT enables the button before EnableByItemState decides; other verdicts leave that
  // decision to it alone.
  if (verdict == RESOLVE_SILENT) EnableWindow(button, TRUE);
  EnableByItemState(call->window, row, nullptr);
}

}  // namespace

LRESULT ComboCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  return OptionBoxProc(call, message, wParam, lParam, row, COLUMN_COMBO);
}

LRESULT ListCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  return OptionBoxProc(call, message, wParam, lParam, row, COLUMN_LIST);
}

LRESULT CheckCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (IsRefresh(message, lParam)) {
    DrawCheck(call, row);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    ITEMBINDING* b = CurrentBinding(row);
    if (b == nullptr || b->list == nullptr) {
      DrawCheck(call, row);
      return 0;
    }
    HWND box = GetDlgItem(call->window, row->entry->id);
    // The box's state after the click becomes a boolean 1 or 0.
    ITEMVALUE v = ItemDword(SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    WORD* changed = nullptr;
    const int r = ApplyChange(call, b, ITEMTYPE_BOOL, &v, &changed);
    if (r == CHANGE_DONE) NotifySettingsChanged(row, changed, call);
    else DrawCheck(call, row);
  }
  return 0;
}

LRESULT RadioCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (IsRefresh(message, lParam)) {
    DrawRadio(call, row);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  // Only the button that is now checked writes its option.
  if (IsDlgButtonChecked(call->window, row->entry->id) != BST_CHECKED) return 0;
  ITEMBINDING* b = CurrentBinding(row);
  int position = RadioPosition(row);
  // For these two buttons the position comes from the id, 1 for 1804 and 0 for 1803, not from the
  // group's parameters.
  if (call->dialog == 19 && (row->entry->id == 1803 || row->entry->id == 1804)) position = row->entry->id == 1804;
  const OPTIONENTRY* e = b != nullptr && position >= 0 ? GetOptionEntry(b->list, static_cast<WORD>(position)) : nullptr;
  if (e == nullptr) {
    DrawRadio(call, row);
    return 0;
  }
  WORD* changed = nullptr;
  const int r = ApplyChange(call, b, e->type, &e->value, &changed);
  if (r == CHANGE_DONE) {
    NotifySettingsChanged(row, changed, call);
  } else if (r == CHANGE_SAME) {
    NotifySettingsChanged(row, nullptr, call);
  } else {
    // A refused or failed write redraws every button of the group through its own row, so the
    // stored option is checked again; buttons without a row are skipped.
    int count = 0;
    CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
    const RADIOPARAMS* p = RadioParams(row);
    for (int k = 0; p != nullptr && k < p->count; ++k)
      if (CONTROLROW* other = FindControlRow(rows, count, p->buttons[k])) DrawRadio(call, other);
  }
  return 0;
}

LRESULT DescriptionCtlProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  // Works only on refresh messages other than UM_BEFORERESTORE.
  if (call == nullptr || !IsRefresh(message, lParam) || message == UM_BEFORERESTORE) return 0;
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  const auto* p = static_cast<const DESCPARAMS*>(row->entry->params);
  if (p != nullptr && p->follows != -1) {
    const ITEMBINDING* followed = CurrentBinding(FindControlRow(rows, count, p->follows));
    // The row takes the binding whose item matches the followed row's current one; with several
    // matches the last wins.
    for (int b = 0; followed != nullptr && b < row->bindingCount; ++b)
      if (row->bindings[b].item == followed->item) SetCurrentBinding(row, b);
  }
  std::u16string text;
  if (call->dialog == 19 && row->entry->id == 1496) {
    const int fit = PaperFitClass(call->window, call->pdm, call->ppd);
    // Fit classes 1, 2 and 4 show strings 3003, 3004 and 3008; any other class leaves the text
    // empty.
    if (fit == 1 || fit == 2 || fit == 4) text = Resource(fit == 1 ? 3003 : fit == 2 ? 3004 : 3008);
  } else {
    const int n = CurrentOptionIndex(row);
    LPCWSTR option = n >= 0 ? GetOptionText(CurrentOptionList(row), static_cast<WORD>(n)) : nullptr;
    const std::u16string full = option != nullptr ? option : u"";
    // Unlike FirstLine, this takes the text after the last line feed: "A4\nfirst\nsecond" shows
    // "second", and a text without one shows nothing.
    const size_t lf = full.rfind(u'\n');
    if (lf != std::u16string::npos) text = full.substr(lf + 1);
  }
  SetDlgItemTextW(call->window, row->entry->id, text.c_str());
  // The device page: the job-user edit is shown, unchangeable, with its
  // setting's line chosen in a sheet that allows no changes.
  if (call->dialog == 6 && !call->changesAllowed) {
    const ITEMBINDING* b = CurrentBinding(row);
    const bool first = SendDlgItemMessageW(call->window, 1032, LB_GETCURSEL, 0, 0) == 0;
    if (first && b != nullptr && b->item == 1061 && ReadValueAsInt(b->type, &b->value) == 1) {
      for (int id : {1347, 1300}) {
        ShowWindow(GetDlgItem(call->window, id), SW_SHOW);
        EnableWindow(GetDlgItem(call->window, id), FALSE);
      }
    }
  }
  EnableByItemState(call->window, row, nullptr);
  return 0;
}

CONTROLPROC DefaultKindHandler(int kind) {
  // CTL_PICTURE has no entry, so it and any unknown kind get null, as CTL_NONE does.
  static const struct {
    int kind;
    CONTROLPROC handler;
  } kKinds[] = {{CTL_COMBO, ComboCtlProc}, {CTL_LIST, ListCtlProc},       {CTL_EDIT, EditCtlProc},
                {CTL_RADIO, RadioCtlProc}, {CTL_BUTTON, ButtonCtlProc},   {CTL_CHECK, CheckCtlProc},
                {CTL_SCROLL, ScrollCtlProc}, {CTL_SPIN, SpinCtlProc},     {CTL_LABEL, LabelCtlProc},
                {CTL_DESCRIPTION, DescriptionCtlProc}, {CTL_NONE, nullptr}};
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.handler;
  return nullptr;
}
