// What tests and tools need of the window system beyond its Windows calls:
// scripts that answer modal dialogs and message boxes, a driver that acts
// as a user would, the message log and the count of live windows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "user/winuser.h"

namespace pxl::user {

// ---- Message boxes ---------------------------------------------------------

struct MessageBoxCall {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
};
// The answer when no script gives one, the one place that says what an
// unattended box answers: its default button (MB_DEFBUTTONn of the type's
// button set; OK for MB_OK).
int DefaultMessageBoxAnswer(UINT type);
// The answer that leaves a box open: the box is a top-level window with its
// text and buttons, published for other processes under its caption (see
// published_windows.h), and MessageBoxW waits until one of its buttons is
// pressed or it is closed (WM_CLOSE answers IDCANCEL, or IDOK for a box
// with OK alone; a box without either cannot be closed).
inline constexpr int kBoxStaysOpen = -1;
// Queues answers for the next boxes of this process, in order.
void ScriptMessageBoxAnswers(std::vector<int> answers);
// Called for each box instead of the queue; its answer is the box's answer.
void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler);
std::vector<MessageBoxCall> MessageBoxLog();
void ClearMessageBoxes();

// ---- Help requests -----------------------------------------------------------

struct HelpRequest {
  HWND hwnd;
  std::u16string file;
  UINT command;
  ULONG_PTR data;  // the context id, or the address of the help-id table
};
std::vector<HelpRequest> HelpRequests();
void ClearHelpRequests();

// ---- The shell ---------------------------------------------------------------

// What ShellExecuteW was asked to open; it opens nothing.
struct ShellRequest {
  HWND hwnd;
  std::u16string operation;
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  int show;
};
std::vector<ShellRequest> ShellRequests();
// The answer of ShellExecuteW from now on (above 32: opened; 2, "file not
// found", and so on, a failure); 42 until set.
void SetShellAnswer(INT_PTR answer);
// Forgets the requests and sets the answer back to 42.
void ClearShellRequests();

// ---- Modal dialogs ---------------------------------------------------------

// The template a dialog was made from (its numeric id), 0 when none.
int DialogTemplateId(HWND dialog);
// Whether a modal dialog has been ended (EndDialog), or is gone: its window
// stays until its loop returns. The result it ended with, when it is there.
bool DialogHasEnded(HWND dialog, INT_PTR* result = nullptr);
// A script runs inside the modal loop of the next DialogBoxParamW of that
// template id (any id with 0), after WM_INITDIALOG. When it returns without
// the dialog having ended, the dialog gets IDCANCEL (as WM_COMMAND) and, if
// it stays open, ends with IDCANCEL. A dialog without a script and nobody to
// answer it ends the same way, so a headless run never waits.
void ScriptDialog(int template_id, std::function<void(HWND dialog)> script);
void ClearDialogScripts();

// ---- Acting as a user ------------------------------------------------------
// Each action refuses a control that is missing, disabled or hidden (false,
// and the reason in LastRefusal) and pumps the thread's queue afterwards.
// The mouse's messages carry the keys and buttons held (HoldKey) in their
// key flags, as a mouse's do.

bool Click(HWND control);
bool Click(HWND dialog, int id);
// A click at a point of the control's client area (with Ctrl held: MK_CONTROL).
bool ClickAt(HWND control, POINT point, bool control_key = false);
// A double-click on a control. A hidden control takes no mouse: the
// double-click goes to the dialog at the control's middle, as it would
// under a real pointer.
bool DoubleClick(HWND dialog, int id);
// A double-click at a point of the window's client area.
bool DoubleClickAt(HWND window, POINT point);
// Focuses the edit (or combo's edit), selects nothing and types at the caret.
bool Type(HWND dialog, int id, std::u16string_view text);
// Selects everything in an edit (or a combo box's edit) and types over it.
bool Retype(HWND dialog, int id, std::u16string_view text);
// Chooses item `index` of a list or combo box as a user would; of another
// control that has items (a list view, a tree view: see kItemPointMessage)
// by a click on the item.
bool Choose(HWND dialog, int id, int index);
// A control with items of its own answers kItemPointMessage (wParam the
// item's index: a list view's item, a tree view's row as a user sees them
// from the top) with 1 after scrolling it into view and setting *(POINT*)
// lParam to a point on it a click selects; 0 when there is no such item.
inline constexpr UINT kItemPointMessage = WM_USER + 0x3F01;
// Rests the pointer on the middle of the control: the control gets
// WM_MOUSEMOVE and every tooltip of the thread has it relayed
// (TTM_RELAYEVENT), so the control's tip shows. Refused as a click is.
bool Hover(HWND control);
bool Hover(HWND dialog, int id);
// Sends the scroll code to the scroll bar's parent (WM_HSCROLL or WM_VSCROLL).
bool Scroll(HWND dialog, int id, WORD code, int pos = 0);
// Presses an up-down control's arrow: +1 up, -1 down.
bool Spin(HWND dialog, int id, int delta);
// Presses a key on the focused window (modifiers held as given): down and
// up through the queue, the dialog the focus is in seeing it first.
bool PressKey(int virtual_key, bool shift = false, bool control = false);
// The modifiers of a key stroke.
inline constexpr unsigned kShiftKey = 1, kControlKey = 2, kAltKey = 4;
// A key stroke as a keyboard makes it: as PressKey, and the character the
// key makes (WM_CHAR; with Alt the system keys and WM_SYSCHAR) when the
// dialog did not take the key, as TranslateMessage would give it.
bool Keystroke(int virtual_key, unsigned modifiers);
// Holds a key (or a mouse button: VK_RBUTTON ...) down, or lets it go, on
// the desktop: this thread's GetKeyState sees it from now on, every
// program's GetAsyncKeyState while it is held, and a program started
// meanwhile finds it down (as a user holding Shift and Ctrl while a
// program starts). A process's keys go up when it ends.
void HoldKey(int virtual_key, bool held);
// The clipboard's text: what Ctrl+V or WM_PASTE pastes into an edit.
void SetClipboardText(std::u16string text);
// Gives the control the focus; refused when it does not end up with it
// (the reason names the control that kept it).
bool Focus(HWND dialog, int id);
// The mouse over a control, at points of its client area: a move without a
// button, and a drag (the left button pressed at the first point, moved
// through the others, let go at the last). While a window holds the capture
// the messages go to it, as a mouse's do.
bool MouseMove(HWND control, POINT at);
bool Drag(HWND control, const std::vector<POINT>& path);
std::string LastRefusal();
// Delivers every posted message, timers that are due and paint requests of
// this thread; answers the number delivered.
std::size_t Pump();

// ---- Observing -------------------------------------------------------------

struct LoggedMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool posted;
};
// While logging, every message delivered to a window procedure is recorded.
void StartMessageLog();
std::vector<LoggedMessage> StopMessageLog();

std::size_t LiveWindowCount();
// The list or combo box items and the text of any window, for assertions.
std::vector<std::u16string> ItemTexts(HWND control);
std::u16string WindowText(HWND hwnd);
std::u16string ClassName(HWND hwnd);
std::vector<HWND> Children(HWND hwnd);

}  // namespace pxl::user
