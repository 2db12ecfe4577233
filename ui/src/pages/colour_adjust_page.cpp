// The colour adjustment page of the nested colour sheet (dialog 15,
// template 506).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kColourAdjustPageDesc{nullptr, 0, 13500};
