// The version dialogs (12, template 510; 13, template 511 when the
// monitor page is shown) and the about page (25, template 12709).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kVersionDlgDesc{nullptr, 0, 0};
const DIALOGDESC kVersionMonitorDlgDesc{nullptr, 0, 0};
const DIALOGDESC kAboutPageDesc{nullptr, 0, 10500};
