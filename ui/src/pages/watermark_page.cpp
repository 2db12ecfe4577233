// The watermark page (dialog 3, template 33).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kWatermarkPageDesc{nullptr, 0, 19000};
