#include "jpeg/buffer_compress.h"

#include <algorithm>
#include <csetjmp>

#include "buffer_destination.h"
#include "kernel/ordinals.h"
#include "longjmp_error.h"

#if JPEG_LIB_VERSION != 62
#error "pxljpeg is written against the libjpeg API version 62"
#endif

namespace pxljpeg {
namespace {

// libjpeg quality for each quality code; 0 for a code that has none.
int QualityForCode(DWORD code) {
  switch (code) {
    case 1: return 95;
    case 2: return 80;
    case 3: return 60;
    default: return 0;
  }
}

// Rows handed to libjpeg in one call: two of its row groups at the default
// sampling. A call per row costs a few per cent of the whole compression.
constexpr JDIMENSION kRowsPerCall = 32;

// Everything that must stay valid when an error jumps back to the return
// point lives here, in the caller's frame, and is reached only through a
// pointer that is set before the mark and never changed: no local that the
// return path reads changes between the mark and the jump. Nothing
// is allocated beside libjpeg's own pools, so destroying the compression
// object releases everything on every path.
struct Compression {
  jpeg_compress_struct cinfo;
  longjmp_error_mgr err;
  // The rows being written, in the caller's input: libjpeg reads its input
  // rows and never writes them, so they are handed over where they are
  // rather than copied into a row buffer.
  JSAMPROW rows[kRowsPerCall];
};

DWORD Compress(Compression* job, BYTE* output, const BYTE* input, JDIMENSION height,
               JDIMENSION width, int quality, DWORD capacity) {
  j_compress_ptr const cinfo = &job->cinfo;
  cinfo->err = jpeg_longjmp_error(&job->err);
  if (setjmp(job->err.jump) != 0) {
    jpeg_destroy_compress(cinfo);
    return 0;
  }

  jpeg_create_compress(cinfo);
  jpeg_buffer_dest(cinfo, output, capacity);

  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);

  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  JSAMPROW const first = const_cast<JSAMPROW>(input);
  for (JDIMENSION r = 0; r < height;) {
    const JDIMENSION n = std::min(kRowsPerCall, height - r);
    for (JDIMENSION i = 0; i < n; ++i) job->rows[i] = first + (r + i) * stride;
    // A destination that cannot take more raises an error rather than
    // suspending, so every row given is taken.
    r += jpeg_write_scanlines(cinfo, job->rows, n);
  }

  jpeg_finish_compress(cinfo);
  const DWORD written = jpeg_buffer_dest_size(cinfo);
  jpeg_destroy_compress(cinfo);
  return written;
}

}  // namespace
}  // namespace pxljpeg

PXL_EXPORT DWORD QZXZJC(BYTE* output, const BYTE* input, DWORD height, DWORD width,
                        DWORD quality, DWORD capacity) {
  const int percent = pxljpeg::QualityForCode(quality);
  if (percent == 0 || output == nullptr || input == nullptr) return 0;
  // Value-initialised, so that an error raised before the object is fully
  // created still finds no memory manager to tear down.
  pxljpeg::Compression job{};
  return pxljpeg::Compress(&job, output, input, LOWORD(height), LOWORD(width), percent, capacity);
}

PXL_EXPORT const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
    {kQzxzjcOrdinal, "QZXZJC", reinterpret_cast<void*>(&QZXZJC)},
    {0, nullptr, nullptr},
};
