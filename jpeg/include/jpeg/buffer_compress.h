// Compression of a block of RGB rows into a baseline JPEG stream held in the
// caller's buffer.
#pragma once

#include "win/base.h"

// Compresses `height` rows of `width` pixels (only the low 16 bits of each
// are used) from `input` (3 bytes per pixel, red, green, blue; rows follow
// each other directly, top row first) into `output`, which holds `capacity`
// bytes. `quality` is a code: 1 best (95), 2 good (80), 3 smaller (60).
// Answers the number of bytes written, or 0 when the stream cannot be made
// (empty or oversized image, unknown quality code, stream larger than the
// capacity); nothing is ever written past the capacity, and on 0 the output
// holds no usable stream.
extern "C" DWORD QZXZJC(BYTE* output, const BYTE* input, DWORD height, DWORD width,
                        DWORD quality, DWORD capacity);

// The ordinal under which the library exports QZXZJC, and its type for
// callers that look it up at run time.
inline constexpr unsigned kQzxzjcOrdinal = 1;
using PFN_QZXZJC = DWORD (*)(BYTE*, const BYTE*, DWORD, DWORD, DWORD, DWORD);
