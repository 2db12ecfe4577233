// The watermark page (dialog 3, template 33): the list of stored
// watermarks with its add and delete buttons, the controls of the active
// watermark, and the preview, where the watermark is shown on a miniature
// of the page and dragged into place. A change of the text, size, face or
// style must leave the watermark printable: at most 50 inches wide.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/font_enum.h"
#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "model/defaults.h"
#include "pages/pages.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "watermarks/stamp_store.h"
#include "watermarks/stamps.h"

namespace {

constexpr int kPreview = 16101, kStatus = 16137, kText = 16106, kList = 16103, kAdd = 16152, kDelete = 16153;
constexpr int kFace = 16128, kSizeSpin = 16131, kStyle = 16133;
constexpr ITEMID kChoice = 366, kTextItem = 358, kFaceItem = 360, kSizeItem = 361, kStyleItem = 362,
                 kCentred = 371, kFourCorners = 404, kOffsetX = 364, kOffsetY = 365;
// The colour and custom items that restoring the defaults resets besides
// the page's own.
constexpr ITEMID kDefaultsAlso[] = {369, 370, 372, 373, 383, 356, 374, 375, 376, 377,
                                    378, 379, 380, 381, 405, 401, 402};
constexpr UINT IDS_CAPTION = 265, IDS_STATUS = 11910, IDS_FACE_REFUSED = 11911, IDS_SIZE_REFUSED = 11912,
               IDS_TEXT_REFUSED = 11913, IDS_STYLE_REFUSED = 11914, IDS_STATUS_FIXED = 11915, IDS_NO_STAMP = 11916,
               IDS_CUSTOM_STAMP = 11917, IDS_LIST_FULL = 11918, IDS_STAMPS_NOT_SAVED = 11919;
constexpr UINT kEntryHeight = 15;
constexpr int kChoiceLimit = 22;  // the list's last entry: 20 stored after the two fixed ones

bool IsNotify(LPARAM lParam, UINT code) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return hdr != nullptr && hdr->code == code;
}
bool IsShown(UINT message, LPARAM lParam) { return message == WM_NOTIFY && IsNotify(lParam, PSN_SETACTIVE); }
bool IsRefresh(UINT message, LPARAM lParam) {
  return message == UM_REFRESH || message == UM_BEFORERESTORE || IsShown(message, lParam);
}
bool IsCommand(UINT message, WPARAM wParam, WORD code) { return message == WM_COMMAND && HIWORD(wParam) == code; }

std::u16string Resource(UINT id) {
  WCHAR text[512] = {};
  LoadStringW(ResourceLibrary(), id, text, 512);
  return text;
}

LONG Item(PAGECALL* call, ITEMID item) { return ReadNumber(item, call->pdm, call->ppd); }

CONTROLROW* Row(PAGECALL* call, int id) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  return FindControlRow(rows, count, id);
}

// A changed list for NotifySettingsChanged, which frees it.
WORD* Changed(std::initializer_list<WORD> items) {
  auto* list = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, (items.size() + 1) * sizeof(WORD)));
  if (list == nullptr) return nullptr;
  std::copy(items.begin(), items.end(), list);
  list[items.size()] = 0;
  return list;
}

STAMPLIST* Stamps(PAGECALL* call) {
  WATERMARKSTATE* w = SheetWatermarks(call->window);
  return w != nullptr ? w->stamps : nullptr;
}

void RedrawPreview(PAGECALL* call) { InvalidateRect(GetDlgItem(call->window, kPreview), nullptr, FALSE); }

// ---- The status line and the printable check ---------------------------------

// The status line's usual text: the watermark can be dragged, or it is
// fixed at the centre or in the corners; none while its setting is not
// available.
void ShowStatus(PAGECALL* call) {
  CONTROLROW* row = Row(call, kStatus);
  const OPTIONLIST* list = row != nullptr ? CurrentOptionList(row) : nullptr;
  std::u16string text;
  if (list != nullptr && ListVerdict(list) != RESOLVE_WARN)
    text = Resource(Item(call, kCentred) == 1 || Item(call, kFourCorners) == 1 ? IDS_STATUS_FIXED : IDS_STATUS);
  SetDlgItemTextW(call->window, kStatus, text.c_str());
}

