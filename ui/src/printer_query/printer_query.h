// Options from the printer: buttons 12150 (read the installed options and
// the address from the printer) and 12155 (open the printer's web page) ask
// the auto-configuration program optprobe, which finds the printer behind
// the sheet's port.
#pragma once

#include <string>
#include <string_view>

#include "controls/controls.h"

// A click on button 12150 or 12155: writes the request, starts optprobe,
// waits in the box optprobe closes and applies the answer. 1 when an answer
// was read and applied; any other message goes to the push button's kind.
LRESULT QueryPrinterButton(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);

// The handler of the two rows: the query, then the page shown anew (after
// 12150 the installed-options list shows the options as they are now).
LRESULT PrinterQueryButtonProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);

// The host an answer's address names, as it is stored and opened: a host
// name, an IPv6 address (bare or in brackets; *host without them), or an
// IPv4 address of four numbers of up to three digits, in its decimal form
// ("127.077.001.002" is 127.77.1.2). False for anything else, among it a
// name a browser would read as a number ("0x7f.0.0.1", "127.1").
bool PrinterHost(std::string_view text, std::string* host);
