// The output page (dialog 2, template 12010).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kOutputPageDesc{nullptr, 0, 12000};
