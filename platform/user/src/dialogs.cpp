// Dialogs: made from templates (modal and modeless), the dialog manager's
// default processing and keyboard handling, the modal loop with its script,
// and the dialog item helpers.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "dialog_template.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/last_error.h"
#include "user/resources.h"
#include "window_state.h"

namespace pxl::user {
namespace {

class Reader {
 public:
  // Reads fields in order from the front of a byte span. Each read checks that enough bytes
  // remain, so a short buffer makes the read fail rather than run past size. The position at_ only
  // moves forward and never passes size_.
  Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  // Copies sizeof(T) bytes with memcpy, so fields need not be aligned. When too few bytes remain,
  // *out and the position are left unchanged. Example: with size 10 and at_ 8, reading a DWORD
  // compares 2 < 4 and fails.
  template <typename T>
  bool Get(T* out) {
    if (size_ - at_ < sizeof(T)) return false;
    std::memcpy(out, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  // Reads a WORD count of UTF-16 units, then that many units with no terminator. For example,
  // bytes 03 00 followed by six bytes give a three-character string.
  bool Text(std::u16string* out) {
    WORD n = 0;
    // Compares remaining bytes divided by 2 against the count, so an odd last byte is never read.
    // Example: 5 bytes left and n = 3 gives 2 < 3, so the read fails. The count WORD has already
    // been consumed by then, but the whole decode is abandoned anyway.
    if (!Get(&n) || (size_ - at_) / 2 < n) return false;
    out->resize(n);
    std::memcpy(out->data(), data_ + at_, n * 2u);
    at_ += n * 2u;
    return true;
  }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Callbacks that the modal loop runs on a dialog that is still open after its queued messages are
// handled. They are kept in first-in, first-out queues keyed by template id, and all access goes
// through lock.
struct Scripts {
  std::mutex lock;
  std::map<int, std::deque<std::function<void(HWND)>>> by_template;
};
// Built on first use and never deleted.
Scripts& ScriptState() {
  static Scripts* s = new Scripts;
  return *s;
}

// WM_INITDIALOG's wParam: the first child that takes the tab stop.
HWND FirstTabStop(HWND dialog) {
  // Follows the child order that Children gives and returns the first child that is a tab stop,
  // visible and enabled. Returns null when there is none.
  for (HWND c : Children(dialog)) {
    auto w = Find(c);
    if (w && (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED) && (w->style & WS_VISIBLE)) return c;
  }
  return nullptr;
}

// For these messages, the value the dialog procedure returns is the message's result itself, not
// the stored msg_result.
bool ReturnsDirectly(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
         msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_INITDIALOG || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

HWND DefaultButton(HWND dialog) {
  // DefDlgProcW answers DM_GETDEFID unless the dialog procedure does. A HIWORD of DC_HASDEFID
  // means the LOWORD is the id; any other answer falls back to IDOK.
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : IDOK;
  return GetDlgItem(dialog, id);
}

// Acts as a click by sending BN_CLICKED to the dialog. A disabled button makes this do nothing. A
// missing button still sends the command, with a null lParam, so IDCANCEL reaches dialogs that
// have no Cancel button.
void PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

LRESULT CALLBACK_DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  // dlg_proc may destroy the window, so every later step looks the window up again before touching
  // it.
  INT_PTR handled = w->dlg_proc ? w->dlg_proc(hwnd, msg, wParam, lParam) : 0;
  // A dialog procedure answers a control's colour request with its brush;
  // without one the default colours hold.
  const bool colour = msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
  // A colour request that the procedure answers with zero goes to DefDlgProcW, which passes it on
  // to DefWindowProcW.
  if (colour && handled == 0 && Find(hwnd)) return DefDlgProcW(hwnd, msg, wParam, lParam);
  if (ReturnsDirectly(msg)) return handled;
  auto still = Find(hwnd);
  // A handled message returns msg_result, or 0 if the procedure destroyed the dialog.
  if (handled) return still ? still->msg_result : 0;
  return still ? DefDlgProcW(hwnd, msg, wParam, lParam) : 0;
}

// Loads and decodes the template, then makes the dialog hidden. It builds the controls in template
// order and sends WM_INITDIALOG, and only after that shows the dialog if the template asked for
// it. Returns null on any failure.
HWND MakeDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param, int* template_id) {
  HRSRC found = FindResourceW(instance, templateName, RT_DIALOG);
  if (!found) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
  auto t = DecodeDialogTemplate(bytes, SizeofResource(instance, found));
  if (!t) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // An integer resource name gives its low word, so MAKEINTRESOURCE(101) gives 101. String names
  // give 0, which is also the key of the fallback script queue.
  if (template_id) *template_id = IS_INTRESOURCE_W(templateName) ? LOWORD(reinterpret_cast<ULONG_PTR>(templateName)) : 0;
  const DWORD visible = t->style & WS_VISIBLE;
  // WS_VISIBLE is removed so that the controls and WM_INITDIALOG are in place before the first
  // show. visible restores it at the end.
  HWND dialog = CreateWindowExW(t->exstyle, WC_DIALOG, t->caption.c_str(), t->style & ~WS_VISIBLE,
                                DialogUnitsX(t->x), DialogUnitsY(t->y), DialogUnitsX(t->cx), DialogUnitsY(t->cy),
                                parent, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  auto w = Find(dialog);
  // Set only after CreateWindowExW returns, so messages sent while the window is being created
  // reach no dialog procedure.
  w->dlg_proc = proc;
  // The dialog manager measures the dialog's font as it makes the dialog:
  // the first use of a face in a process (finding and loading it) is paid
  // here, not in the dialog's first paint.
  if (HDC dc = GetDC(dialog)) {
    TEXTMETRICW tm{};
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsW(dc, &tm);
    ReleaseDC(dialog, dc);
  }
  // Stored before the controls and WM_INITDIALOG, so DialogTemplateId already answers during
  // initialisation.
  if (template_id) w->template_id = *template_id;
  for (const auto& c : t->controls) {
    std::u16string text = c.text;
    // Static icon and bitmap controls get empty window text, because their template text names the
    // image resource instead.
    const bool picture = EqualFolded(c.cls, WC_STATIC) &&
                         ((c.style & SS_TYPEMASK) == SS_ICON || (c.style & SS_TYPEMASK) == SS_BITMAP);
    // WS_CHILD is always added. The control id travels in the HMENU argument, as child windows
    // expect.
    HWND control = CreateWindowExW(c.exstyle, c.cls.c_str(), picture ? u"" : text.c_str(), c.style | WS_CHILD,
                                   DialogUnitsX(c.x), DialogUnitsY(c.y), DialogUnitsX(c.cx), DialogUnitsY(c.cy),
                                   dialog, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(c.id)), instance, nullptr);
    // A single control that fails destroys the whole dialog. The class name in the message is
    // narrowed by keeping each UTF-16 unit as one char.
    if (!control) {
      std::fprintf(stderr, "window system: dialog control %u of class '%s' cannot be made\n", c.id,
                   std::string(c.cls.begin(), c.cls.end()).c_str());
      DestroyWindow(dialog);
      return nullptr;
    }
    // Only text that starts with '#' and has at least one more character is loaded. Any other
    // picture text leaves the control without an image.
    if (picture && text.size() > 1 && text[0] == u'#') {
      // The picture's resource, by number.
      const bool icon = (c.style & SS_TYPEMASK) == SS_ICON;
      HANDLE image = icon ? static_cast<HANDLE>(LoadIconW(instance, text.c_str()))
                          : static_cast<HANDLE>(LoadBitmapW(instance, text.c_str()));
      if (image) {
        SendMessageW(control, STM_SETIMAGE, icon ? IMAGE_ICON : IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
        // Loaded for the control: it goes with the control.
        if (auto cw = Find(control)) cw->owns_image = true;
      }
    }
  }
  HWND first = FirstTabStop(dialog);
  // A nonzero return asks for default focus. The first tab stop is found again because the
  // procedure may have changed which controls are visible or enabled. IsWindow guards against a
  // procedure that destroyed the dialog.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog)) {
    HWND focus = FirstTabStop(dialog);
    if (focus) SetFocus(focus);
  }
  // A dialog destroyed during WM_INITDIALOG makes the call return null.
  if (!IsWindow(dialog)) return nullptr;
  if (visible) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

}  // namespace

// Gives out the window procedure used for the dialog window class.
WNDPROC DialogClassProc() { return &CALLBACK_DialogProc; }

// Layout: DWORD style, DWORD exstyle, four shorts, a WORD control count, the caption, WORD points
// and the font name. Then come count control records: style, exstyle, four shorts, WORD id, class
// and text. A short read anywhere yields nullopt. Trailing bytes are ignored.
std::optional<DialogTemplate> DecodeDialogTemplate(const BYTE* data, std::size_t size) {
  if (!data) return std::nullopt;
  Reader r(data, size);
  DialogTemplate t;
  WORD count = 0;
  if (!r.Get(&t.style) || !r.Get(&t.exstyle) || !r.Get(&t.x) || !r.Get(&t.y) || !r.Get(&t.cx) || !r.Get(&t.cy) ||
      !r.Get(&count) || !r.Text(&t.caption) || !r.Get(&t.font_points) || !r.Text(&t.font))
    return std::nullopt;
  for (WORD i = 0; i < count; ++i) {
    ControlTemplate c;
    if (!r.Get(&c.style) || !r.Get(&c.exstyle) || !r.Get(&c.x) || !r.Get(&c.y) || !r.Get(&c.cx) || !r.Get(&c.cy) ||
        !r.Get(&c.id) || !r.Text(&c.cls) || !r.Text(&c.text))
      return std::nullopt;
    t.controls.push_back(std::move(c));
  }
  return t;
}

// Adds the script to the back of its template's queue. Scripts queued under id 0 serve any
// template whose own queue is empty.
void ScriptDialog(int template_id, std::function<void(HWND)> script) {
  std::lock_guard guard(ScriptState().lock);
  ScriptState().by_template[template_id].push_back(std::move(script));
}

int DialogTemplateId(HWND dialog) {
  auto w = Find(dialog);
  // Gives 0 for unknown handles and for windows that are not dialogs.
  return w && w->is_dialog ? w->template_id : 0;
}

// Returns true after EndDialog has run on a dialog, and also when the handle no longer names a
// window; in that case result is left untouched. Returns false for a live window that is not a
// dialog.
bool DialogHasEnded(HWND dialog, INT_PTR* result) {
  auto w = Find(dialog);
  if (w && (!w->is_dialog || !w->ended)) return false;
  if (result && w) *result = w->end_result;
  return true;
}

void ClearDialogScripts() {
  std::lock_guard guard(ScriptState().lock);
  ScriptState().by_template.clear();
}

// Takes at most one script, from the template's own queue first and then from queue 0, removing it
// from its queue. It runs after the lock is released, so the script may queue more scripts without
// deadlocking the non-recursive mutex. Returns false when no script is waiting.
bool RunDialogScript(int template_id, HWND dialog) {
  std::function<void(HWND)> script;
  {
    std::lock_guard guard(ScriptState().lock);
    for (int key : {template_id, 0}) {
      auto it = ScriptState().by_template.find(key);
      if (it != ScriptState().by_template.end() && !it->second.empty()) {
        script = std::move(it->second.front());
        it->second.pop_front();
        break;
      }
    }
  }
  if (!script) return false;
  script(dialog);
  return true;
}

}  // namespace pxl::user

using namespace pxl::user;

// Modeless form: the dialog is returned as soon as it is made. MakeDialog records the template id
// on the window itself.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  if (parent && !Check(parent)) return nullptr;
  int template_id = 0;
  return MakeDialog(instance, templateName, parent, proc, param, &template_id);
}

// Returns 0 for a bad parent and -1 for a missing template or a failed creation. Otherwise it
// returns the value given to EndDialog, or IDCANCEL when nothing ends the dialog.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  if (parent && !Check(parent)) return 0;
  if (!FindResourceW(instance, templateName, RT_DIALOG)) return -1;
  int template_id = 0;
  HWND dialog = MakeDialog(instance, templateName, parent, proc, param, &template_id);
  if (!dialog) return -1;
  auto w = Find(dialog);
  const bool owner_was_enabled = parent && IsWindowEnabled(parent);
  // The owner is disabled only if it was enabled, and re-enabled on the way out, so an already
  // disabled owner stays disabled.
  if (owner_was_enabled) EnableWindow(parent, FALSE);
  ShowWindow(dialog, SW_SHOW);
  HWND previous_active = SetActiveWindow(dialog);