// A refused change: its reason in the status line, the focus back on the
// control.
void Refuse(PAGECALL* call, UINT reason, int control) {
  SetDlgItemTextW(call->window, kStatus, Resource(reason).c_str());
  SetFocus(GetDlgItem(call->window, control));
}

// Whether the active watermark, changed by `change`, still fits on a
// printed page (its text at most 30000/600 inch wide). Before the preview
// was first painted there is no page to measure on, and every change is
// allowed.
template <typename Change>
bool Printable(PAGECALL* call, Change change) {
  WATERMARKSTATE* w = SheetWatermarks(call->window);
  STAMPRECORD proposed{};
  if (w == nullptr || !w->painted || !GetActiveStamp(call->window, &proposed)) return true;
  change(&proposed);
  HWND preview = GetDlgItem(call->window, kPreview);
  HDC dc = GetDC(preview);
  if (dc == nullptr) return true;
  const PAGEGEOMETRY g = PreviewGeometry(call->window);
  const LONG width = MeasureStampText(dc, proposed, PreviewPageRect(w->control, g), g);
  ReleaseDC(preview, dc);
  return width >= 0;
}

// An edit shows the value it keeps again, the caret after it, so that
// typing goes on at its end.
void ShowKept(CONTROLROW* row, HWND edit, LPCWSTR text) {
  row->busy = true;
  SetWindowTextW(edit, text);
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  row->busy = false;
}

// ---- The preview (16101) and the status line (16137) ------------------------------

LRESULT PreviewHandler(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW*) {
  if (call == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    InstallPreviewProcedure(call->window);
    return 0;
  }
  if (message == WM_DRAWITEM) {
    PaintPreview(call->window, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (IsRefresh(message, lParam)) RedrawPreview(call);
  return 0;
}

LRESULT StatusHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (message == UM_REFRESH || IsShown(message, lParam)) {
    LabelCtlProc(call, message, wParam, lParam, row);
    ShowStatus(call);
  }
  return 0;
}

// ---- The text (16106) ---------------------------------------------------------------

LRESULT TextHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (IsCommand(message, wParam, EN_KILLFOCUS)) {
    ShowStatus(call);
    return EditCtlProc(call, message, wParam, lParam, row);
  }
  if (!IsCommand(message, wParam, EN_CHANGE) || row->busy) return EditCtlProc(call, message, wParam, lParam, row);
  HWND edit = GetDlgItem(call->window, kText);
  WCHAR typed[STAMP_TEXT_CHARS] = {};
  GetWindowTextW(edit, typed, STAMP_TEXT_CHARS);
  STAMPRECORD before{};
  GetActiveStamp(call->window, &before);
  const bool same = std::u16string(typed) == before.text;
  if (!same && !Printable(call, [&](STAMPRECORD* r) { std::copy(typed, typed + STAMP_TEXT_CHARS, r->text); })) {
    Refuse(call, IDS_TEXT_REFUSED, kText);
    ShowKept(row, edit, before.text);
    return 0;
  }
  const LRESULT r = EditCtlProc(call, message, wParam, lParam, row);
  if (!same) ShowStatus(call);
  RedrawPreview(call);
  return r;
}

// ---- The watermark list (16103) and its buttons ---------------------------------------

// The list: no watermark, the custom one, then the stored ones; the
// selection is item 366.
void FillList(PAGECALL* call) {
  HWND box = GetDlgItem(call->window, kList);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Resource(IDS_NO_STAMP).c_str()));
  SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Resource(IDS_CUSTOM_STAMP).c_str()));
  const STAMPLIST* stamps = Stamps(call);
  for (int i = 0; i < STAMPLIST_MAX; ++i) {
    const STAMPRECORD* r = StampAt(stamps, i);
    if (r == nullptr) break;
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->text));
  }
  SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(Item(call, kChoice)), 0);
  InvalidateRect(box, nullptr, TRUE);
}

