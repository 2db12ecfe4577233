// The image page (dialog 1, template 505).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kImagePageDesc{nullptr, 0, 13000};
