/*
 * Plays the script that OPTPROBE_SCRIPT names through a player that writes to standard output,
 * then reports the player's errors on standard error once Finish is called.
 */
#include "scripted_user.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "script/player.h"

namespace optprobe {

ScriptedUser::ScriptedUser() {
  const char* file = std::getenv("OPTPROBE_SCRIPT");
  if (file == nullptr || *file == '\0') return;
  std::vector<std::string> lines;
  std::ifstream in(file);
  // An unreadable script only warns: the player is still made, with no lines.
  if (!in) {
    std::fprintf(stderr, "optprobe: script: cannot read %s\n", file);
  }
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const char* pictures = std::getenv("OPTPROBE_PICTURES");
  std::error_code made;
  // The comma runs create_directories, then tests its error; an existing folder leaves it clear,
  // and a failure only warns.
  if (pictures != nullptr && *pictures != '\0' && (std::filesystem::create_directories(pictures, made), made)) {
    std::fprintf(stderr, "optprobe: script: cannot make the folder %s\n", pictures);
  }
  player_ = std::make_unique<pxl::script::Player>(
      std::move(lines), pxl::script::PlayerOptions{pictures != nullptr ? pictures : "", "optprobe-", "optprobe: "},
      std::cout);
}

ScriptedUser::~ScriptedUser() = default;

void ScriptedUser::Finish() {
  // Without OPTPROBE_SCRIPT no player exists.
  if (!player_) return;
  player_->Finish();
  // Flushed first, so the player's output comes out ahead of its error lines.
  std::cout.flush();
  for (const std::string& e : player_->errors()) std::fprintf(stderr, "optprobe: script: %s\n", e.c_str());
  std::fflush(stderr);
}

}  // namespace optprobe