  // Drains the queue without waiting for new messages. It stops when the queue is empty or the
  // dialog has ended.
  auto pump = [&]() -> bool {  // false when WM_QUIT arrived
    MSG m;
    while (!w->ended && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit belongs to the thread's main loop: leave it there.
        PostQuitMessage(static_cast<int>(m.wParam));
        return false;
      }
      // Keys that IsDialogMessageW uses for Tab, Enter or Escape are not dispatched to the window.
      if (!IsDialogMessageW(dialog, &m)) DispatchMessageW(&m);
    }
    return true;
  };
  // Three steps in order: first handle the messages already posted, then run one queued script,
  // then press Cancel. Each later step runs only if the dialog is still open and no WM_QUIT was
  // seen.
  bool quit = !pump();
  if (!quit && !w->ended && IsWindow(dialog)) {
    RunDialogScript(template_id, dialog);
    quit = !pump();
  }
  if (!quit && !w->ended && IsWindow(dialog)) {
    // Nobody there to answer: the dialog is cancelled.
    PressButton(dialog, IDCANCEL);
    quit = !pump();
    // Covers a procedure that ignores IDCANCEL, so the loop always ends with a result.
    if (!w->ended) w->ended = true, w->end_result = IDCANCEL;
  }
  // A quit before the dialog ended gives 0. Example: a script that calls EndDialog(d, IDOK) makes
  // this return IDOK.
  const INT_PTR result = quit && !w->ended ? 0 : w->end_result;
  if (owner_was_enabled && IsWindow(parent)) EnableWindow(parent, TRUE);
  SetActiveWindow(previous_active);
  // EndDialog only marks the dialog, so the window is destroyed here.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

// Only records the end and the result; the window stays. The modal loop sees ended and stops. This
// works on any window that passes Check, not only on dialogs.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto w = Check(dialog);
  if (!w) return FALSE;
  w->ended = true;
  w->end_result = result;
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(dialog);
  if (!w) return 0;
  switch (msg) {
    // Closing turns into a Cancel command instead of destroying the window.
    case WM_CLOSE: PressButton(dialog, IDCANCEL); return 0;
    // Returns the first BS_DEFPUSHBUTTON child in child order. It returns 0 when there is none,
    // which DefaultButton turns into IDOK.
    case DM_GETDEFID: {
      for (HWND c : Children(dialog)) {
        auto child = Find(c);
        if (child && child->cls->name == WC_BUTTON && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          return MAKELONG(static_cast<WORD>(child->id), DC_HASDEFID);
      }
      return 0;
    }
    case WM_GETDLGCODE: return 0;
    case WM_ERASEBKGND: {
      // The dialog's own colour request gives the brush (the face colour by default).
      HDC hdc = reinterpret_cast<HDC>(wParam);
      // The request goes through SendMessageW, so the dialog procedure can supply the brush.
      // Returning 1 reports that the background is erased.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      RECT client;
      GetClientRect(dialog, &client);
      FillRect(hdc, &client, brush ? brush : GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    default: return DefWindowProcW(dialog, msg, wParam, lParam);
  }
}

// Handles only WM_KEYDOWN aimed at the dialog or a known window, and only Tab, Enter and Escape.
// TRUE means the key was used, so the caller must not dispatch it.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !Find(dialog)) return FALSE;
  if (msg->message != WM_KEYDOWN || (msg->hwnd != dialog && !Find(msg->hwnd))) return FALSE;
  HWND target = msg->hwnd;
  // WM_GETDLGCODE lets the control that has the key keep Tab, Enter or Escape for itself.
  const LRESULT code = target ? SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
  switch (msg->wParam) {
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return FALSE;
      // The high bit of GetKeyState means Shift is held, which moves backwards.
      if (HWND next = GetNextDlgTabItem(dialog, target, (GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
        SetFocus(next);
        // A field reached by the keyboard has its text selected, so typing replaces it.
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
      }
      // Tab is consumed even when the dialog has no tab stop.
      return TRUE;
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) return FALSE;
      // A focused default push button presses itself. Otherwise the dialog's default button is
      // pressed, or IDOK when the default id names no child.
      if (code & DLGC_DEFPUSHBUTTON) {
        PressButton(dialog, GetDlgCtrlID(target));
      } else {
        HWND def = DefaultButton(dialog);
        PressButton(dialog, def ? GetDlgCtrlID(def) : IDOK);
      }
      return TRUE;
    }
    case VK_ESCAPE:
      if (code & DLGC_WANTALLKEYS) return FALSE;
      PressButton(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// Tab stops are the visible, enabled WS_TABSTOP children in child order, and the search wraps
// around. A control that is not a stop gives the last stop going backwards, or the first going
// forwards. Example: with stops A, B, C, going forwards from C gives A, and going backwards from A
// gives (0+3-1)%3 = 2, which is C.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND c : Children(dialog)) {
    auto w = Find(c);
    if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) stops.push_back(c);
  }
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  const std::size_t i = static_cast<std::size_t>(it - stops.begin());
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

// Visible, enabled controls are chosen from the group and the search wraps. If the control itself
// is hidden or disabled, the search counts from the group's first member. Example: with children
// A(WS_GROUP) B C D(WS_GROUP), control B is in group A, B, C; next gives C and previous gives A.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = Children(dialog);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return nullptr;
  // The group runs from its WS_GROUP control to the next one.
  auto start = it;
  while (start != all.begin() && !(GetWindowLongW(*start, GWL_STYLE) & WS_GROUP)) --start;
  // The end search starts after the control, so the control's own WS_GROUP bit does not close its
  // group.
  auto end = it + 1;
  while (end != all.end() && !(GetWindowLongW(*end, GWL_STYLE) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto g = start; g != end; ++g) {
    if (IsWindowVisible(*g) && IsWindowEnabled(*g)) group.push_back(*g);
  }
  if (group.empty()) return nullptr;
  auto at = std::find(group.begin(), group.end(), control);
  std::size_t i = at == group.end() ? 0 : static_cast<std::size_t>(at - group.begin());
  return previous ? group[(i + group.size() - 1) % group.size()] : group[(i + 1) % group.size()];
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item gives 0 without sending anything.
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int chars) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item still leaves an empty string in the buffer.
  if (!item) {
    if (buffer && chars > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, buffer, chars));
}

// The signed form reads value as an int, so 0xFFFFFFFF prints as "-1". 16 chars hold "-2147483648"
// with its terminator.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  std::u16string wide(text, text + std::strlen(text));
  return SetDlgItemTextW(dialog, id, wide.c_str());
}

// Accepts spaces, an optional '-' (only when signed), digits, then spaces; anything else gives 0
// with translated FALSE. At most 31 characters are read. Example: " -42 " signed returns (UINT)-42
// with translated TRUE.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR text[32] = {};
  if (!GetDlgItemTextW(dialog, id, text, 32)) return 0;
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  bool negative = false;
  if (isSigned && *p == u'-') negative = true, ++p;
  if (*p < u'0' || *p > u'9') return 0;
  long long v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + (*p - u'0');
    // Checked on every digit, so long long cannot overflow on long digit runs. An unsigned
    // "4294967296" fails here.
    if (v > 0xFFFFFFFFLL) return 0;
  }
  while (*p == u' ') ++p;
  if (*p) return 0;
  if (negative) v = -v;
  // Example: "2147483648" passes the unsigned limit but fails here when signed.
  if (isSigned && (v < INT32_MIN || v > INT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  // check is passed through unchanged, as BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Every existing id from first to last is unchecked except check, and ids with no item are
// skipped. When first > last, nothing changes and TRUE is still returned.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!Check(dialog)) return FALSE;
  for (int id = first; id <= last; ++id) {
    if (HWND item = GetDlgItem(dialog, id)) SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!Check(dialog) || !rect) return FALSE;
  *rect = RECT{DialogUnitsX(rect->left), DialogUnitsY(rect->top), DialogUnitsX(rect->right), DialogUnitsY(rect->bottom)};
  return TRUE;
}
