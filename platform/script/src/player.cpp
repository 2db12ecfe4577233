/*
 * Makes a script of user actions drive a program's modal sheets, dialogs and message, file and
 * colour boxes. The constructor hooks one handler for each of these. The sheet and dialog handlers
 * hook themselves again, then play lines from the shared cursor `next_` until a line ends that
 * sheet or dialog or the script runs out, so a click that opens a nested dialog lets it consume
 * the following lines before the outer loop resumes. Box, file and colour answers wait in queues;
 * a handler that finds its queue empty first pulls the answer lines next in the script. Problems
 * collect in `errors_`, and Finish turns each unplayed line into one.
 */
#include "script/player.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "commctrl/commctrl.h"
#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "kernel/utf.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace pxl::script {

// The verbs here are the ones Do, Scroll, KeyOf and ParseAnswer accept, so keep them in step; Do
// also takes the spelling "color".
const char kScriptLanguage[] =
    "Script lines (blank lines and lines starting with # are skipped); ID is a control's id\n"
    "on the current page or dialog:\n"
    "  page N              make page N (from 0) of the sheet the current page\n"
    "  click ID            click a control; a dialog or sheet it opens takes the next lines\n"
    "  dblclick ID         double-click a control (a hidden one: the window under it)\n"
    "  type ID TEXT        select the text of an edit or combo box and type TEXT over it\n"
    "  insert ID TEXT      type TEXT at the caret of an edit or combo box\n"
    "  choose ID INDEX     choose row INDEX (from 0, as shown) of a list, combo box,\n"
    "                      list view or tree view\n"
    "  spin ID +N|-N       press an up-down control's up (+) or down (-) arrow N times\n"
    "  scroll ID WHERE     move a scroll bar: POS (its thumb to a position of the bar),\n"
    "                      left, right, top, bottom (an end), lineup, linedown,\n"
    "                      lineleft, lineright, pageup, pagedown, pageleft, pageright\n"
    "  key KEYS            press a key on the control with the focus, with modifiers:\n"
    "                      shift+tab, ctrl+v, alt+f4, enter, escape, space, backspace,\n"
    "                      delete, insert, home, end, pageup, pagedown, up, down, left,\n"
    "                      right, f1-f12, a letter or a digit\n"
    "  hold KEY...         hold keys down until released: shift, ctrl, alt, a key of key,\n"
    "                      or a mouse button (leftbutton, rightbutton, middlebutton);\n"
    "                      programs started meanwhile find them down\n"
    "  release [KEY...]    let held keys go (all of them without a key)\n"
    "  focus ID            give a control the focus\n"
    "  rows ID             print a list's, combo box's, list view's or tree view's rows as\n"
    "                      shown (> marks the chosen ones), where a scroll bar's thumb is,\n"
    "                      or another control's text\n"
    "  hover ID            rest the pointer on a control and print its tip\n"
    "  answer A [A...]     answers for the next message boxes: yes, no, ok, cancel, abort,\n"
    "                      retry, ignore, tryagain, continue, the answer's number, or\n"
    "                      wait (the box stays open until its owner closes it)\n"
    "  file PATH           the answer of the next file dialog\n"
    "  colour RRGGBB       the answer of the next colour dialog\n"
    "  ok | cancel         press the dialog's or sheet's own OK or Cancel; a dialog or\n"
    "                      sheet that stays open keeps the next lines\n"
    "A box or dialog the program opens before its first sheet or dialog (or between two)\n"
    "takes the answer, file and colour lines next in the script.\n";

// One open sheet or dialog being played, passed down through Play, Do, End, Ended and
// WritePictures.
struct Player::Level {
  // The sheet's frame or the dialog itself; null for the answer lines TakeLeadingAnswers plays
  // outside any level.
  HWND window;
  bool sheet;
  int number;  // the sheet's or dialog's number among those met (from 1)
  // The dialog's template id from DialogTemplateId; PlaySheet always passes 0.
  int template_id;
};

