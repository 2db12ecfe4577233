// The page layout dialog (dialog 18, template 408).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kLayoutDlgDesc{nullptr, 0, 11800};
