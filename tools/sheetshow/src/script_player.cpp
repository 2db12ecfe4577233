/*
 * Plays a script of user actions inside every modal property sheet and dialog the process opens,
 * and answers message boxes and the file and colour dialogs from queues the script fills. Install
 * sets one handler for each kind of window. The sheet and dialog handlers build a Level and run
 * Play, which reads lines from the shared position next_ until an ok or cancel ends that level. A
 * click that opens a nested window plays the following lines inside it, and the outer loop resumes
 * after it. Before a level ends, its windows are written as PNGs into output_. Lines that cannot
 * be done are kept in errors_.
 */
#include "script_player.h"

#include <cstdio>
#include <sstream>

#include "commctrl/commctrl.h"
#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "kernel/utf.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace sheetshow {

struct Player::Level {
  // For a sheet this is the frame; the page the lines act on is asked of it again for each line,
  // because page lines change it.
  HWND window;
  bool sheet;
  // Counted separately for sheets and dialogs across the whole run, so a nested window has a
  // higher number than the one holding it.
  int number;    // the sheet's or dialog's number among those met (from 1)
  // The dialog's template id, used in messages and picture names; PlaySheet always passes 0, since
  // each page of a sheet has its own template.
  int template_id;
};

namespace {

// One entry of the table of words an answer line may use, and the names printed for message box
// results.
struct Named {
  const char* name;
  int answer;
};
// ParseAnswer and AnswerName both search this table from the front, so a name maps to exactly one
// result and back.
constexpr Named kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                              {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                              {"no", IDNO},       {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE}};

// A result with no entry in kAnswers is printed as its bare number, so 42 prints as "42".
std::string AnswerName(int answer) {
  for (const Named& n : kAnswers) {
    if (n.answer == answer) return n.name;
  }
  return std::to_string(answer);
}

// Takes a name from kAnswers, or else a whole decimal number from 1 to 99. "7" gives 7, while "0",
// "100", "7x" and the empty word give none. The check on *end rejects trailing characters.
std::optional<int> ParseAnswer(const std::string& word) {
  for (const Named& n : kAnswers) {
    if (word == n.name) return n.answer;
  }
  char* end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 10);
  if (!word.empty() && *end == '\0' && n > 0 && n < 100) return static_cast<int>(n);
  return std::nullopt;
}

// A text on one line: line ends shown as \n.
std::string OneLine(const std::u16string& text) {
  std::string out;
  // Converts to UTF-8 first, then drops each \r and writes each \n as backslash and n. So "Keep
  // the\r\nchange?" prints as Keep the\nchange? on one output line.
  for (char c : pxl::Utf16ToUtf8(text)) {
    if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

std::string Hex(COLORREF c) {
  char buffer[8];
  // Six upper-case hex digits in red, green, blue order, the same RRGGBB form the colour line
  // reads; RGB(0x12,0x34,0x56) gives "123456". The buffer holds the six digits and the terminator.
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buffer;
}

// The next of the answers the script gave, or none.
template <class T>
std::optional<T> Take(std::deque<T>* answers) {
  if (answers->empty()) return std::nullopt;
  // The returned answer is removed, so each queued answer serves exactly one dialog, in the order
  // the script gave them.
  T next = answers->front();
  answers->pop_front();
  return next;
}

// Asked of the frame each time because a page line, or the sheet itself, can change the page
// shown.
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }

}  // namespace

Player::Player(std::vector<std::string> lines, std::string output, std::ostream& out)
    : lines_(std::move(lines)), output_(std::move(output)), out_(out) {
  // Handlers are set at construction, so every window opened while the player lives is played,
  // starting from the script's first line.
  Install();
}

Player::~Player() {
  // Clears the same four kinds of handler Install sets, so windows opened after the player is gone
  // are not answered through a dangling this.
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
  pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
    return AnswerBox(box.owner, box.caption, box.text, box.type);
  });
  // An empty files_ makes the handler return no answer, printed as cancel; otherwise the queued
  // path goes back as the file chosen.
  pxl::commctrl::SetFileDialogHandler([this](const pxl::commctrl::FileDialogCall& call) {
    const pxl::commctrl::FileAnswer answer = Take(&files_);
    Met("file dialog \"" + OneLine(call.title) + "\"", answer ? "\"" + OneLine(*answer) + "\"" : "cancel");
    return answer;
  });
  // Prints the colour the dialog opened with beside the one given back, both in RRGGBB form; an
  // empty colours_ gives no answer, printed as cancel.
  pxl::commctrl::SetColourDialogHandler([this](const pxl::commctrl::ColourDialogCall& call) {
    const pxl::commctrl::ColourAnswer answer = Take(&colours_);
    Met("colour dialog (from " + Hex(call.initial) + ")", answer ? Hex(*answer) : "cancel");
    return answer;
  });
}

// line_ stays 0 until Play reads a line, so a box shown while a sheet is still opening prints "at
// the start".
std::string Player::At() const { return line_ ? "line " + std::to_string(line_) : "at the start"; }

