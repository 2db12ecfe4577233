// The dialog descriptor table: every page's and dialog's descriptor by its
// dialog index, then an empty one. Addresses only, so the table is constant
// data however the pages' files are ordered.

#include "pages/pages.h"

namespace {
const DIALOGDESC kEnd{nullptr, 0, 0};
}  // namespace

const DIALOGDESC* const kDialogs[DIALOG_COUNT + 1] = {
    &kPaperPageDesc,         &kImagePageDesc,        &kOutputPageDesc,      &kWatermarkPageDesc,
    &kTrueTypePageDesc,      &kReservedTableDesc,    &kDevicePageDesc,      &kOptionsPageDesc,
    &kMonitorPageDesc,       &kSavedSettingsPageDesc, &kSaveSettingsDlgDesc, &kEditSettingsDlgDesc,
    &kVersionDlgDesc,        &kVersionMonitorDlgDesc, &kSlipSheetsDlgDesc,   &kColourAdjustPageDesc,
    &kImageOptionsPageDesc,  &kImageShiftDlgDesc,    &kLayoutDlgDesc,       &kBlankSidesDlgDesc,
    &kJobType2DlgDesc,       &kJobType3DlgDesc,      &kJobType4DlgDesc,     &kCoverDlgDesc,
    &kPaperOptionsDlgDesc,   &kAboutPageDesc,        &kEnd,
};