// The active watermark's edits go with the selected entry: they become the
// custom watermark, which the page shows again when it comes back.
void KeepEdits(PAGECALL* call) {
  STAMPRECORD active{};
  if (Item(call, kChoice) >= 1 && GetActiveStamp(call->window, &active)) SetCustomStamp(call->window, &active);
}

// A number refused as the page is left is back at what it was, after the
// list took the edits over into the custom watermark: the custom watermark
// takes it too, so that the page, shown again, shows it.
LRESULT KeepRefused(PAGECALL* call, UINT message, LPARAM lParam, LRESULT r) {
  if (message == WM_NOTIFY && IsNotify(lParam, PSN_KILLACTIVE) && r == 1) KeepEdits(call);
  return r;
}

// The page is shown: the choice is one the list has, and what it stands
// for is the active watermark.
void ShowChoice(PAGECALL* call, CONTROLROW* row) {
  STAMPRECORD before{}, after{};
  GetActiveStamp(call->window, &before);
  const STAMPLIST* stamps = Stamps(call);
  const LONG stored = Item(call, kChoice);
  LONG choice = stored;
  if (choice > 1) {
    choice = std::min<LONG>(choice, kChoiceLimit);
    while (choice >= 2 && StampAt(stamps, static_cast<int>(choice - 2)) == nullptr) --choice;
  }
  if (choice != stored) WriteNumber(kChoice, call->pdm, call->ppd, choice);
  STAMPRECORD custom{};
  const bool edited = choice >= 2 && GetCustomStamp(call->window, &custom) && custom.text[0] != u'\0';
  ApplyStampChoice(call->window, stamps, edited ? 1 : static_cast<int>(choice));
  FillList(call);
  GetActiveStamp(call->window, &after);
  if (CompareStamps(&before, &after) != 0) NotifySettingsChanged(row, nullptr, call);
}

LRESULT ListHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  WATERMARKSTATE* w = SheetWatermarks(call->window);
  switch (message) {
    case WM_INITDIALOG:
      if (w != nullptr && w->stamps == nullptr) w->stamps = LoadStampList(call->window);
      SendDlgItemMessageW(call->window, kList, LB_SETITEMHEIGHT, 0, kEntryHeight);
      return 0;
    case WM_MEASUREITEM:
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) m->itemHeight = kEntryHeight;
      return TRUE;
    case UM_REFRESH:
    case UM_BEFORERESTORE: FillList(call); return 0;
    case WM_NOTIFY:
      if (IsNotify(lParam, PSN_SETACTIVE)) {
        ShowChoice(call, row);
      } else if (IsNotify(lParam, PSN_KILLACTIVE)) {
        KeepEdits(call);
      } else if (IsNotify(lParam, PSN_APPLY)) {
        KeepEdits(call);
        // The store belongs to the machine: a user who may not write it
        // keeps the list for this sheet only, and nothing is said. Any
        // other failure leaves the stored watermarks as they were, and
        // the user is told. The save stores the count with the records.
        if (SaveStampList(call->window, Stamps(call)) < 0 && GetLastError() != ERROR_ACCESS_DENIED)
          MessageBoxW(call->window, Resource(IDS_STAMPS_NOT_SAVED).c_str(), Resource(IDS_CAPTION).c_str(), MB_ICONWARNING);
      }
      return 0;
    case WM_COMMAND: {
      if (HIWORD(wParam) != LBN_SELCHANGE) return 0;
      const LONG old = Item(call, kChoice);
      const LRESULT chosen = SendDlgItemMessageW(call->window, kList, LB_GETCURSEL, 0, 0);
      if (chosen == LB_ERR) return 0;
      KeepEdits(call);
      ApplyStampChoice(call->window, Stamps(call), static_cast<int>(chosen));
      if (chosen != old) {
        SendMessageW(call->parent, PSM_CHANGED, reinterpret_cast<WPARAM>(call->window), 0);
        WriteNumber(kChoice, call->pdm, call->ppd, static_cast<LONG>(chosen));
      }
      NotifySettingsChanged(row, nullptr, call);
      return 0;
    }
    default: return 0;
  }
}

