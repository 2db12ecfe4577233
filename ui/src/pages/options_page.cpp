// The installable options page (dialog 7, template 503).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kOptionsPageDesc{nullptr, 0, 15000};
