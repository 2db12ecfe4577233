// The escape code's pieces: the query and watermark escapes, the
// direct-drawing control, and the JPEG packets of direct drawing.
#pragma once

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

// The frame of a JPEG the printer reads.
struct JPEGFRAME {
  BYTE components;  // 1 gray, 3 colour
  WORD width;
  WORD height;
};
// Walks the markers of a whole JPEG: true with its frame when it is one
// baseline or extended sequential Huffman-coded image of 8-bit samples in 1
// or 3 components, its tables defined, every component scanned, the scan
// data complete and the end marker its last bytes; false for anything else
// (CMYK, progressive, truncated, damaged, two images, bytes after the end).
bool CheckDirectJpeg(const BYTE* bytes, DWORD length, JPEGFRAME* frame);
