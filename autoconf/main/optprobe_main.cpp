// optprobe: the printer's options or address for the property sheet, or
// the identity values. The command line is taken whole, its words joined
// by single blanks (a request path may hold blanks). The exit code is 0
// when an answer (or the identity values) was written, 1 otherwise.
// OPTPROBE_SCRIPT plays a script in its dialogs (scripted_user.h).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "optprobe/tool.h"
#include "scripted_user.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  optprobe::Settings settings;
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string exe(self, static_cast<size_t>(n));
    settings.own_folder = exe.substr(0, exe.rfind('/'));
  }
  // Short limits for trying the tool by hand and for tests of the program.
  if (const char* t = std::getenv("OPTPROBE_STEP_TIMEOUT_MS")) settings.step_timeout_ms = std::atoi(t);
  if (const char* t = std::getenv("OPTPROBE_HANDSHAKE_TIMEOUT_MS")) settings.handshake_timeout_ms = std::atoi(t);
  if (const char* f = std::getenv("OPTPROBE_PLUGIN_FOLDER")) settings.own_folder = f;
  optprobe::ScriptedUser user;
  bool stuck = false;
  const int code = optprobe::RunProgram(line, settings, &stuck);
  user.Finish();
  // A worker still inside the plug-in must not see the libraries' clean-up.
  if (stuck) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