namespace {

struct Named {
  const char* name;
  int answer;
};
// Both lookups take the first match, and "wait" maps to the driver's kBoxStaysOpen rather than a
// button id.
constexpr Named kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                              {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                              {"no", IDNO},       {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE},
                              {"wait", pxl::user::kBoxStaysOpen}};

// An id with no name prints as its digits: 42 gives "42".
std::string AnswerName(int answer) {
  for (const Named& n : kAnswers) {
    if (n.answer == answer) return n.name;
  }
  return std::to_string(answer);
}

// Names win over numbers; otherwise a whole decimal from 1 to 99 is taken, so "0", "100", "3x" and
// "" give nullopt.
std::optional<int> ParseAnswer(const std::string& word) {
  for (const Named& n : kAnswers) {
    if (word == n.name) return n.answer;
  }
  char* end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  // The empty check keeps an empty word from passing, since strtol then leaves `end` on the
  // terminating NUL.
  if (!word.empty() && *end == '\0' && n > 0 && n < 100) return static_cast<int>(n);
  return std::nullopt;
}

// Keys by the names the script gives them.
struct KeyName {
  const char* name;
  int vk;
};
// Several names share one key ("esc" and "escape"); KeyOf checks this table before trying single
// characters and function keys.
constexpr KeyName kKeys[] = {
    {"enter", VK_RETURN},     {"return", VK_RETURN},   {"escape", VK_ESCAPE},     {"esc", VK_ESCAPE},
    {"tab", VK_TAB},          {"space", VK_SPACE},     {"backspace", VK_BACK},    {"delete", VK_DELETE},
    {"del", VK_DELETE},       {"insert", VK_INSERT},   {"home", VK_HOME},         {"end", VK_END},
    {"pageup", VK_PRIOR},     {"pagedown", VK_NEXT},   {"up", VK_UP},             {"down", VK_DOWN},
    {"left", VK_LEFT},        {"right", VK_RIGHT},     {"shift", VK_SHIFT},       {"ctrl", VK_CONTROL},
    {"control", VK_CONTROL},  {"alt", VK_MENU},        {"leftbutton", VK_LBUTTON}, {"rightbutton", VK_RBUTTON},
    {"middlebutton", VK_MBUTTON},
};

// Going through unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The virtual key of a name, or 0.
int KeyOf(const std::string& given) {
  const std::string name = Lower(given);
  for (const KeyName& k : kKeys) {
    if (name == k.name) return k.vk;
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return std::toupper(static_cast<unsigned char>(name[0]));
  if (name.size() >= 2 && name[0] == 'f') {
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + 1, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 12) return VK_F1 + static_cast<int>(n) - 1;
  }
  return 0;
}

// A text on one line: line ends shown as \n.
std::string OneLine(const std::u16string& text) {
  std::string out;
  for (char c : pxl::Utf16ToUtf8(text)) {
    if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

// Six uppercase hex digits plus the NUL fit the 8-byte buffer: RGB(255,0,16) gives "FF0010".
std::string Hex(COLORREF c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buffer;
}

// The next of the answers the script gave, or none.
template <class T>
std::optional<T> Take(std::deque<T>* answers) {
  if (answers->empty()) return std::nullopt;
  T next = answers->front();
  answers->pop_front();
  return next;
}

// Do aims control ids at this window when playing a sheet, so ids refer to the page now shown.
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Folds only ASCII A to Z, which is enough for class names such as "Button" against "button".
bool IsClass(HWND hwnd, const char16_t* name) {
  std::u16string a = pxl::user::ClassName(hwnd), b = name;
  auto fold = [](std::u16string& s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  };
  fold(a);
  fold(b);
  return a == b;
}

// A button's text as a person reads it: without the accelerator marks.
std::u16string Label(HWND button) {
  std::u16string text, shown = pxl::user::WindowText(button);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == u'&' && i + 1 < shown.size()) ++i;
    text += shown[i];
  }
  return text;
}

// The dialog's own OK or Cancel button, whatever its id: the push button
// that says so, else the one of the standard id.
HWND DialogButton(HWND dialog, bool ok) {
  const std::u16string label = ok ? u"OK" : u"Cancel";
  for (HWND child : pxl::user::Children(dialog)) {
    const DWORD kind = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & BS_TYPEMASK;
    if (IsClass(child, WC_BUTTON) && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) && Label(child) == label)
      return child;
  }
  return GetDlgItem(dialog, ok ? IDOK : IDCANCEL);
}

// What a dialog ended with: its OK or Cancel (by the standard id or its
// own button's), else the number it chose.
std::string EndName(HWND dialog, INT_PTR result) {
  for (bool ok : {true, false}) {
    HWND button = IsWindow(dialog) ? DialogButton(dialog, ok) : nullptr;
    const INT_PTR own = button ? GetDlgCtrlID(button) : 0;
    if (result == (ok ? IDOK : IDCANCEL)) return ok ? "OK" : "Cancel";
    if (own && result == own) return std::string(ok ? "OK" : "Cancel") + " (" + std::to_string(own) + ")";
  }
  return std::to_string(result);
}

}  // namespace

