// The person a script of user actions stands for, in any program of the
// window system: it takes every modal sheet and dialog the program opens,
// plays the script's next lines in it (a click that opens a dialog goes on
// inside that dialog until it ends), answers message boxes and the file
// and colour dialogs as the script says, holds keys, and writes each sheet's
// pages and each dialog as PNGs. sheetshow plays a script on the driver's
// sheets; optprobe plays one named by OPTPROBE_SCRIPT on its own dialogs.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "user/winuser.h"

namespace pxl::script {

// The script's lines, as --help and the README list them.
extern const char kScriptLanguage[];

struct PlayerOptions {
  std::string pictures;        // the folder the pictures go into ("": none are written)
  std::string picture_prefix;  // before each picture's name
  std::string line_prefix;     // before each line printed
};

class Player {
 public:
  // Lines as the script file holds them; what the user met (boxes,
  // dialogs, tips, rows, pictures written) goes to `out`.
  Player(std::vector<std::string> lines, PlayerOptions options, std::ostream& out);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Once the program is done with its sheets and dialogs: the lines no
  // sheet or dialog was left to take are errors.
  void Finish();
  // Why script lines could not be done, each with its line number.
  const std::vector<std::string>& errors() const { return errors_; }
  // The sheets and dialogs played so far.
  int sheets() const { return sheets_; }
  int dialogs() const { return dialogs_; }

 private:
  struct Level;
  void Install();
  void PlaySheet(HWND frame);
  void PlayDialog(HWND dialog);
  // Plays lines until one ends the level or the script ends.
  void Play(const Level& level);
  void Do(const Level& level, const std::string& verb, const std::string& args);
  // ok and cancel: the sheet's or dialog's own button; false when it stayed.
  void End(const Level& level, bool ok);
  bool Ended(const Level& level, std::string* how) const;
  void WritePictures(const Level& level);
  void Rows(HWND control, int id);
  void Scroll(HWND target, int id, const std::string& where);
  void Key(HWND target, const std::string& keys);
  void Hold(const std::string& keys, bool held);
  void Error(const std::string& what);
  // The line being played, for what it prints ("line 4", or "at the start").
  std::string At() const;
  // Prints a line of what the user met.
  void Say(const std::string& text);
  int AnswerBox(const std::u16string& caption, const std::u16string& text, UINT type);
  // A box, file or colour dialog the program opens by itself, outside the
  // lines (before its first dialog, or between two): the lines next in the
  // script that answer such things (answer, file, colour) are played for it.
  void TakeLeadingAnswers();

  std::vector<std::string> lines_;
  std::size_t next_ = 0;  // the next line to play
  std::atomic<std::size_t> line_{0};  // the line being played (from 1)
  bool playing_ = false;               // a line is being played
  PlayerOptions options_;
  std::ostream& out_;
  std::thread::id owner_;  // the thread that plays the lines
  std::vector<std::string> errors_;
  int sheets_ = 0;
  int dialogs_ = 0;
  std::set<int> held_;  // the keys the script holds down
  // Boxes may come from any thread of the program.
  mutable std::mutex lock_;
  std::deque<int> box_answers_;
  std::string last_box_;  // the last box met on the line being played
  std::deque<std::u16string> files_;
  std::deque<COLORREF> colours_;
};

}  // namespace pxl::script