// Add is there while a watermark is chosen, delete while a stored one is;
// a button that goes while it has the focus hands it, and the default
// button's frame, to the other.
void EnableListButtons(PAGECALL* call) {
  if (!call->changesAllowed) return;
  const LONG choice = Item(call, kChoice);
  const struct {
    int id;
    bool on;
    int other;
  } buttons[] = {{kAdd, choice != 0, kDelete}, {kDelete, choice >= 2, kAdd}};
  for (const auto& b : buttons) {
    HWND button = GetDlgItem(call->window, b.id);
    const bool focused = GetFocus() == button;
    EnableWindow(button, b.on ? TRUE : FALSE);
    if (b.on || !focused) continue;
    HWND other = GetDlgItem(call->window, b.other);
    SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (IsWindowEnabled(other)) {
      SetFocus(other);
      SendMessageW(other, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
  }
}

void AddStamp(PAGECALL* call, CONTROLROW* row) {
  const LONG old = Item(call, kChoice);
  if (old == 0) return;
  STAMPRECORD record{};
  if (!GetActiveStamp(call->window, &record)) return;
  const int number = LowestFreeStampNumber(Stamps(call));
  if (number < 0) {
    MessageBoxW(call->window, Resource(IDS_LIST_FULL).c_str(), Resource(IDS_CAPTION).c_str(), MB_ICONWARNING);
    return;
  }
  if (record.text[0] == u'\0') return;
  record.number = static_cast<WORD>(number);
  const int at = InsertStampSorted(Stamps(call), &record);
  if (at < 0) return;
  if (old == 1) SetCustomStamp(call->window, &record);
  WriteNumber(kChoice, call->pdm, call->ppd, at + 2);
  NotifySettingsChanged(row, Changed({kChoice}), call);
}

void DeleteStamp(PAGECALL* call, CONTROLROW* row) {
  const LONG choice = Item(call, kChoice);
  const STAMPRECORD* entry = choice >= 2 ? StampAt(Stamps(call), static_cast<int>(choice - 2)) : nullptr;
  if (entry == nullptr) return;
  DeleteStampByNumber(Stamps(call), entry->number);
  const LONG now = choice - 1;
  WriteNumber(kChoice, call->pdm, call->ppd, now);
  ApplyStampChoice(call->window, Stamps(call), static_cast<int>(now));
  NotifySettingsChanged(row, Changed({kChoice}), call);
}

LRESULT ListButtonHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (IsRefresh(message, lParam)) {
    EnableListButtons(call);
    return 0;
  }
  if (!IsCommand(message, wParam, BN_CLICKED)) return 0;
  if (row->entry->id == kAdd) AddStamp(call, row);
  else DeleteStamp(call, row);
  return 0;
}

// ---- The face (16128), size (16130, 16131) and style (16133) ---------------------------

// The installed TrueType faces, in the system's order, each family once.
int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* faces = reinterpret_cast<std::vector<std::u16string>*>(data);
  const std::u16string name = font->lfFaceName;
  if ((type & TRUETYPE_FONTTYPE) != 0 && !name.empty() && name[0] != u'@' &&
      std::find(faces->begin(), faces->end(), name) == faces->end())
    faces->push_back(name);
  return 1;
}

std::u16string ActiveFace(PAGECALL* call) {
  STAMPRECORD active{};
  return GetActiveStamp(call->window, &active) ? std::u16string(active.face) : std::u16string();
}

bool WriteFace(PAGECALL* call, CONTROLROW* row, const std::u16string& face) {
  const ITEMVALUE v = ItemText(face.c_str());
  WORD* changed = nullptr;
  if (ApplyChange(call, GetBinding(row, 0), ITEMTYPE_WTEXT, &v, &changed) != CHANGE_DONE) return false;
  NotifySettingsChanged(row, changed, call);
  return true;
}

void SelectFace(PAGECALL* call, const std::u16string& face) {
  SendDlgItemMessageW(call->window, kFace, CB_SETCURSEL,
                      static_cast<WPARAM>(SendDlgItemMessageW(call->window, kFace, CB_FINDSTRINGEXACT,
                                                              static_cast<WPARAM>(-1),
                                                              reinterpret_cast<LPARAM>(face.c_str()))),
                      0);
}