// The constructing thread becomes the owner, the only one allowed to pull leading answer lines;
// hooking at once catches anything opened after construction.
Player::Player(std::vector<std::string> lines, PlayerOptions options, std::ostream& out)
    : lines_(std::move(lines)), options_(std::move(options)), out_(out), owner_(std::this_thread::get_id()) {
  Install();
}

// Keys still held are let go before the clear calls for each kind of handler Install set.
Player::~Player() {
  for (int vk : held_) pxl::user::HoldKey(vk, false);
  pxl::user::ClearDialogScripts();
  pxl::commctrl::ClearPropertySheetScripts();
  pxl::user::ClearMessageBoxes();
  pxl::commctrl::ClearCommonDialogs();
}

void Player::Install() {
  // Each handler takes one sheet or dialog and puts itself back first, so
  // that the sheets and dialogs opened inside it are played too.
  pxl::commctrl::ScriptPropertySheet([this](HWND frame) { PlaySheet(frame); });
  pxl::user::ScriptDialog(0, [this](HWND dialog) { PlayDialog(dialog); });
  // Message boxes can arrive on any thread; AnswerBox takes `lock_` around the shared box state.
  pxl::user::SetMessageBoxHandler(
      [this](const pxl::user::MessageBoxCall& box) { return AnswerBox(box.caption, box.text, box.type); });
  // With no file answer queued, the answer lines next in the script are taken first; no answer at
  // all is printed and returned as a cancel.
  pxl::commctrl::SetFileDialogHandler([this](const pxl::commctrl::FileDialogCall& call) {
    if (files_.empty()) TakeLeadingAnswers();
    const pxl::commctrl::FileAnswer answer = Take(&files_);
    Say("file dialog \"" + OneLine(call.title) + "\" answered " + (answer ? "\"" + OneLine(*answer) + "\"" : "cancel"));
    return answer;
  });
  pxl::commctrl::SetColourDialogHandler([this](const pxl::commctrl::ColourDialogCall& call) {
    if (colours_.empty()) TakeLeadingAnswers();
    const pxl::commctrl::ColourAnswer answer = Take(&colours_);
    Say("colour dialog (from " + Hex(call.initial) + ") answered " + (answer ? Hex(*answer) : "cancel"));
    return answer;
  });
}

// Loads `line_` once, because Say can run on box threads while the owner advances it; 0 means no
// line has been reached yet.
std::string Player::At() const {
  const std::size_t line = line_;
  return line ? "line " + std::to_string(line) : "at the start";
}

// Holding the lock keeps lines said from different threads whole; endl flushes each one.
void Player::Say(const std::string& text) {
  std::lock_guard guard(lock_);
  out_ << options_.line_prefix << At() << ": " << text << std::endl;
}

// Names whichever line `line_` holds at the moment of the call, not the line that queued the work.
void Player::Error(const std::string& what) { errors_.push_back("line " + std::to_string(line_) + ": " + what); }

// Skipped off the owner thread and while a line is in play, so a box opened by a click uses
// answers already queued. From `next_` it plays blank, comment, answer, file and colour lines and
// stops at the first other verb. Example: "# x", "answer yes", "file a.txt", "click 5" takes three
// lines, leaving next_ at 3 and line_ at 2.
void Player::TakeLeadingAnswers() {
  if (playing_ || std::this_thread::get_id() != owner_) return;
  std::size_t first = 0;  // the first answer line taken: what the box is told with
  while (next_ < lines_.size()) {
    std::istringstream in(lines_[next_]);
    std::string verb, args;
    // A blank line fails the read, so it does not break the loop either; it falls through to the
    // skip below.
    if ((in >> verb) && verb[0] != '#' && verb != "answer" && verb != "file" && verb != "colour" && verb != "color")
      break;
    // Setting `line_` before Do makes any error name this line.
    line_ = ++next_;
    if (verb.empty() || verb[0] == '#') continue;
    if (first == 0) first = next_;
    std::getline(in >> std::ws, args);
    // With `sheet` false and a null window, Do's target is null; only the answer, file and colour
    // verbs reach it here.
    Do(Level{nullptr, false, 0, 0}, verb, args);
  }
  // Points back at the first answer line taken, so what the handler says is reported against that
  // line.
  if (first != 0) line_ = first;
}

