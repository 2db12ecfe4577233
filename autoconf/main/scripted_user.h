// The person at optprobe's dialogs when the program is tried without one:
// OPTPROBE_SCRIPT names a script of user actions (the language of
// pxl::script::Player) played in the program's search dialogs and message
// boxes, and OPTPROBE_PICTURES a folder for the pictures of the dialogs met.
// Without OPTPROBE_SCRIPT nothing changes.
#pragma once

#include <memory>

namespace pxl::script {
class Player;
}

namespace optprobe {

class ScriptedUser {
 public:
  ScriptedUser();  // reads OPTPROBE_SCRIPT, if it is set
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;
  // Once the program is done with its dialogs: tells on standard error
  // ("optprobe: script: line N: why") each line that could not be done or
  // was left over.
  void Finish();

 private:
  std::unique_ptr<pxl::script::Player> player_;
};

}  // namespace optprobe
