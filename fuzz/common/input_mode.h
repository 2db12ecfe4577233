// Whether a fuzz target runs inputs one by one to judge each on its own: in
// the test builds' replay of a corpus, and when libFuzzer is given files
// (a crash being reproduced or minimised) rather than corpus folders. A
// target that shares work between inputs (a document over many pages)
// gives each input all of it then.
#pragma once

#include <sys/stat.h>

namespace fuzzcommon {

inline bool RunsSingleInputs(int* argc, char*** argv) {
#ifdef PXL_FUZZ_REPLAY
  (void)argc;
  (void)argv;
  return true;
#else
  for (int i = 1; argc != nullptr && argv != nullptr && i < *argc; ++i) {
    const char* arg = (*argv)[i];
    struct stat st {};
    if (arg[0] != '-' && ::stat(arg, &st) == 0 && S_ISREG(st.st_mode)) return true;
  }
  return false;
#endif
}

}  // namespace fuzzcommon
