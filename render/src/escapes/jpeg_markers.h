// The marker walk over a whole direct JPEG: whether the printer reads it
// through to its end, and when it does not, why. It needs nothing of the
// driver, so an application may run the same walk over a file before it
// sends it, and name the reason of a refusal.
#pragma once

#include "win/base.h"

// The frame of a JPEG the printer reads.
struct JPEGFRAME {
  BYTE components;  // 1 gray, 3 colour
  WORD width;
  WORD height;
};

// Why a JPEG is not one the printer reads.
enum class JpegFault : BYTE {
  kNone,
  kNotJpeg,      // no start marker
  kCutShort,     // the bytes end before the end marker
  kDamaged,      // a marker, segment or scan that no JPEG has
  kProgressive,  // a progressive frame
  kArithmetic,   // arithmetic coding
  kLossless,     // a lossless or hierarchical frame
  kCmyk,         // four components
  kComponents,   // neither one nor three components (nor four)
  kPrecision,    // samples of other than 8 bits
  kLateHeight,   // the height given after the image data
  kTwoImages,    // a second frame or image
  kAfterEnd,     // bytes after the end marker
};

// Walks the markers of a whole JPEG: kNone with its frame when it is one
// baseline or extended sequential Huffman-coded image of 8-bit samples in 1
// or 3 components, its tables defined, every component scanned, the scan
// data complete and the end marker its last bytes; else the first fault
// found, with its byte offset in `at` when given.
JpegFault FindDirectJpegFault(const BYTE* bytes, DWORD length, JPEGFRAME* frame, DWORD* at = nullptr);
// The same walk, true when the printer reads the JPEG.
bool CheckDirectJpeg(const BYTE* bytes, DWORD length, JPEGFRAME* frame);
