// The escapes the driver answers through ExtEscape, and the private
// direct-drawing protocol an outside application uses to recognise the
// driver and send JPEG photographs straight into the page. Applications may
// include this header: everything here is a number or a byte layout of the
// protocol, and nothing changes between versions.
#pragma once

#include "win/base.h"

// Escape numbers.
inline constexpr ULONG ESC_QUERYESCSUPPORT = 8;
inline constexpr ULONG ESC_SETCOPYCOUNT = 17;
inline constexpr ULONG ESC_GETTECHNOLOGY = 20;
inline constexpr ULONG ESC_GET_DRVDEVMODE = 0x6001;
inline constexpr ULONG ESC_GET_PAGENUMBER = 0x6002;
inline constexpr ULONG ESC_STAMP_DRAWING = 0x6003;
inline constexpr ULONG ESC_DIRECT_CONTROL = 4209;
inline constexpr ULONG ESC_DIRECT_JPEGIMAGE = 4210;
inline constexpr ULONG ESC_DIRECT_MODE = 4211;
inline constexpr ULONG ESC_DIRECT_STATE = 4212;

// What GETTECHNOLOGY writes (with its NUL): at least 5 bytes of output.
inline constexpr char DRIVER_TECHNOLOGY[] = "ZRT2";

// Results of the direct-drawing escapes besides 1 (done) and packet ids.
inline constexpr LONG DIRECT_BADPOINTER = -1;  // missing input or output, or drawing failed
inline constexpr LONG DIRECT_UNKNOWN = -3;     // unknown sub-command, code or query id
inline constexpr LONG DIRECT_BADSIZE = -4;     // wrong size, or a chunk out of sequence
inline constexpr LONG DIRECT_BADSTATE = -6;    // not allowed now

// DIRECT_CONTROL: input of 8 bytes {u32 size = 8, u16 sub-command, u16 query id}.
inline constexpr DWORD DIRECT_CONTROL_INPUT = 8;
inline constexpr WORD DIRECT_ENABLE = 1;
inline constexpr WORD DIRECT_DISABLE = 2;
// Output of 18 bytes: u32 size (left as it is), u16 escape, u32 flags, u32, u32.
inline constexpr WORD DIRECT_QUERYCAPS = 3;
inline constexpr DWORD DIRECT_QUERYCAPS_OUTPUT = 18;
// Output of 4 bytes: DIRECT_DRIVER_ID.
inline constexpr WORD DIRECT_IDENTIFY = 25989;

// The identification code an application compares with the 4 bytes
// DIRECT_IDENTIFY writes, to know it is talking to this driver.
inline constexpr BYTE DIRECT_DRIVER_ID[4] = {'Z', 'X', 'L', 'J'};

// DIRECT_MODE codes (the input's first u16).
inline constexpr WORD DIRECT_MODE_ON = 4609;      // before the document starts
inline constexpr WORD DIRECT_MODE_OFF = 4610;     // before the document starts
inline constexpr WORD DIRECT_MODE_COLOR = 4611;   // sub-mode 1
inline constexpr WORD DIRECT_MODE_MONO = 4612;    // sub-mode 0
inline constexpr WORD DIRECT_MODE_AUTO = 4613;    // sub-mode 2

// DIRECT_JPEGIMAGE input. Offsets count from the start of the input; an
// offset of 0 means "none". Every structure and the chunk's bytes must lie
// wholly inside both the size in the first field and the buffer passed.
inline constexpr DWORD JPEGESC_SIZE = 0;          // u32 input size
inline constexpr DWORD JPEGESC_DESC = 8;          // u32 offset of the image description
inline constexpr DWORD JPEGESC_TOTAL = 12;        // u32 JPEG bytes of the whole packet
inline constexpr DWORD JPEGESC_CHUNK_OFFSET = 16; // u32 offset of this chunk in the JPEG bytes
inline constexpr DWORD JPEGESC_CHUNK_LENGTH = 20; // u32 bytes in this chunk
inline constexpr DWORD JPEGESC_PACKET = 24;       // u16 packet id, 0 for the first chunk
inline constexpr DWORD JPEGESC_ROTATION = 26;     // i16 0, 90, 180 or 270
inline constexpr DWORD JPEGESC_CLIP = 36;         // u32 offset of the clip rectangle
inline constexpr DWORD JPEGESC_HEADER = 40;

// Image description (32 bytes).
inline constexpr DWORD JPEGDESC_X = 4;            // i16
inline constexpr DWORD JPEGDESC_Y = 6;            // i16
inline constexpr DWORD JPEGDESC_DEST_WIDTH = 8;   // i16
inline constexpr DWORD JPEGDESC_DEST_HEIGHT = 10; // u16
inline constexpr DWORD JPEGDESC_RESERVED = 12;    // u16, u16: 0
inline constexpr DWORD JPEGDESC_SRC_WIDTH = 16;   // u16
inline constexpr DWORD JPEGDESC_SRC_HEIGHT = 18;  // u16
inline constexpr DWORD JPEGDESC_BYTES = 20;       // u32 offset of this chunk's JPEG bytes
inline constexpr DWORD JPEGDESC_FORMAT = 24;      // u32 offset of the JPEG description
inline constexpr DWORD JPEGDESC_ROP = 28;         // u32, ROP3 in the high 16 bits
inline constexpr DWORD JPEGDESC_SIZE = 32;

// JPEG description (20 bytes): u32 width at 4, height at 8, format at 16.
inline constexpr DWORD JPEGFMT_WIDTH = 4;
inline constexpr DWORD JPEGFMT_HEIGHT = 8;
inline constexpr DWORD JPEGFMT_FORMAT = 16;
inline constexpr DWORD JPEGFMT_SIZE = 20;
inline constexpr DWORD JPEGFMT_JPEG = 4;

// Clip rectangle: i16 left, top, right, bottom (device pixels).
inline constexpr DWORD JPEGCLIP_SIZE = 8;

// Limits: the bytes of one chunk, and of one whole packet (the driver holds
// a packet until its last chunk and then writes the image in one piece).
inline constexpr DWORD DIRECT_CHUNK_MAX = 65280;
inline constexpr DWORD DIRECT_PACKET_MAX = 16u << 20;
inline constexpr WORD DIRECT_PACKET_ID_MAX = 0x3FFF;
