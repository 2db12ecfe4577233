// The TrueType page (dialog 4, template 502).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kTrueTypePageDesc{nullptr, 0, 14000};
