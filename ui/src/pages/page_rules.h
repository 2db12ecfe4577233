// Rules that several pages give single rows: a row shown only while the
// settings call for it, and the range text of a length or number label.
#pragma once

#include <string>

#include "controls/controls.h"

// For a hook: the row's control and its label are shown and enabled while
// `shown`, hidden and disabled otherwise. On refreshes and on page
// activation the row's own handler runs first (a hidden row is kept up to
// date: its value, range and list are there when it is shown again), then
// the state is set, so the handler cannot enable a hidden control; the hook
// answers 0, having run the handler itself. Other messages reach the
// handler only while the row is shown (a hidden edit commits nothing).
LRESULT FollowRowVisibility(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row,
                            bool shown);

// "[low<separator>high unit]" with both ends in fixed point of `decimals`
// places (tenths of a millimetre with 1, hundredths of an inch with 2): the
// sign, then the whole part and the fraction of the absolute value, so -505
// tenths read "-50.5". The unit's leading blanks (it is also written right
// after numbers) give way to the one blank of the range.
std::u16string FixedRangeText(LONG low, LONG high, WORD decimals, const std::u16string& separator,
                              const std::u16string& unit);

// A string of the resource library, at most `limit` characters.
std::u16string ResourceText(UINT id, int limit = 255);