// The lock is dropped before TakeLeadingAnswers because Do locks `lock_` again to queue answers,
// and std::mutex cannot be locked twice by one thread. With nothing queued, the driver's default
// answer for `type` is used and marked as such.
int Player::AnswerBox(const std::u16string& caption, const std::u16string& text, UINT type) {
  bool none = false;
  {
    std::lock_guard guard(lock_);
    none = box_answers_.empty();
  }
  if (none) TakeLeadingAnswers();
  int answer = pxl::user::DefaultMessageBoxAnswer(type);
  const std::string box = "message box \"" + OneLine(caption) + "\": \"" + OneLine(text) + "\"";
  bool scripted = false;
  {
    std::lock_guard guard(lock_);
    if (!box_answers_.empty()) {
      answer = box_answers_.front();
      box_answers_.pop_front();
      scripted = true;
    }
    // Kept so that a failed ok, cancel or page change on this line can name the box that likely
    // held it back.
    last_box_ = box;
  }
  if (answer == pxl::user::kBoxStaysOpen) Say(box + " left open for its owner to close");
  else Say(box + " answered " + AnswerName(answer) + (scripted ? "" : " (its default)"));
  return answer;
}

// The number is taken before Play, so sheets opened inside this one get higher numbers.
void Player::PlaySheet(HWND frame) {
  pxl::commctrl::ScriptPropertySheet([this](HWND f) { PlaySheet(f); });
  const int number = ++sheets_;
  Say("sheet " + std::to_string(number) + " opened on page " + std::to_string(pxl::commctrl::CurrentPageIndex(frame)) +
      " (template " + std::to_string(pxl::user::DialogTemplateId(CurrentPage(frame))) + ")");
  Play(Level{frame, true, number, 0});
}

// Printed with its template id; the running count goes into the Level for picture names.
void Player::PlayDialog(HWND dialog) {
  pxl::user::ScriptDialog(0, [this](HWND d) { PlayDialog(d); });
  const int id = pxl::user::DialogTemplateId(dialog);
  Say("dialog " + std::to_string(id) + " opened");
  Play(Level{dialog, false, ++dialogs_, id});
}

// Leaves `how` untouched and returns false while still open; a sheet result of 1 reads OK, any
// other Cancel.
bool Player::Ended(const Level& level, std::string* how) const {
  INT_PTR result = 0;
  if (level.sheet) {
    if (!pxl::commctrl::SheetHasEnded(level.window, &result)) return false;
    *how = "sheet " + std::to_string(level.number) + " ended with " + (result == 1 ? "OK" : "Cancel");
    return true;
  }
  if (!pxl::user::DialogHasEnded(level.window, &result)) return false;
  *how = "dialog " + std::to_string(level.template_id) + " ended with " + EndName(level.window, result);
  return true;
}

// `next_` is shared by every level: a line that opens a nested sheet or dialog returns only after
// that level has consumed its own lines, and this loop carries on after them. `line_` is 1-based
// because it is set after the increment.
void Player::Play(const Level& level) {
  std::string how;
  while (next_ < lines_.size()) {
    const std::string& line = lines_[next_++];
    line_ = next_;
    std::istringstream in(line);
    std::string verb, args;
    // `verb[0]` is read only after a successful extraction, which never yields an empty word.
    if (!(in >> verb) || verb[0] == '#') continue;
    std::getline(in >> std::ws, args);
    {
      std::lock_guard guard(lock_);
      // Cleared per line so that errors mention only a box met on this line.
      last_box_.clear();
    }
    // Tells TakeLeadingAnswers that a line is running, so boxes it opens do not pull further
    // lines.
    playing_ = true;
    if (verb == "ok" || verb == "cancel") {
      if (!args.empty()) {
        Error(verb + " takes nothing after it: " + line);
        playing_ = false;
        continue;
      }
      // What the user saw last, before the button.
      WritePictures(level);
      End(level, verb == "ok");
    } else {
      Do(level, verb, args);
    }
    playing_ = false;
    // Checked after every line, not just ok and cancel, because a click or key can also close the
    // level.
    if (Ended(level, &how)) {
      Say(how);
      // The line ended it some other way: the pictures as it ended.
      if (verb != "ok" && verb != "cancel") WritePictures(level);
      return;
    }
  }
  // The script ended here: what the user saw last.
  WritePictures(level);
}

