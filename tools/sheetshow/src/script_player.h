// The user a sheetshow script stands for: it takes every modal sheet and
// dialog the process opens, plays the script's next lines in it (a click
// that opens a dialog goes on inside that dialog until `ok` or `cancel`
// ends it), answers message boxes and the file and colour dialogs as the
// script says, and writes each sheet's pages and each dialog as PNGs.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "user/winuser.h"

namespace sheetshow {

class Player {
 public:
  // Lines as the script file holds them; pictures go into `output`, what
  // the user met (boxes, dialogs, tips, pictures written) to `out`.
  Player(std::vector<std::string> lines, std::string output, std::ostream& out);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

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
  bool Do(const Level& level, const std::string& verb, std::istringstream& in, const std::string& line);
  void WritePictures(const Level& level);
  void Error(const std::string& what);
  // The line being played, for what it prints ("line 4", or "at the start").
  std::string At() const;
  // Prints what the user met and how it was answered.
  void Met(const std::string& what, const std::string& answer);
  int AnswerBox(HWND owner, const std::u16string& caption, const std::u16string& text, UINT type);

  std::vector<std::string> lines_;
  std::size_t next_ = 0;   // the next line to play
  std::size_t line_ = 0;   // the line being played (from 1)
  std::string output_;
  std::ostream& out_;
  std::vector<std::string> errors_;
  int sheets_ = 0;
  int dialogs_ = 0;
  std::deque<int> box_answers_;
  std::deque<std::u16string> files_;
  std::deque<COLORREF> colours_;
};

}  // namespace sheetshow
