// Escapes on a printer device context. Windows names and signatures.
#pragma once

#include "win/base.h"

// The driver's answer to the escape (DrvEscape's result); 0 for an unknown
// DC, negative sizes, or a driver without DrvEscape.
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
// The old form without an output size: the driver is told the output holds
// nothing, except for SETCOPYCOUNT, whose output is one int.
int Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);

inline constexpr int ESCAPE_SETCOPYCOUNT = 17;
