// The document monitor page (dialog 8, template 515): whether the document
// monitor follows this job, beside the monitor's picture.

#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

const BINDINGDEF kMonitorThisJob[] = {B(331)};

const CONTROLENTRY kMonitorPage[] = {
    {1271, BIND(kMonitorThisJob), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1281, 0, nullptr, CTL_PICTURE, PageBitmapHandler, nullptr, -1, -1, nullptr},
};

const DWORD kMonitorHelp[] = {1271, 8101, 0};

}  // namespace

const DIALOGDESC kMonitorPageDesc{kMonitorPage, Rows(kMonitorPage), 8100, kMonitorHelp};
