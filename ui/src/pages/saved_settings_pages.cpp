// The saved settings page (dialog 9, template 520) and its two dialogs,
// save as (10, 521) and edit (11, 522).

#include "pages/pages.h"

// No rows yet.
const DIALOGDESC kSavedSettingsPageDesc{nullptr, 0, 18000};
const DIALOGDESC kSaveSettingsDlgDesc{nullptr, 0, 18000};
const DIALOGDESC kEditSettingsDlgDesc{nullptr, 0, 18000};
