// The document monitor page (dialog 8, template 515).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kMonitorPageDesc{nullptr, 0, 8100};
