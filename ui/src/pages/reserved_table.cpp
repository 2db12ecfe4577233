// Dialog index 5: no page or dialog opens it, so it has no template and no
// rows; it keeps its place so the indexes after it keep their values, and
// its controls' help.

#include "pages/pages.h"

namespace {

const DWORD kReservedHelp[] = {
    12061, 26100, 12062, 26100, 12063, 26100, 12064, 26100, 12065, 26100, 12066, 26200, 12067, 26200,
    12068, 26200, 12069, 26200, 12070, 26300, 12071, 26400, 12072, 2108,  12073, 2108,  1090,  9003,
    0,     0,
};

}  // namespace

const DIALOGDESC kReservedTableDesc{nullptr, 0, 16000, kReservedHelp};
