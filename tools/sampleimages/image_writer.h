// Writes small PNG and JPEG files with libpng and libjpeg: the sample
// pictures of data/samples and the files the print host's tests read.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace imagewriter {

struct Rgb {
  uint8_t r, g, b;
};

// A PNG of the colour type and bit depth given, from rows of packed bytes
// as libpng takes them (most significant bits first for depths under 8,
// big-endian for 16). `palette` for PNG_COLOR_TYPE_PALETTE, `alpha` its
// transparency per entry; `interlaced` writes the seven passes of Adam7.
// False when the file cannot be written.
inline bool WritePng(const std::string& path, int width, int height, int colorType, int depth,
                     const std::vector<std::vector<uint8_t>>& rows, const std::vector<Rgb>& palette = {},
                     const std::vector<uint8_t>& alpha = {}, bool interlaced = false) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_color> colours;
  std::vector<png_bytep> pointers;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  for (const Rgb& c : palette) colours.push_back({c.r, c.g, c.b});
  if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
  if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
  png_write_info(png, info);
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

struct JpegExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// How a JPEG is coded beyond its quality: baseline by default, or
// progressive (a scan after scan), with a restart marker every
// `restartRows` rows of blocks (none when 0).
struct JpegCoding {
  bool progressive = false;
  int restartRows = 0;
};

// A JPEG of 1 (gray), 3 (RGB) or 4 (CMYK) components from interleaved rows.
inline bool WriteJpeg(const std::string& path, int width, int height, int components,
                      const std::vector<std::vector<uint8_t>>& rows, int quality, JpegCoding coding = {}) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  jpeg_compress_struct cinfo{};
  JpegExit errors{};
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegExit*>(c->err)->jump, 1); };
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (coding.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_in_rows = coding.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  for (const auto& r : rows) {
    JSAMPROW row = const_cast<JSAMPROW>(r.data());
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

}  // namespace imagewriter
