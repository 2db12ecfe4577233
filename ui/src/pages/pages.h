// The pages and dialogs of the property sheets: each file of this folder
// holds one page's or dialog's control table (constant data, rows in
// dispatch order), its help pairs and its rows' own handlers and hooks.
// The descriptor table (dialog_table.cpp) indexes them by dialog index.
#pragma once

#include <cstddef>

#include "controls/controls.h"

// Helpers of the tables.
constexpr BINDINGDEF B(ITEMID item) { return {item, PHASE_BOTH}; }
// A binding shown only, never checked against the rules.
constexpr BINDINGDEF Shown(ITEMID item) { return {item, 0}; }
template <size_t N>
constexpr int Count(const BINDINGDEF (&)[N]) {
  return static_cast<int>(N);
}
template <size_t N>
constexpr int Rows(const CONTROLENTRY (&)[N]) {
  return static_cast<int>(N);
}
// A row's bindings: their count and the array.
#define BIND(a) Count(a), a

// The descriptors, by dialog index.
extern const DIALOGDESC kPaperPageDesc;          // 0: paper (101)
extern const DIALOGDESC kImagePageDesc;          // 1: image (505)
extern const DIALOGDESC kOutputPageDesc;         // 2: output (12010)
extern const DIALOGDESC kWatermarkPageDesc;      // 3: watermarks (33)
extern const DIALOGDESC kTrueTypePageDesc;       // 4: TrueType (502)
extern const DIALOGDESC kReservedTableDesc;      // 5: no dialog opens it
extern const DIALOGDESC kDevicePageDesc;         // 6: device settings (501)
extern const DIALOGDESC kOptionsPageDesc;        // 7: installable options (503)
extern const DIALOGDESC kMonitorPageDesc;        // 8: document monitor (515)
extern const DIALOGDESC kSavedSettingsPageDesc;  // 9: saved settings (520)
extern const DIALOGDESC kSaveSettingsDlgDesc;    // 10: save settings as (521)
extern const DIALOGDESC kEditSettingsDlgDesc;    // 11: edit saved settings (522)
extern const DIALOGDESC kVersionDlgDesc;         // 12: version (510)
extern const DIALOGDESC kVersionMonitorDlgDesc;  // 13: version with monitor (511)
extern const DIALOGDESC kSlipSheetsDlgDesc;      // 14: slip sheets (509)
extern const DIALOGDESC kColourAdjustPageDesc;   // 15: colour adjustment (506)
extern const DIALOGDESC kImageOptionsPageDesc;   // 16: image options (504)
extern const DIALOGDESC kImageShiftDlgDesc;      // 17: image shift (508)
extern const DIALOGDESC kLayoutDlgDesc;          // 18: page layout (408)
extern const DIALOGDESC kBlankSidesDlgDesc;      // 19: blank sides (1802)
extern const DIALOGDESC kJobType2DlgDesc;        // 20: job type 2 (12360)
extern const DIALOGDESC kJobType3DlgDesc;        // 21: job type 3 (12380)
extern const DIALOGDESC kJobType4DlgDesc;        // 22: job type 4 (12400)
extern const DIALOGDESC kCoverDlgDesc;           // 23: cover (12420)
extern const DIALOGDESC kPaperOptionsDlgDesc;    // 24: paper options (519)
extern const DIALOGDESC kAboutPageDesc;          // 25: about (12709)