void Player::Met(const std::string& what, const std::string& answer) {
  out_ << At() << ": " << what << " answered " << answer << "\n";
}

// Takes the next queued answer, or the type's default when none is queued, and marks a default in
// the output. A MB_YESNO box with nothing queued prints "answered yes (its default)".
int Player::AnswerBox(HWND, const std::u16string& caption, const std::u16string& text, UINT type) {
  int answer = pxl::user::DefaultMessageBoxAnswer(type);
  const bool scripted = !box_answers_.empty();
  if (scripted) {
    answer = box_answers_.front();
    box_answers_.pop_front();
  }
  Met("message box \"" + OneLine(caption) + "\": \"" + OneLine(text) + "\"",
      AnswerName(answer) + (scripted ? "" : " (its default)"));
  return answer;
}

void Player::PlaySheet(HWND frame) {
  pxl::commctrl::ScriptPropertySheet([this](HWND f) { PlaySheet(f); });
  // The number is taken before Play runs, so sheet 1 is always the outermost one; only it writes
  // page-N.png, and later sheets write sheet-K-page-N.png.
  const int number = ++sheets_;
  out_ << At() << ": sheet " << number << " opened on page " << pxl::commctrl::CurrentPageIndex(frame)
       << " (template " << pxl::user::DialogTemplateId(CurrentPage(frame)) << ")\n";
  Play(Level{frame, true, number, 0});
}

void Player::PlayDialog(HWND dialog) {
  pxl::user::ScriptDialog(0, [this](HWND d) { PlayDialog(d); });
  const int id = pxl::user::DialogTemplateId(dialog);
  out_ << At() << ": dialog " << id << " opened\n";
  // dialogs_ counts every dialog met in the run, so the K of dialog-K-ID.png is its order among
  // all dialogs, under any sheet.
  Play(Level{dialog, false, ++dialogs_, id});
}

// Each message is prefixed with line_, the line being played, and errors are kept in the order
// they are met.
void Player::Error(const std::string& what) { errors_.push_back("line " + std::to_string(line_) + ": " + what); }

// Lines are read from the shared next_, so lines consumed by a nested level opened inside Do are
// not replayed. When Do returns, this loop carries on after the line that ended the inner level.
void Player::Play(const Level& level) {
  while (next_ < lines_.size()) {
    const std::string& line = lines_[next_++];
    // line_ is next_ after the increment, which gives numbers from 1: the first line read sets
    // both to 1.
    line_ = next_;
    std::istringstream in(line);
    std::string verb;
    // Blank lines and lines whose first word starts with # are skipped; verb is never empty here,
    // because >> succeeded.
    if (!(in >> verb) || verb[0] == '#') continue;
    if (verb == "ok" || verb == "cancel") {
      // Pictures come first because pressing the button ends the window.
      WritePictures(level);
      const bool ok = verb == "ok";
      if (level.sheet) {
        pxl::commctrl::PressButton(level.window, ok ? PSBTN_OK : PSBTN_CANCEL);
      } else {
        // The dialog's own OK or Cancel button (the system's dialogs number
        // them 1092 and 1091), else the standard ones.
        const int own = ok ? 1092 : 1091, standard = ok ? IDOK : IDCANCEL;
        HWND button = GetDlgItem(level.window, own);
        // The dialog's own button is used only when it exists, is visible and is enabled;
        // otherwise the standard id is looked up.
        if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) button = GetDlgItem(level.window, standard);
        if (button) {
          if (!pxl::user::Click(button)) Error("cannot " + verb + ": " + pxl::user::LastRefusal());
        } else {
          // With neither button present, the command a click on the standard button would send is
          // sent directly, then messages are pumped so the dialog can handle it.
          SendMessageW(level.window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(standard), BN_CLICKED), 0);
          pxl::user::Pump();
        }
      }
      // An ok or cancel line ends this level's loop, so the lines after it go to the level that
      // opened this window.
      return;
    }
    Do(level, verb, in, line);
  }
  // The script ended here: what the user saw last.
  WritePictures(level);
}

