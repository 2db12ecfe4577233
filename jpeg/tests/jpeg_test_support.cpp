/*
 * Builds the synthetic test images, decodes streams with libjpeg's decompressor, lists header
 * markers, measures PSNR, and runs QZXZJC inside guard bytes. Decode owns the libjpeg state on its
 * stack and hands it to DecodeInto, where setjmp and every libjpeg call happen.
 */
#include "jpeg_test_support.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace jpegtest {

Bytes SmoothImage(unsigned width, unsigned height) {
  Bytes img(std::size_t{width} * height * 3);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // A one-pixel dimension takes fraction 0 instead of dividing by zero.
      const double fx = width > 1 ? double(x) / (width - 1) : 0.0;
      const double fy = height > 1 ? double(y) / (height - 1) : 0.0;
      BYTE* p = &img[(std::size_t{y} * width + x) * 3];
      // Red spans 40..220, green 60..210 and blue 28..228, so every value fits a byte without
      // clamping.
      p[0] = BYTE(40 + 180 * fx);
      p[1] = BYTE(60 + 150 * fy);
      p[2] = BYTE(128 + 100 * std::sin(3.0 * fx + 2.0 * fy));
    }
  }
  return img;
}

Bytes DetailedImage(unsigned width, unsigned height) {
  Bytes img(std::size_t{width} * height * 3);
  std::uint32_t seed = 12345;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // A linear congruential step from a fixed seed, so two calls with the same size give the
      // same image.
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 27) - 16;  // -16..15
      // Dark strokes one to three pixels wide on tinted paper.
      const bool ink = ((x / 3 + y / 5) % 4 == 0) || (x % 11 == 0) || (y % 7 == 0);
      BYTE* p = &img[(std::size_t{y} * width + x) * 3];
      if (ink) {
        p[0] = p[1] = p[2] = BYTE(std::clamp(35 + noise, 0, 255));
      } else {
        p[0] = BYTE(std::clamp(225 + noise, 0, 255));
        p[1] = BYTE(std::clamp(200 + noise + int(x % 32), 0, 255));
        p[2] = BYTE(std::clamp(170 + noise + int(y % 48), 0, 255));
      }
    }
  }
  return img;
}

namespace {

struct DecodeErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void DecodeErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->jump, 1);
}
void Silent(j_common_ptr, int) {}

// Only C frames lie between the mark and the jump, and `out` lives in the
// caller's frame.
void DecodeInto(jpeg_decompress_struct* cinfo, DecodeErrors* err, const BYTE* data,
                std::size_t size, Decoded* out) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = DecodeErrorExit;
  err->pub.emit_message = Silent;
  // Any libjpeg error jumps here with the value 1; the decompressor is destroyed to release its
  // memory, and ok is false.
  if (setjmp(err->jump) != 0) {
    jpeg_destroy_decompress(cinfo);
    out->ok = false;
    return;
  }
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  out->width = cinfo->image_width;
  out->height = cinfo->image_height;
  out->components = cinfo->num_components;
  out->progressive = cinfo->progressive_mode != 0;
  // 0 when the header defined no table 0.
  out->luma_dc_quant = cinfo->quant_tbl_ptrs[0] ? cinfo->quant_tbl_ptrs[0]->quantval[0] : 0;
  // RGB output makes each row width * 3 bytes, which is the stride used below.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  const std::size_t stride = std::size_t{cinfo->output_width} * 3;
  out->pixels.assign(stride * cinfo->output_height, 0);
  // Each call reads one row and advances output_scanline, so rows land in order at their own
  // offsets.
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = &out->pixels[stride * cinfo->output_scanline];
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  out->ok = true;
}

}  // namespace

Decoded Decode(const BYTE* data, std::size_t size) {
  jpeg_decompress_struct cinfo{};
  DecodeErrors err{};
  Decoded out;
  DecodeInto(&cinfo, &err, data, size, &out);
  return out;
}

std::vector<BYTE> HeaderMarkers(const BYTE* data, std::size_t size) {
  std::vector<BYTE> markers;
  // Scanning stops at start-of-scan, at the first byte that is not 0xFF, or when fewer than four
  // bytes remain for a marker and its length.
  std::size_t i = 2;  // after start-of-image
  while (i + 4 <= size && data[i] == 0xFF) {
    const BYTE code = data[i + 1];
    markers.push_back(code);
    if (code == 0xDA) break;
    // The length counts its own two bytes but not the marker, e.g. a segment of length 67 at i
    // puts the next marker at i + 69.
    i += 2 + ((std::size_t{data[i + 2]} << 8) | data[i + 3]);
  }
  return markers;
}

double Psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  // b must be at least as long as a.
  const double mse = sum / double(a.size());
  // Identical images give 99 dB instead of an infinite value; an error of 1 per byte gives 10 *
  // log10(65025), about 48.1 dB.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

GuardedResult CompressGuarded(const Bytes& image, DWORD height, DWORD width, DWORD quality,
                              DWORD capacity) {
  // QZXZJC writes from offset kGuardBytes; both guard zones start as kGuardFill and are checked
  // afterwards.
  Bytes buffer(kGuardBytes + capacity + kGuardBytes, kGuardFill);
  GuardedResult r;
  r.result = QZXZJC(buffer.data() + kGuardBytes, image.data(), height, width, quality, capacity);
  const auto fill = [](BYTE b) { return b == kGuardFill; };
  r.guards_intact = std::all_of(buffer.begin(), buffer.begin() + kGuardBytes, fill) &&
                    std::all_of(buffer.end() - kGuardBytes, buffer.end(), fill);
  r.stream.assign(buffer.begin() + kGuardBytes,
                  buffer.begin() + kGuardBytes + std::min<DWORD>(r.result, capacity));
  return r;
}

bool NoLeaks() {
#if defined(__SANITIZE_ADDRESS__)
  // The recoverable check reports leaks without ending the process, so a test can assert on it and
  // go on.
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

}  // namespace jpegtest
