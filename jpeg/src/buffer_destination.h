// A libjpeg destination manager that writes into a caller's buffer of fixed
// capacity, staging the stream in 4096-byte pieces.
#pragma once

#include <cstdio>

#include "win/base.h"
// After win/base.h: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace pxljpeg {

inline constexpr DWORD kStagingBytes = 4096;

struct buffer_destination_mgr {
  jpeg_destination_mgr pub;
  JOCTET* output;    // where the next staged piece is copied to
  DWORD written;     // bytes copied to the output so far
  DWORD capacity;    // size of the caller's buffer
  JOCTET* staging;   // kStagingBytes, from the image pool
};

// Installs the destination manager on `cinfo` (allocated once from the
// permanent pool). A stream that would exceed `capacity` raises
// JERR_FILE_WRITE before any byte past the capacity is written.
void jpeg_buffer_dest(j_compress_ptr cinfo, JOCTET* output, DWORD capacity);

// The number of bytes written to the caller's buffer.
DWORD jpeg_buffer_dest_size(j_compress_ptr cinfo);

}  // namespace pxljpeg
