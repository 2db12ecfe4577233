// The escape code's pieces: the query and watermark escapes, the
// direct-drawing control, and the JPEG packets of direct drawing.
#pragma once

#include "escapes/jpeg_markers.h"
#include "render/escapes.h"
#include "render/pdev.h"

// The setting that allows direct drawing and direct mode.
inline constexpr ITEMID kItemDirectDrawing = 478;

// Reads of little-endian fields at any alignment.
inline WORD EscWord(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
inline DWORD EscDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// One answer per escape (the value DrvEscape returns). The PDEV is valid
// for all but QueryEscapeSupport.
LONG QueryEscapeSupport(PDEV* pdev, ULONG cjIn, const BYTE* in);
LONG DirectControl(PDEV* pdev, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out);
LONG DirectMode(PDEV* pdev, ULONG cjIn, const BYTE* in);
LONG DirectJpegImage(PDEV* pdev, ULONG cjIn, const BYTE* in);

// The packet in progress and its bytes are dropped: nothing reaches the
// stream.
void FreeDirectPacket(PDEV* pdev);

