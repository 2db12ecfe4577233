// Test support: synthetic images, libjpeg's own decoder, image distance, and
// calls of the compressor inside guard bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "jpeg/buffer_compress.h"

namespace jpegtest {

using Bytes = std::vector<BYTE>;

// Gentle gradients, as in a photograph's sky: compresses well.
Bytes SmoothImage(unsigned width, unsigned height);
// Fine noise, thin lines and hard edges, as in scanned text: compresses badly.
Bytes DetailedImage(unsigned width, unsigned height);

struct Decoded {
  bool ok = false;
  unsigned width = 0;
  unsigned height = 0;
  int components = 0;
  bool progressive = true;
  unsigned luma_dc_quant = 0;  // first entry of quantisation table 0
  Bytes pixels;                // RGB rows
};
// Decodes a complete stream with libjpeg's decompressor; ok is false when
// libjpeg rejects the stream.
Decoded Decode(const BYTE* data, std::size_t size);

// The marker codes (the byte after 0xFF) of a stream's header segments, from
// the first after start-of-image up to and including start-of-scan.
std::vector<BYTE> HeaderMarkers(const BYTE* data, std::size_t size);

// Peak signal-to-noise ratio in dB of two equally long RGB images.
double Psnr(const Bytes& a, const Bytes& b);

inline constexpr std::size_t kGuardBytes = 64;
inline constexpr BYTE kGuardFill = 0xA5;

// Runs QZXZJC into a buffer of `capacity` bytes placed between guard bytes;
// `guards_intact` tells whether any byte outside the capacity changed.
struct GuardedResult {
  DWORD result = 0;
  bool guards_intact = false;
  Bytes stream;  // the first `result` bytes of the buffer
};
GuardedResult CompressGuarded(const Bytes& image, DWORD height, DWORD width, DWORD quality,
                              DWORD capacity);

// True when LeakSanitizer finds no unreleased memory right now (always true
// in a build without it).
bool NoLeaks();

}  // namespace jpegtest
