// The slip sheets dialog (dialog 14, template 509).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kSlipSheetsDlgDesc{nullptr, 0, 1200};