// The face the active watermark is drawn in, as the combo shows it: its own
// when it is installed, else the one the system takes for it (the first
// installed face when that is none of the listed ones). Only shown: the
// setting keeps the face it names.
std::u16string ShownFace(PAGECALL* call) {
  WATERMARKSTATE* w = SheetWatermarks(call->window);
  const std::u16string face = ActiveFace(call);
  if (w == nullptr || w->faces.empty() || std::find(w->faces.begin(), w->faces.end(), face) != w->faces.end())
    return face;
  HDC screen = GetDC(nullptr);
  const std::u16string drawn = DrawnStampFace(screen, face.c_str());
  ReleaseDC(nullptr, screen);
  return std::find(w->faces.begin(), w->faces.end(), drawn) != w->faces.end() ? drawn : w->faces.front();
}

// The page is shown: the faces there are now, the one the watermark is
// drawn in chosen.
void ShowFaces(PAGECALL* call, CONTROLROW* row) {
  WATERMARKSTATE* w = SheetWatermarks(call->window);
  if (w == nullptr) return;
  w->faces.clear();
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesW(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&w->faces));
  ReleaseDC(nullptr, screen);
  HWND combo = GetDlgItem(call->window, kFace);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::u16string& face : w->faces)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
  if (w->faces.empty()) {
    EnableWindow(combo, FALSE);
    return;
  }
  if (call->changesAllowed) EnableByItemState(call->window, row, nullptr);
  SelectFace(call, ShownFace(call));
}

LRESULT FaceHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  WATERMARKSTATE* w = SheetWatermarks(call->window);
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageW(call->window, kFace, CB_SETITEMHEIGHT, 0, kEntryHeight);
      return 0;
    case WM_MEASUREITEM:
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) m->itemHeight = kEntryHeight;
      return TRUE;
    case UM_REFRESH:
    case UM_BEFORERESTORE: SelectFace(call, ShownFace(call)); return 0;
    case WM_NOTIFY:
      if (IsNotify(lParam, PSN_SETACTIVE)) ShowFaces(call, row);
      else if (w != nullptr && (IsNotify(lParam, PSN_KILLACTIVE) || IsNotify(lParam, PSN_APPLY) ||
                                IsNotify(lParam, PSN_RESET)))
        w->faces.clear();
      return 0;
    case WM_COMMAND: {
      if (HIWORD(wParam) != CBN_SELENDOK || w == nullptr) return 0;
      const LRESULT at = SendDlgItemMessageW(call->window, kFace, CB_GETCURSEL, 0, 0);
      if (at < 0 || static_cast<size_t>(at) >= w->faces.size()) return 0;
      const std::u16string face = w->faces[static_cast<size_t>(at)];
      const std::u16string old = ActiveFace(call);
      if (face == old) return 0;
      if (!Printable(call, [&](STAMPRECORD* r) {
            std::fill(r->face, r->face + STAMP_FACE_CHARS, u'\0');
            face.copy(r->face, STAMP_FACE_CHARS - 1);
          })) {
        Refuse(call, IDS_FACE_REFUSED, kFace);
        SelectFace(call, old);
        return 0;
      }
      if (WriteFace(call, row, face)) ShowStatus(call);
      else SelectFace(call, old);
      RedrawPreview(call);
      return 0;
    }
    default: return 0;
  }
}

// A proposed size (tenths of a point): refused when the watermark would
// not fit.
bool SizeFits(PAGECALL* call, LONG size) {
  return Printable(call, [&](STAMPRECORD* r) { r->size = static_cast<WORD>(size); });
}

