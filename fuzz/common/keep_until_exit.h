// Objects a fuzz target makes once and keeps for the whole run (a state
// folder, a printer), deleted when the process ends normally, so that a run
// leaves no state folder behind.
#pragma once

#include <cstdlib>

namespace fuzzcommon {

// Takes one object of each type; it is deleted at exit.
template <typename T>
T* KeepUntilExit(T* object) {
  static T* kept = nullptr;
  kept = object;
  std::atexit([] { delete kept; });
  return object;
}

}  // namespace fuzzcommon
