// The image shift dialog (dialog 17, template 508).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kImageShiftDlgDesc{nullptr, 0, 12600};
