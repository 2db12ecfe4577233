// The cover dialog (dialog 23, template 12420).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kCoverDlgDesc{nullptr, 0, 11900};
