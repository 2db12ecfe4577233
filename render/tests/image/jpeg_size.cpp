/*
 * Decodes a whole in-memory JPEG with libjpeg and returns its output width and height, reading
 * every scanline so the decompressor reaches the end of the image before it is finished and
 * destroyed.
 */
#include "jpeg_size.h"

#include <cstdio>

#include <jpeglib.h>

namespace rendertest {

std::pair<int, int> JpegSize(const std::vector<uint8_t>& data) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // One row of output_width times output_components bytes; each scanline overwrites it, since only
  // the size is kept.
  std::vector<uint8_t> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  const std::pair<int, int> size{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)};
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return size;
}

}  // namespace rendertest