// Sheets press their own OK or Cancel; dialogs click their button; without a Cancel button,
// WM_CLOSE and a pump stand in. If the level is still open afterwards, the error names the page or
// dialog and the box met on this line, if any.
void Player::End(const Level& level, bool ok) {
  const std::string verb = ok ? "ok" : "cancel";
  if (level.sheet) {
    pxl::commctrl::PressButton(level.window, ok ? PSBTN_OK : PSBTN_CANCEL);
  } else if (HWND button = DialogButton(level.window, ok)) {
    if (!pxl::user::Click(button)) {
      // "click: the control is disabled": the button is.
      std::string why = pxl::user::LastRefusal();
      // Keeps the reason after the verb: "click: the control is disabled" ends as "cannot ok: the
      // OK button is disabled".
      why = why.substr(why.find(": ") + 2);
      // 11 is the length of "the control", so the space before the rest is kept.
      if (why.rfind("the control ", 0) == 0) why.replace(0, 11, ok ? "the OK button" : "the Cancel button");
      Error("cannot " + verb + ": " + why);
      return;
    }
  } else if (ok) {
    Error("cannot ok: dialog " + std::to_string(level.template_id) + " has no OK button");
    return;
  } else {
    // No Cancel button: the close box.
    SendMessageW(level.window, WM_CLOSE, 0, 0);
    pxl::user::Pump();
  }
  std::string how;
  if (Ended(level, &how)) return;
  std::string box;
  {
    std::lock_guard guard(lock_);
    box = last_box_;
  }
  const std::string stayed = level.sheet ? "the sheet stayed open on page " +
                                               std::to_string(pxl::commctrl::CurrentPageIndex(level.window))
                                         : "dialog " + std::to_string(level.template_id) + " stayed open";
  Error("cannot " + verb + ": " + stayed + (box.empty() ? "" : " after " + box));
}

// Controls are found on the sheet's current page or in the dialog. `where` and `refused` word
// errors consistently, and `control` reads the leading id into `id` and the remainder into `rest`.
// Each branch returns through Error, which returns void.
void Player::Do(const Level& level, const std::string& verb, const std::string& args) {
  HWND target = level.sheet ? CurrentPage(level.window) : level.window;
  const std::string where = level.sheet ? "on page " + std::to_string(pxl::commctrl::CurrentPageIndex(level.window))
                                        : "in dialog " + std::to_string(level.template_id);
  std::istringstream a(args);
  // A refusal of the test driver ("click: the control is disabled") said
  // for this line.
  auto refused = [&](int id) {
    const std::string why = pxl::user::LastRefusal();
    const std::size_t colon = why.find(": ");
    const std::string reason = colon == std::string::npos ? why : why.substr(colon + 2);
    if (reason.rfind("no control ", 0) == 0) Error("no control " + std::to_string(id) + " " + where);
    else Error("cannot " + verb + " " + args + ": " + (reason.empty() ? "it did not happen" : reason));
  };
  // The control id that starts the line, and what follows it.
  int id = 0;
  std::string rest;
  auto control = [&](const char* needs) {
    if (!(a >> id)) {
      Error(verb + " needs " + needs + ": " + verb + " " + args);
      return false;
    }
    std::getline(a >> std::ws, rest);
    return true;
  };
  // Pages count from 0 up to PageCount minus 1; a refused change reports the page stayed on and
  // the box met on this line.
  if (verb == "page") {
    int n = -1;
    if (!level.sheet) return Error("page: dialog " + std::to_string(level.template_id) + " has no pages");
    const int count = pxl::commctrl::PageCount(level.window);
    if (!(a >> n) || n < 0 || n >= count)
      return Error("no page " + args + " (the sheet has " + std::to_string(count) + ")");
    if (!pxl::commctrl::SelectPage(level.window, n)) {
      std::lock_guard guard(lock_);
      return Error("cannot leave page " + std::to_string(pxl::commctrl::CurrentPageIndex(level.window)) +
                   " for page " + args + (last_box_.empty() ? "" : " after " + last_box_));
    }
    return;
  }
  // These verbs take an id with nothing after it. rows looks the control up with GetDlgItem
  // itself, so its missing-control error is raised here rather than by the driver.
  if (verb == "click" || verb == "dblclick" || verb == "hover" || verb == "focus" || verb == "rows") {
    if (!control("a control id")) return;
    if (!rest.empty()) return Error(verb + " takes a control id alone: " + verb + " " + args);
    if (verb == "click") {
      if (!pxl::user::Click(target, id)) refused(id);
    } else if (verb == "dblclick") {
      if (!pxl::user::DoubleClick(target, id)) refused(id);
    } else if (verb == "focus") {
      if (!pxl::user::Focus(target, id)) refused(id);
    } else if (verb == "rows") {
      HWND item = GetDlgItem(target, id);
      if (!item) return Error("no control " + std::to_string(id) + " " + where);
      Rows(item, id);
    } else if (!pxl::user::Hover(target, id)) {
      refused(id);
    } else {
      std::u16string text;
      if (pxl::commctrl::ShownTip(&text)) Say("tip of " + std::to_string(id) + ": \"" + OneLine(text) + "\"");
      else Say("no tip on " + std::to_string(id));
    }
    return;
  }
  // type replaces the selected text and insert types at the caret; an empty remainder is passed on
  // as empty text.
  if (verb == "type" || verb == "insert") {
    if (!control("a control id and a text")) return;
    const std::u16string text = pxl::Utf8ToUtf16(rest);
    const bool done = verb == "type" ? pxl::user::Retype(target, id, text) : pxl::user::Type(target, id, text);
    if (!done) refused(id);
    return;
  }
  // The row must be a whole decimal; a negative one parses and is handed to Choose as it is.
  if (verb == "choose") {
    if (!control("a control id and a row")) return;
    char* end = nullptr;
    const long index = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0') return Error("choose needs a row number after the id, not '" + rest + "'");
    if (!pxl::user::Choose(target, id, static_cast<int>(index))) refused(id);
    return;
  }
  // The sign picks the arrow and the size the count, from 1 to 1000 either way: "+3" gives three
  // up presses. The first refused press stops the rest.
  if (verb == "spin") {
    if (!control("a control id and +N or -N")) return;
    char* end = nullptr;
    const long n = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0' || n == 0 || n > 1000 || n < -1000)
      return Error("spin needs +N or -N presses (1 to 1000), not '" + rest + "'");
    for (long i = 0; i < (n > 0 ? n : -n); ++i) {
      if (!pxl::user::Spin(target, id, n > 0 ? 1 : -1)) return refused(id);
    }
    return;
  }
  if (verb == "scroll") {
    if (!control("a control id and where to")) return;
    return Scroll(target, id, rest);
  }
  if (verb == "key") {
    if (args.empty()) return Error("key needs a key: key shift+tab");
    return Key(target, args);
  }
  if (verb == "hold" || verb == "release") {
    if (verb == "hold" && args.empty()) return Error("hold needs keys: hold shift ctrl");
    return Hold(args, verb == "hold");
  }
  // All words are checked before any is queued, so one bad word queues none; appending under the
  // lock matters because box threads read the queue.
  if (verb == "answer") {
    std::string word;
    std::vector<int> answers;
    while (a >> word) {
      const auto answer = ParseAnswer(word);
      if (!answer)
        return Error("answer: '" + word + "' is no answer (yes, no, ok, cancel, ..., a number or wait)");
      answers.push_back(*answer);
    }
    if (answers.empty()) return Error("answer needs an answer");
    std::lock_guard guard(lock_);
    box_answers_.insert(box_answers_.end(), answers.begin(), answers.end());
    return;
  }
  // The whole rest of the line is the path, spaces included.
  if (verb == "file") {
    if (args.empty()) return Error("file needs a path");
    files_.push_back(pxl::Utf8ToUtf16(args));
    return;
  }
  // Exactly six characters read as hex: "FF8000" gives RGB(255,128,0).
  if (verb == "colour" || verb == "color") {
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(args.c_str(), &end, 16);
    if (args.size() != 6 || *end != '\0') return Error(verb + " needs RRGGBB: " + verb + " " + args);
    colours_.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    return;
  }
  Error("unknown command '" + verb + "'");
}

