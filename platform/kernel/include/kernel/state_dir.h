// The one folder where the stand-ins keep their state (the registry and
// spooler database, job output, temp spool files, the per-user key). It is
// named by the environment variable PXL_STATE_DIR; without it, by
// $XDG_STATE_HOME/pxldriver or ~/.local/state/pxldriver. Created on demand,
// owner-only.
#pragma once

#include <string>

namespace pxl {
// The state folder, created if missing. Read anew on each call so a test can
// switch folders between cases.
std::string StateDir();
}  // namespace pxl
