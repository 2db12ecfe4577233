// The page layout dialog (dialog 18, template 408): the layout of the pages
// on the sheet (radios 5001-5005) and the settings of the chosen layout:
// columns and rows (group 1), repeat (2), poster (3), booklet (4). Only the
// chosen layout's group is shown; the others are hidden and disabled.

#include "pages/page_rules.h"
#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

// Item 341 holds the chosen layout. The radios 5001-5005 write it, and each group hook compares it
// with its own group number. A group's rows show only while the item reads exactly that group's
// number (1 to 4). Any other value leaves all four groups hidden.
constexpr ITEMID kLayout = 341;
constexpr LONG kColumnsAndRows = 1, kRepeat = 2, kPoster = 3, kBooklet = 4;

// The hook of a row of the group for layout `group`.
LRESULT LayoutGroupHook(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row, DWORD group) {
  // Without a call, the row counts as hidden. Example: if item 341 reads 3, the hook tagged with
  // group 3 shows its poster rows, and the hooks for groups 1, 2 and 4 hide and disable theirs.
  const bool shown = call != nullptr && ReadNumber(kLayout, call->pdm, call->ppd) == static_cast<LONG>(group);
  return FollowRowVisibility(call, message, wParam, lParam, row, shown);
}

// There is one hook per group, each refreshed on HOOK_REFRESH and HOOK_NOTIFY. All four use the
// same function and differ only in the group number in their last field, which LayoutGroupHook
// receives as `group`.
const CONTROLHOOK kGroupHooks[] = {
    {HOOK_REFRESH | HOOK_NOTIFY, 0, LayoutGroupHook, kColumnsAndRows},
    {HOOK_REFRESH | HOOK_NOTIFY, 0, LayoutGroupHook, kRepeat},
    {HOOK_REFRESH | HOOK_NOTIFY, 0, LayoutGroupHook, kPoster},
    {HOOK_REFRESH | HOOK_NOTIFY, 0, LayoutGroupHook, kBooklet},
};
// Each record points at exactly one hook entry. A row tagged kGroupN therefore follows group N
// alone, and moving a row to another group means changing only its record.
const HOOKRECORD kGroup1{0, &kGroupHooks[0]};
const HOOKRECORD kGroup2{0, &kGroupHooks[1]};
const HOOKRECORD kGroup3{0, &kGroupHooks[2]};
const HOOKRECORD kGroup4{0, &kGroupHooks[3]};

// All five layout rows name this one list, so the radios act as one set over item 341.
const int kLayoutButtons[] = {5001, 5002, 5003, 5004, 5005};
const RADIOPARAMS kLayoutRadios{5, kLayoutButtons};
// The binding radios form a second set, separate from the layout radios, over item 418.
const int kBindingButtons[] = {5012, 5013};
const RADIOPARAMS kBindingRadios{2, kBindingButtons};

// Counts with an up-down; the gutter in millimetres with one decimal, its
// up-down in whole millimetres.
const EDITPARAMS kCountEdit{EDIT_NUMBER | EDIT_WITH_SPIN, 0, 2};
const EDITPARAMS kGutterEdit{EDIT_NUMBER | EDIT_DECIMAL | EDIT_WITH_SPIN, 1, 5};
const SPINPARAMS kGutterSpin{SPIN_TENTHS};

// Bindings made with B are checked against the rules. The image extension elsewhere uses Shown,
// which skips that check.
const BINDINGDEF kLayoutChoice[] = {B(kLayout)};
const BINDINGDEF kColumns[] = {B(342)};
const BINDINGDEF kRows[] = {B(343)};
const BINDINGDEF kPageOrder[] = {B(344)};
const BINDINGDEF kSheetOrientation[] = {B(345)};
const BINDINGDEF kRepeatCount[] = {B(352)};
const BINDINGDEF kPosterSize[] = {B(416)};
const BINDINGDEF kCropMarks[] = {B(417)};
const BINDINGDEF kBookletBinding[] = {B(418)};
const BINDINGDEF kSections[] = {B(419)};
const BINDINGDEF kSectionSize[] = {B(420)};
const BINDINGDEF kGutter[] = {B(421)};
const BINDINGDEF kGutterBoth[] = {B(422)};
const BINDINGDEF kGutterWidth[] = {B(423)};
// The row with id -1 and CTL_NONE has no control. Its nine bindings bring these paper items into
// the dialog without showing any of them.
const BINDINGDEF kPaperChecks[] = {B(334), B(263), B(7), B(16), B(267), B(260), B(275), B(335), B(273)};