// Names match without case; left and top both send SB_TOP, and pageleft sends SB_PAGEUP. Anything
// else must be a whole decimal position, range-checked only when the control is a scroll bar whose
// range can be read. A bar from 0 to 100 given "scroll 7 150" reports "the bar goes from 0 to
// 100".
void Player::Scroll(HWND target, int id, const std::string& where) {
  struct Code {
    const char* name;
    WORD code;
  };
  static constexpr Code kCodes[] = {
      {"left", SB_TOP},          {"top", SB_TOP},          {"right", SB_BOTTOM},       {"bottom", SB_BOTTOM},
      {"lineup", SB_LINEUP},     {"lineleft", SB_LINELEFT}, {"linedown", SB_LINEDOWN}, {"lineright", SB_LINERIGHT},
      {"pageup", SB_PAGEUP},     {"pageleft", SB_PAGEUP},  {"pagedown", SB_PAGEDOWN},  {"pageright", SB_PAGEDOWN},
  };
  const std::string what = "scroll " + std::to_string(id) + " " + where;
  for (const Code& c : kCodes) {
    if (Lower(where) == c.name) {
      if (!pxl::user::Scroll(target, id, c.code)) {
        const std::string why = pxl::user::LastRefusal();
        Error("cannot " + what + ": " + why.substr(why.find(": ") + 2));
      }
      return;
    }
  }
  char* end = nullptr;
  const long pos = std::strtol(where.c_str(), &end, 10);
  if (where.empty() || *end != '\0')
    return Error("scroll needs a position or left, right, top, bottom, lineup, linedown, pageup, pagedown: " + what);
  // The thumb goes where the bar lets it: a position past an end is no place
  // to drag it to.
  HWND bar = GetDlgItem(target, id);
  int low = 0, high = 0;
  if (bar && IsClass(bar, WC_SCROLLBAR) && GetScrollRange(bar, SB_CTL, &low, &high) && (pos < low || pos > high))
    return Error("cannot " + what + ": the bar goes from " + std::to_string(low) + " to " + std::to_string(high));
  if (!pxl::user::Scroll(target, id, SB_THUMBPOSITION, static_cast<int>(pos))) {
    const std::string why = pxl::user::LastRefusal();
    Error("cannot " + what + ": " + why.substr(why.find(": ") + 2));
  }
}