bool Player::Do(const Level& level, const std::string& verb, std::istringstream& in, const std::string& line) {
  // For a sheet, controls are looked up on the page shown now, so after "page 1" later lines act
  // on page 1.
  HWND target = level.sheet ? CurrentPage(level.window) : level.window;
  const std::string where = level.sheet ? "on page " + std::to_string(pxl::commctrl::CurrentPageIndex(level.window))
                                        : "in dialog " + std::to_string(level.template_id);
  std::string args;
  // args is the rest of the line after the verb, with leading spaces removed. It is kept whole for
  // file paths with spaces and for error messages; a reads its words.
  std::getline(in >> std::ws, args);
  std::istringstream a(args);
  // A refusal of the test driver ("click: the control is disabled") said
  // for this line.
  auto refused = [&](int id) {
    const std::string why = pxl::user::LastRefusal();
    const std::size_t colon = why.find(": ");
    // Keeps what follows the first ": ", so "click: the control is disabled" gives "the control is
    // disabled". A reason starting "no control " is reworded with the id and the place, as in "no
    // control 4242 in dialog 200".
    const std::string reason = colon == std::string::npos ? why : why.substr(colon + 2);
    if (reason.rfind("no control ", 0) == 0) Error("no control " + std::to_string(id) + " " + where);
    else Error("cannot " + verb + " " + args + ": " + reason);
    return false;
  };
  int id = 0;
  if (verb == "page") {
    int n = -1;
    // The comma form records the error and returns false in one statement.
    if (!level.sheet) return Error("page: dialog " + std::to_string(level.template_id) + " has no pages"), false;
    // n must lie from 0 to PageCount-1, so "page 5" on a two-page sheet prints "no page 5 (the
    // sheet has 2)".
    if (!(a >> n) || n < 0 || n >= pxl::commctrl::PageCount(level.window))
      return Error("no page " + args + " (the sheet has " + std::to_string(pxl::commctrl::PageCount(level.window)) +
                   ")"),
             false;
    if (!pxl::commctrl::SelectPage(level.window, n)) return Error("cannot leave page for page " + args), false;
    return true;
  }
  if (verb == "click" || verb == "hover") {
    if (!(a >> id)) return Error(verb + " needs a control id: " + line), false;
    // A successful click returns true; otherwise refused records why and gives false.
    if (verb == "click") return pxl::user::Click(target, id) || refused(id);
    if (!pxl::user::Hover(target, id)) return refused(id);
    std::u16string text;
    // A hover is done even when no tip appears; the missing tip is printed, not made an error.
    if (pxl::commctrl::ShownTip(&text)) out_ << At() << ": tip of " << id << ": \"" << OneLine(text) << "\"\n";
    else out_ << At() << ": no tip on " << id << "\n";
    return true;
  }
  if (verb == "type") {
    std::string text;
    if (!(a >> id)) return Error("type needs a control id and a text: " + line), false;
    // The text is everything after the id, inner spaces included; it is converted to UTF-16 for
    // the control.
    std::getline(a >> std::ws, text);
    return pxl::user::Type(target, id, pxl::Utf8ToUtf16(text)) || refused(id);
  }
  if (verb == "choose") {
    int index = 0;
    if (!(a >> id >> index)) return Error("choose needs a control id and an item: " + line), false;
    return pxl::user::Choose(target, id, index) || refused(id);
  }
  if (verb == "answer") {
    std::string word;
    std::vector<int> answers;
    // Every word is checked before any is queued, so a line with one bad word queues nothing.
    // "answer yes no" queues answers for the next two boxes.
    while (a >> word) {
      const auto answer = ParseAnswer(word);
      if (!answer) return Error("answer: '" + word + "' is no answer (yes, no, ok, cancel, ... or a number)"), false;
      answers.push_back(*answer);
    }
    if (answers.empty()) return Error("answer needs an answer"), false;
    box_answers_.insert(box_answers_.end(), answers.begin(), answers.end());
    return true;
  }
  if (verb == "file") {
    if (args.empty()) return Error("file needs a path"), false;
    // The whole rest of the line is the path, spaces included; it answers the next file dialog
    // that appears.
    files_.push_back(pxl::Utf8ToUtf16(args));
    return true;
  }
  if (verb == "colour" || verb == "color") {
    char* end = nullptr;
    // "FF8000" gives 0xFF8000, split into red 0xFF, green 0x80 and blue 0x00; the length check
    // demands exactly six characters.
    const unsigned long rgb = std::strtoul(args.c_str(), &end, 16);
    if (args.size() != 6 || *end != '\0') return Error(verb + " needs RRGGBB: " + line), false;
    colours_.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    return true;
  }
  return Error("unknown command '" + verb + "'"), false;
}

void Player::WritePictures(const Level& level) {
  // A failed write is kept as an error named by its path, without a line number, and writing goes
  // on.
  auto write = [&](HWND window, const std::string& name) {
    const std::string path = output_ + "/" + name;
    std::string error;
    if (pxl::user::WriteWindowPng(window, path, &error)) out_ << "wrote " << path << "\n";
    else errors_.push_back(path + ": " + error);
  };
  if (!level.sheet) {
    write(level.window, "dialog-" + std::to_string(level.number) + "-" + std::to_string(level.template_id) + ".png");
    return;
  }
  // Sheet 1 gives page-0.png; sheet 2 gives sheet-2-page-0.png.
  const std::string prefix = level.number == 1 ? "page-" : "sheet-" + std::to_string(level.number) + "-page-";
  const int shown = pxl::commctrl::CurrentPageIndex(level.window);
  // Each page is selected in turn so it exists to be drawn, and a page that refuses is skipped.
  // The page shown before is selected again afterwards, so the script still sees the page it left.
  for (int i = 0; i < pxl::commctrl::PageCount(level.window); ++i) {
    if (!pxl::commctrl::SelectPage(level.window, i)) continue;
    write(CurrentPage(level.window), prefix + std::to_string(i) + ".png");
  }
  pxl::commctrl::SelectPage(level.window, shown);
}

}  // namespace sheetshow
