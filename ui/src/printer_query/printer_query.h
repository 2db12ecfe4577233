// Options from the printer: buttons 12150 (read the installed options and
// the address from the printer) and 12155 (open the printer's web page) ask
// the auto-configuration program optprobe, which finds the printer behind
// the sheet's port.
#pragma once

#include <string_view>

#include "controls/controls.h"

// A click on button 12150 or 12155: writes the request, starts optprobe,
// waits in the box optprobe closes and applies the answer. 1 when an answer
// was read and applied; any other message goes to the push button's kind.
LRESULT QueryPrinterButton(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);

// The handler of the two rows: the query, then the page shown anew (after
// 12150 the installed-options list shows the options as they are now).
LRESULT PrinterQueryButtonProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);

// Whether an answer's address may be stored and opened: a host name, a
// dotted IPv4 address or an IPv6 address (bare or in brackets).
bool IsPrinterHost(std::string_view text);