// The target is unused: Keystroke goes to whichever control has the focus. Every part before the
// last '+' must be shift, ctrl or alt and the last part is the key, so "ctrl+shift+tab" sends Tab
// with two modifiers. "tab+ctrl" is refused, and "ctrl+" fails on an empty name.
void Player::Key(HWND, const std::string& keys) {
  unsigned modifiers = 0;
  int vk = 0;
  std::string rest = keys;
  while (true) {
    // The search starts at 1, so a leading '+' stays part of the first name, which KeyOf then
    // rejects.
    const std::size_t plus = rest.find('+', 1);
    const std::string part = rest.substr(0, plus);
    const int key = KeyOf(part);
    if (!key) return Error("key: no key '" + part + "' in '" + keys + "'");
    if (plus == std::string::npos) {
      vk = key;
      break;
    }
    if (key == VK_SHIFT) modifiers |= pxl::user::kShiftKey;
    else if (key == VK_CONTROL) modifiers |= pxl::user::kControlKey;
    else if (key == VK_MENU) modifiers |= pxl::user::kAltKey;
    else return Error("key: '" + part + "' is no modifier (shift, ctrl, alt) in '" + keys + "'");
    rest = rest.substr(plus + 1);
  }
  if (!pxl::user::Keystroke(vk, modifiers)) {
    const std::string why = pxl::user::LastRefusal();
    Error("cannot press " + keys + ": " + why.substr(why.find(": ") + 2));
  }
}

// Every word is checked before any key moves. A bare release copies all of `held_` into `named`,
// so erasing from the set in the loop does not disturb the walk; the set records a key held twice
// only once.
void Player::Hold(const std::string& keys, bool held) {
  std::istringstream in(keys);
  std::vector<int> named;
  for (std::string word; in >> word;) {
    const int vk = KeyOf(word);
    if (!vk) return Error(std::string(held ? "hold" : "release") + ": no key '" + word + "'");
    named.push_back(vk);
  }
  if (!held && named.empty()) named.assign(held_.begin(), held_.end());
  for (int vk : named) {
    pxl::user::HoldKey(vk, held);
    if (held) held_.insert(vk);
    else held_.erase(vk);
  }
}