LRESULT SizeEditHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (!IsCommand(message, wParam, EN_CHANGE) || row->busy)
    return KeepRefused(call, message, lParam, EditCtlProc(call, message, wParam, lParam, row));
  const LONG old = Item(call, kSizeItem);
  ITEMVALUE typed{};
  std::u16string text;
  // A text that is no number yet, and a size outside the range, are left
  // to the edit's own rules.
  LONG low = 0, high = 0;
  if (ParseEditText(call, row, &typed, &text) == PARSE_VALID && typed.l != old &&
      BindingRange(CurrentBinding(row), &low, &high) && typed.l >= low && typed.l <= high && !SizeFits(call, typed.l)) {
    Refuse(call, IDS_SIZE_REFUSED, row->entry->id);
    std::u16string shown;
    const ITEMVALUE v = ItemLong(old / 10);
    FormatEditValue(&shown, 0, FALSE, ITEMTYPE_I32, &v);
    ShowKept(row, GetDlgItem(call->window, row->entry->id), shown.c_str());
    return 0;
  }
  const LRESULT r = EditCtlProc(call, message, wParam, lParam, row);
  if (Item(call, kSizeItem) != old) ShowStatus(call);
  RedrawPreview(call);
  return r;
}

LRESULT SizeSpinHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (message != WM_VSCROLL || row->busy || LOWORD(wParam) == SB_ENDSCROLL)
    return SpinCtlProc(call, message, wParam, lParam, row);
  HWND spin = GetDlgItem(call->window, kSizeSpin);
  const LONG old = Item(call, kSizeItem);
  const LONG proposed = static_cast<SHORT>(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0))) * 10;
  if (proposed != old && !SizeFits(call, proposed)) {
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(old / 10), 0));
    Refuse(call, IDS_SIZE_REFUSED, kSizeSpin);
    return 0;
  }
  const LRESULT r = SpinCtlProc(call, message, wParam, lParam, row);
  if (Item(call, kSizeItem) != old) ShowStatus(call);
  RedrawPreview(call);
  return r;
}

LRESULT StyleHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (!IsCommand(message, wParam, CBN_SELENDOK)) return ComboCtlProc(call, message, wParam, lParam, row);
  const LRESULT line = SendDlgItemMessageW(call->window, kStyle, CB_GETCURSEL, 0, 0);
  const OPTIONLIST* list = CurrentOptionList(row);
  const OPTIONENTRY* e = line >= 0 && static_cast<size_t>(line) < row->lines.size()
                             ? GetOptionEntry(list, static_cast<WORD>(row->lines[static_cast<size_t>(line)]))
                             : nullptr;
  const LONG old = Item(call, kStyleItem);
  if (e != nullptr) {
    const LONG style = ReadValueAsInt(e->type, &e->value);
    if (style != old && !Printable(call, [&](STAMPRECORD* r) { r->style = static_cast<WORD>(style); })) {
      Refuse(call, IDS_STYLE_REFUSED, kStyle);
      FillOptionControl(call, row, COLUMN_COMBO);
      return 0;
    }
  }
  const LRESULT r = ComboCtlProc(call, message, wParam, lParam, row);
  if (Item(call, kStyleItem) != old) ShowStatus(call);
  RedrawPreview(call);
  return r;
}

// ---- The colour, place and angle: each change shows in the preview -------------------

template <CONTROLPROC Kind, WORD... Codes>
LRESULT RedrawingHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  const LRESULT r = Kind(call, message, wParam, lParam, row);
  if (message == WM_COMMAND && ((HIWORD(wParam) == Codes) || ...)) RedrawPreview(call);
  return r;
}
constexpr CONTROLPROC ColourHandler = RedrawingHandler<ComboCtlProc, CBN_SELENDOK>;
LRESULT PlaceHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  return KeepRefused(call, message, lParam,
                     RedrawingHandler<EditCtlProc, EN_CHANGE, EN_KILLFOCUS>(call, message, wParam, lParam, row));
}

// Centred: the watermark goes back to the page's centre.
LRESULT CentredHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (IsCommand(message, wParam, BN_CLICKED) && IsDlgButtonChecked(call->window, row->entry->id) == BST_CHECKED) {
    WriteNumber(kOffsetX, call->pdm, call->ppd, 0);
    WriteNumber(kOffsetY, call->pdm, call->ppd, 0);
  }
  return CheckCtlProc(call, message, wParam, lParam, row);
}

// ---- Restore defaults (1090) -------------------------------------------------------------

