// The blank sides dialog (dialog 19, template 1802).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kBlankSidesDlgDesc{nullptr, 0, 1400};