// The rows are in dispatch order. Within each group, the tagged rows, labels and pictures
// included, are shown and hidden together when the layout radio changes.
const CONTROLENTRY kLayoutDialog[] = {
    {5001, BIND(kLayoutChoice), CTL_RADIO, nullptr, &kLayoutRadios, -1, -1, nullptr},
    {5002, BIND(kLayoutChoice), CTL_RADIO, nullptr, &kLayoutRadios, -1, -1, nullptr},
    {5003, BIND(kLayoutChoice), CTL_RADIO, nullptr, &kLayoutRadios, -1, -1, nullptr},
    {5004, BIND(kLayoutChoice), CTL_RADIO, nullptr, &kLayoutRadios, -1, -1, nullptr},
    {5005, BIND(kLayoutChoice), CTL_RADIO, nullptr, &kLayoutRadios, -1, -1, nullptr},
    // Columns and rows.
    {1362, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup1},
    {1359, BIND(kColumns), CTL_EDIT, nullptr, &kCountEdit, 1371, 451, &kGroup1},
    {1360, BIND(kRows), CTL_EDIT, nullptr, &kCountEdit, 1372, 452, &kGroup1},
    {1378, BIND(kColumns), CTL_SPIN, nullptr, nullptr, -1, -1, &kGroup1},
    {1379, BIND(kRows), CTL_SPIN, nullptr, nullptr, -1, -1, &kGroup1},
    {1480, BIND(kSheetOrientation), CTL_COMBO, nullptr, &kDefaultListParams, 1481, 453, &kGroup1},
    {1361, BIND(kPageOrder), CTL_COMBO, nullptr, &kDefaultListParams, 1373, 454, &kGroup1},
    // Repeat.
    {1369, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup2},
    {1363, BIND(kRepeatCount), CTL_COMBO, nullptr, &kDefaultListParams, 1370, 455, &kGroup2},
    // Poster.
    {5007, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup3},
    {5009, BIND(kPosterSize), CTL_COMBO, nullptr, &kDefaultListParams, 5008, 465, &kGroup3},
    {5010, BIND(kCropMarks), CTL_CHECK, nullptr, nullptr, -1, -1, &kGroup3},
    // Booklet.
    {5011, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup4},
    {5023, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup4},
    {5024, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup4},
    {5012, BIND(kBookletBinding), CTL_RADIO, nullptr, &kBindingRadios, -1, -1, &kGroup4},
    {5013, BIND(kBookletBinding), CTL_RADIO, nullptr, &kBindingRadios, -1, -1, &kGroup4},
    {5014, BIND(kSections), CTL_CHECK, nullptr, nullptr, -1, -1, &kGroup4},
    {5016, BIND(kSectionSize), CTL_EDIT, nullptr, &kCountEdit, 5015, 466, &kGroup4},
    {5017, BIND(kSectionSize), CTL_SPIN, nullptr, nullptr, -1, -1, &kGroup4},
    {5027, BIND(kSectionSize), CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup4},
    {5018, BIND(kGutter), CTL_CHECK, nullptr, nullptr, -1, -1, &kGroup4},
    {5019, BIND(kGutterBoth), CTL_CHECK, nullptr, nullptr, -1, -1, &kGroup4},
    {5021, BIND(kGutterWidth), CTL_EDIT, nullptr, &kGutterEdit, 5020, 467, &kGroup4},
    {5022, BIND(kGutterWidth), CTL_SPIN, nullptr, &kGutterSpin, -1, -1, &kGroup4},
    {5028, BIND(kGutterWidth), CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup4},
    {5029, BIND(kGutterWidth), CTL_LABEL, nullptr, nullptr, -1, -1, &kGroup4},
    {1354, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
    {-1, BIND(kPaperChecks), CTL_NONE, nullptr, nullptr, -1, -1, nullptr},
    {5025, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kGroup4},
    {5026, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kGroup4},
};

// These are pairs of control id and help id, ended by a single 0. Controls 5001-5003 share one
// help id, while 5004 and 5005 share the poster and booklet ids.
const DWORD kLayoutHelp[] = {
    1354, 1604,  5000, 1601,  5001, 1601,  5002, 1601,  5003, 1601,  5004, 21802, 5005, 21804, 1362, 1602,
    1371, 1602,  1359, 1602,  1378, 1602,  1372, 1602,  1360, 1602,  1379, 1602,  1481, 1602,  1480, 1602,
    1373, 1602,  1361, 1602,  1369, 1603,  1370, 1603,  1363, 1603,  5007, 21802, 5008, 21802, 5009, 21802,
    5010, 21802, 5011, 21804, 5012, 21804, 5013, 21804, 5014, 21804, 5015, 21804, 5016, 21804, 5017, 21804,
    5018, 21804, 5019, 21804, 5020, 21804, 5021, 21804, 5022, 21804, 5025, 21804, 5026, 21804, 5027, 21804,
    5028, 21804, 5029, 21804, 1339, 21400, 1613, 21400, 1614, 21400, 1336, 21400, 1337, 21400, 1338, 21400,
    1333, 1606,  1092, 9001,  1091, 9002,  1090, 9003,  1341, 9004,  0};

}  // namespace

// Rows() counts the table at compile time, so adding or removing a row never leaves the
// descriptor's count out of step.
const DIALOGDESC kLayoutDlgDesc{kLayoutDialog, Rows(kLayoutDialog), 11800, kLayoutHelp};