// The default watermarks the list lacks go back into it (as far as it has
// room), the custom watermark and the colours take their defaults, then the
// page's settings do.
LRESULT DefaultsHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (!IsCommand(message, wParam, BN_CLICKED)) return ButtonCtlProc(call, message, wParam, lParam, row);
  STAMPLIST* stamps = Stamps(call);
  for (int i = 0; stamps != nullptr && i < STAMPLIST_MAX; ++i) {
    STAMPRECORD record{};
    BOOL missing = FALSE;
    if (!LoadDefaultStamp(ResourceLibrary(), &record, i, &missing)) {
      if (missing) break;
      continue;
    }
    bool present = false;
    for (int k = 0; !present && StampAt(stamps, k) != nullptr; ++k) present = CompareStamps(StampAt(stamps, k), &record) == 0;
    if (present) continue;
    const int number = LowestFreeStampNumber(stamps);
    if (number < 0) break;
    record.number = static_cast<WORD>(number);
    InsertStampSorted(stamps, &record);
  }
  if (MODELDB* model = PageModel(call->window))
    for (ITEMID item : kDefaultsAlso) ResetItemToDefault(model, call->pdm, item, call->ppd);
  return ButtonCtlProc(call, message, wParam, lParam, row);
}

// ---- Dialog 3: the watermark page -----------------------------------------------------------

const BINDINGDEF kCentredItem[] = {B(kCentred)};
const BINDINGDEF kTextBinding[] = {B(kTextItem)};
const BINDINGDEF kChoiceBinding[] = {B(kChoice)};
const BINDINGDEF kFirstPage[] = {B(359)};
const BINDINGDEF kTransparent[] = {B(367)};
const BINDINGDEF kFrame[] = {B(355)};
const BINDINGDEF kFaceBinding[] = {B(kFaceItem)};
const BINDINGDEF kSize[] = {B(kSizeItem)};
const BINDINGDEF kStyleBinding[] = {B(kStyleItem)};
const BINDINGDEF kColour[] = {B(400)};
const BINDINGDEF kCorners[] = {B(kFourCorners)};
const BINDINGDEF kOffsetXBinding[] = {B(kOffsetX)};
const BINDINGDEF kOffsetYBinding[] = {B(kOffsetY)};
const BINDINGDEF kAngle[] = {B(363)};

const int kFrameButtons[] = {16155, 16156, 16157};
const RADIOPARAMS kFrameRadios{3, kFrameButtons};
// The text is written as it is typed; the size in whole points, stored in
// tenths; the places in millimetres with one decimal, stored in tenths,
// written as typed (and as a drag moves them); the angle in degrees.
const EDITPARAMS kTextEdit{EDIT_LIVE};
const EDITPARAMS kSizeEdit{EDIT_NUMBER | EDIT_TENTHS | EDIT_WITH_SPIN | EDIT_LIVE, 0, 3};
const SPINPARAMS kSizeSpinParams{SPIN_TENTHS};
const EDITPARAMS kPlaceEdit{EDIT_NUMBER | EDIT_DECIMAL | EDIT_SIGNED | EDIT_WITH_SPIN | EDIT_LIVE, 1, 6};
const EDITPARAMS kAngleEdit{EDIT_NUMBER | EDIT_SIGNED | EDIT_WITH_SPIN, 0, 4};
const SCROLLPARAMS kAngleBar{1, 0, 15};
const LISTPARAMS kColourList{1, 0, 0, PICTURE_VERDICT | PICTURE_COLOUR};
const BUTTONPARAMS kRestoreDefaults{BUTTON_DEFAULTS};

