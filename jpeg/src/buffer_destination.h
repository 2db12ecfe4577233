// A libjpeg destination manager that writes into a caller's buffer of fixed
// capacity: libjpeg writes the stream straight into it.
#pragma once

#include <cstdio>

#include "win/base.h"
// After win/base.h: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace pxljpeg {

struct buffer_destination_mgr {
  jpeg_destination_mgr pub;
  JOCTET* output;    // the caller's buffer
  DWORD written;     // the stream's length, once it is finished
  DWORD capacity;    // size of the caller's buffer
  bool full;         // the buffer is full: what follows goes to `sink`
  JOCTET sink;       // a byte past the capacity, never the caller's
};

// Installs the destination manager on `cinfo` (allocated once from the
// permanent pool). A stream that would exceed `capacity` raises
// JERR_FILE_WRITE when a byte follows a full buffer; none is written past
// the capacity.
void jpeg_buffer_dest(j_compress_ptr cinfo, JOCTET* output, DWORD capacity);

// The number of bytes of the finished stream in the caller's buffer.
DWORD jpeg_buffer_dest_size(j_compress_ptr cinfo);

}  // namespace pxljpeg
