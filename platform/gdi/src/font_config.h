// The process's one fontconfig configuration, shared by the face look-up
// of text and the enumeration of installed faces: reading the host's
// configuration files is most of a short job's start, so it is done once.
#pragma once

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace gdi {

// Loaded at the first call and released at exit, so that nothing of it
// outlives the program. Calls into it hold FontConfigLock().
FcConfig* FontConfig();
std::mutex& FontConfigLock();

}  // namespace gdi
