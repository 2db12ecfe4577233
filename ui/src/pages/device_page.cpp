// The device settings page (dialog 6, template 501).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kDevicePageDesc{nullptr, 0, 17000};