// Prints the control's rows as shown, with "> " marking the chosen ones. The whole block is
// written under one lock hold, so rows from one command stay together.
void Player::Rows(HWND control, int id) {
  std::vector<std::string> rows;
  // Buffers are filled with a length hint plus one, so the text is cut at its first NUL before
  // printing.
  auto text_of = [](std::u16string text) {
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return OneLine(text);
  };
  if (IsClass(control, WC_LISTBOX) || IsClass(control, WC_COMBOBOX)) {
    const bool list = IsClass(control, WC_LISTBOX);
    const int count = static_cast<int>(SendMessageW(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
    // A list box marks every selected row as well as the current one; a combo box marks only its
    // current row.
    const int chosen = static_cast<int>(SendMessageW(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::u16string text(
          static_cast<std::size_t>(std::max<LRESULT>(0, SendMessageW(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                                                     static_cast<WPARAM>(i), 0))) + 1,
          u'\0');
      SendMessageW(control, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      const bool marked = list ? SendMessageW(control, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 || i == chosen : i == chosen;
      rows.push_back((marked ? "> " : "  ") + text_of(text));
    }
  } else if (IsClass(control, WC_LISTVIEWW)) {
    pxl::user::WindowGrid grid;
    // The driver's grid message supplies the cells; each row's columns are joined with " | ".
    SendMessageW(control, pxl::user::kDescribeGridMessage, 0, reinterpret_cast<LPARAM>(&grid));
    for (std::size_t i = 0; i < grid.rows.size(); ++i) {
      std::string row;
      for (std::size_t c = 0; c < grid.rows[i].size(); ++c) row += (c ? " | " : "") + OneLine(grid.rows[i][c]);
      const bool marked = SendMessageW(control, LVM_GETITEMSTATE, i, LVIS_SELECTED) != 0;
      rows.push_back((marked ? "> " : "  ") + row);
    }
  } else if (IsClass(control, WC_TREEVIEWW)) {
    // The rows a person sees: every item whose parents are expanded, from the top.
    const auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(control, TVM_GETNEXTITEM, TVGN_CARET, 0));
    // TVGN_NEXTVISIBLE walks items in screen order, skipping children of collapsed items.
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(control, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageW(control, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)))) {
      // Item text longer than the 260-character buffer is cut off.
      char16_t buffer[260] = {};
      TVITEMW tv{};
      tv.mask = TVIF_TEXT;
      tv.hItem = item;
      tv.pszText = buffer;
      tv.cchTextMax = 260;
      SendMessageW(control, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      // Depth is the number of parents above the item, indented two spaces each: a grandchild gets
      // four.
      int depth = 0;
      for (auto up = item; (up = reinterpret_cast<HTREEITEM>(
                                SendMessageW(control, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(up))));)
        ++depth;
      rows.push_back((item == caret ? "> " : "  ") + std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                     OneLine(buffer));
    }
  } else if (IsClass(control, WC_SCROLLBAR)) {
    // A bar shows where its thumb is between its ends.
    int low = 0, high = 0;
    GetScrollRange(control, SB_CTL, &low, &high);
    rows.push_back("  at " + std::to_string(GetScrollPos(control, SB_CTL)) + " (" + std::to_string(low) + " to " +
                   std::to_string(high) + ")");
  } else {
    // Any other control shows its text (a check or radio box its mark too).
    std::string row = OneLine(pxl::user::WindowText(control));
    // Only check and radio style buttons report a mark; push buttons and group boxes do not.
    if (IsClass(control, WC_BUTTON)) {
      const DWORD kind = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & BS_TYPEMASK;
      if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON && kind != BS_GROUPBOX)
        row += SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? " (checked)" : " (not checked)";
    }
    // A hidden control is reported as hidden even when it is also disabled.
    if (!IsWindowVisible(control)) row += " (hidden)";
    else if (!IsWindowEnabled(control)) row += " (disabled)";
    rows.push_back("  " + row);
  }
  std::lock_guard guard(lock_);
  out_ << options_.line_prefix << At() << ": rows of " << id << ":" << (rows.empty() ? " none" : "") << "\n";
  for (const std::string& r : rows) out_ << options_.line_prefix << "  " << r << "\n";
  out_.flush();
}

// Writes nothing when no folder is set. Draw failures go to `errors_`, while each file written is
// printed.
void Player::WritePictures(const Level& level) {
  if (options_.pictures.empty()) return;
  auto write = [&](HWND window, const std::string& name) {
    const std::string path = options_.pictures + "/" + options_.picture_prefix + name;
    std::string error;
    if (pxl::user::WriteWindowPng(window, path, &error)) {
      std::lock_guard guard(lock_);
      out_ << options_.line_prefix << "wrote " << path << std::endl;
    } else {
      errors_.push_back("cannot draw " + path + ": " + error);
    }
  };
  if (!level.sheet) {
    // For example, the second dialog met, of template 130, gives "dialog-2-130.png".
    write(level.window, "dialog-" + std::to_string(level.number) + "-" + std::to_string(level.template_id) + ".png");
    return;
  }
  // Every page's window as it is, the hidden ones too; nothing is shown or
  // left for it. A page the script never turned to has no window: making
  // one would run its start and activation rules.
  const std::string prefix = level.number == 1 ? "page-" : "sheet-" + std::to_string(level.number) + "-page-";
  std::string unopened;
  for (int i = 0; i < pxl::commctrl::PageCount(level.window); ++i) {
    if (HWND page = pxl::commctrl::PageWindow(level.window, i)) write(page, prefix + std::to_string(i) + ".png");
    else unopened += (unopened.empty() ? "" : ", ") + std::to_string(i);
  }
  if (!unopened.empty()) {
    std::lock_guard guard(lock_);
    // A comma in the list means more than one page, which picks "pages" over "page".
    out_ << options_.line_prefix << "not drawn: page" << (unopened.find(',') != std::string::npos ? "s " : " ")
         << unopened << " of sheet " << level.number << " (never opened)" << std::endl;
  }
}

// Each remaining line that is not blank or a comment becomes one error naming its own line. The
// lines are consumed, so a second call adds nothing.
void Player::Finish() {
  while (next_ < lines_.size()) {
    const std::string& line = lines_[next_++];
    line_ = next_;
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') continue;
    Error("not played: no sheet or dialog was open for it any more");
  }
}

}  // namespace pxl::script