const CONTROLENTRY kWatermarkPage[] = {
    {16101, 0, nullptr, CTL_BUTTON, PreviewHandler, nullptr, -1, -1, nullptr},
    {16137, BIND(kCentredItem), CTL_LABEL, StatusHandler, nullptr, -1, -1, nullptr},
    {16106, BIND(kTextBinding), CTL_EDIT, TextHandler, &kTextEdit, -1, -1, nullptr},
    {16105, BIND(kTextBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16103, BIND(kChoiceBinding), CTL_LIST, ListHandler, nullptr, -1, -1, nullptr},
    {16152, 0, nullptr, CTL_BUTTON, ListButtonHandler, nullptr, -1, -1, nullptr},
    {16153, 0, nullptr, CTL_BUTTON, ListButtonHandler, nullptr, -1, -1, nullptr},
    {16125, BIND(kFirstPage), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {16144, BIND(kTransparent), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {16155, BIND(kFrame), CTL_RADIO, nullptr, &kFrameRadios, -1, 440, nullptr},
    {16156, BIND(kFrame), CTL_RADIO, nullptr, &kFrameRadios, -1, 441, nullptr},
    {16157, BIND(kFrame), CTL_RADIO, nullptr, &kFrameRadios, -1, 442, nullptr},
    {16128, BIND(kFaceBinding), CTL_COMBO, FaceHandler, nullptr, -1, -1, nullptr},
    {16127, BIND(kFaceBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16130, BIND(kSize), CTL_EDIT, SizeEditHandler, &kSizeEdit, -1, -1, nullptr},
    {16131, BIND(kSize), CTL_SPIN, SizeSpinHandler, &kSizeSpinParams, -1, -1, nullptr},
    {16129, BIND(kSize), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16133, BIND(kStyleBinding), CTL_COMBO, StyleHandler, &kDefaultListParams, -1, -1, nullptr},
    {16132, BIND(kStyleBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16108, BIND(kColour), CTL_COMBO, ColourHandler, &kColourList, -1, -1, nullptr},
    {16107, BIND(kColour), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16117, BIND(kCentredItem), CTL_CHECK, CentredHandler, nullptr, -1, -1, nullptr},
    {16158, BIND(kCorners), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {16119, BIND(kOffsetXBinding), CTL_EDIT, PlaceHandler, &kPlaceEdit, -1, -1, nullptr},
    {16120, BIND(kOffsetXBinding), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {16118, BIND(kOffsetXBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16134, BIND(kOffsetXBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16122, BIND(kOffsetYBinding), CTL_EDIT, PlaceHandler, &kPlaceEdit, -1, -1, nullptr},
    {16123, BIND(kOffsetYBinding), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {16121, BIND(kOffsetYBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16135, BIND(kOffsetYBinding), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16112, BIND(kAngle), CTL_EDIT, PlaceHandler, &kAngleEdit, -1, -1, nullptr},
    {16113, BIND(kAngle), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {16111, BIND(kAngle), CTL_SCROLL, nullptr, &kAngleBar, -1, -1, nullptr},
    {16139, BIND(kAngle), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16140, BIND(kAngle), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16141, BIND(kAngle), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16142, BIND(kAngle), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {16143, BIND(kAngle), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {1090, 0, nullptr, CTL_BUTTON, DefaultsHandler, &kRestoreDefaults, -1, -1, nullptr},
};
static_assert(Rows(kWatermarkPage) == 40);

const DWORD kWatermarkHelp[] = {
    16101, 4110,  16105, 29200, 16106, 29200, 16103, 29100, 16152, 29100, 16153, 29300, 16125, 29400, 16144, 29400,
    16124, 29100, 16155, 29100, 16156, 29100, 16157, 29100, 16126, 29100, 16127, 29100, 16128, 29100, 16129, 29100,
    16130, 29100, 16131, 29100, 16132, 29100, 16133, 29100, 16107, 29100, 16108, 29100, 16116, 29100, 16117, 29100,
    16158, 29100, 16118, 29100, 16119, 29100, 16120, 29100, 16134, 29100, 16121, 29100, 16122, 29100, 16123, 29100,
    16135, 29100, 16110, 29100, 16114, 29100, 16111, 29100, 16115, 29100, 16112, 29100, 16113, 29100, 16139, 29100,
    16140, 29100, 16141, 29100, 16142, 29100, 16143, 29100, 1090,  9003,  16137, 4110,  1384,  4110,  0};

}  // namespace

const DIALOGDESC kWatermarkPageDesc{kWatermarkPage, Rows(kWatermarkPage), 19000, kWatermarkHelp};
