// The paper options dialog (dialog 24, template 519).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kPaperOptionsDlgDesc{nullptr, 0, 11400};
