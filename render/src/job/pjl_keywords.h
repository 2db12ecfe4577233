// The keyword tables of the PJL job header.
#pragma once

#include "job/pjl_header.h"

// Each table ends with a -1 row and is read through LookupPjlKeyword, so its first row gives the
// keyword for any unknown setting.
extern const PJLKEYWORD kPjlJobMode[];
extern const PJLKEYWORD kPjlPaperDirection[];
extern const PJLKEYWORD kPjlSlipSheet[];
extern const PJLKEYWORD kPjlSlipSheetFeeder[];
extern const PJLKEYWORD kPjlCollate[];
extern const PJLKEYWORD kPjlPaperType[];
extern const PJLKEYWORD kPjlRenderMode[];
extern const PJLKEYWORD kPjlEconomy[];
extern const PJLKEYWORD kPjlImageEnhance[];
extern const PJLKEYWORD kPjlFastPrint[];
extern const PJLKEYWORD kPjlFaxResolutionAttr[];
extern const PJLKEYWORD kPjlFaxResolution[];
extern const PJLKEYWORD kPjlPrintResolution[];
extern const PJLKEYWORD kPjlFaxReport[];
extern const PJLKEYWORD kPjlFaxHeader[];
extern const PJLKEYWORD kPjlJobOffset[];
// kPjlStapleDirect and kPjlStapleTurned hold the same nine keywords under different values, so
// which table is passed decides the keyword for a given value.
extern const PJLKEYWORD kPjlStapleDirect[];
extern const PJLKEYWORD kPjlStapleTurned[];
extern const PJLKEYWORD kPjlResolutionEnhance[];
extern const PJLKEYWORD kPjlSeparation[];
extern const PJLKEYWORD kPjlImageAdapt[];
extern const PJLKEYWORD kPjlFrontCoverTray[];
