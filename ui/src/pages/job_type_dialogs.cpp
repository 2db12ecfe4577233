// The job type dialogs: job type 2 (dialog 20, template 12360), 3 (21,
// 12380) and 4 (22, 12400).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kJobType2DlgDesc{nullptr, 0, 11102};
const DIALOGDESC kJobType3DlgDesc{nullptr, 0, 11104};
const DIALOGDESC kJobType4DlgDesc{nullptr, 0, 11106};
