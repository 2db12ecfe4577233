// Dialog index 5: no page or dialog opens it; it keeps its place so the
// indexes after it keep their values.

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kReservedTableDesc{nullptr, 0, 16000};
