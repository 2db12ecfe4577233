// The image options page of the nested colour sheet (dialog 16, template
// 504).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kImageOptionsPageDesc{nullptr, 0, 13800};
