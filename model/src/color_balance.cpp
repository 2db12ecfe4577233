// The colour-balance matrix and the pixel operations that apply it, and the
// header check of ICC colour profiles.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/code_page.h"
#include "model/conversions.h"

namespace {

// Only BuildColorMatrix uses these weights; RgbToGray uses its own integer weights of 85, 86 and
// 85 out of 256.
constexpr double kWeight[3] = {0.3, 0.59, 0.11};  // luminance of red, green, blue

LONG Clamp100(LONG v) { return v < -100 ? -100 : (v > 100 ? 100 : v); }
LONG Fixed(double v) { return static_cast<LONG>(v * 65536.0); }  // truncates toward zero
BYTE Clamp255(long long v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

DWORD BigEndian32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return SwapBytes32(v);
}
// Packs the first character into the top byte, so the value equals what BigEndian32 reads from
// those four bytes in a file.
constexpr DWORD Tag(const char (&s)[5]) {
  return (DWORD(BYTE(s[0])) << 24) | (DWORD(BYTE(s[1])) << 16) | (DWORD(BYTE(s[2])) << 8) | BYTE(s[3]);
}

}  // namespace

DWORD SwapBytes32(DWORD v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Returns 0 for an RGB monitor or input profile with an XYZ or Lab connection space. Otherwise it
// returns -1 for no path, -2 when the path cannot be converted or opened, -3 under 132 bytes, -5
// without the acsp signature, -6 for another colour space or class, and -7 for another connection
// space.
LONG CheckIccProfile(LPCWSTR path) {
  if (path == nullptr || *path == 0) return -1;
  // fopen takes narrow names, so the path goes through UTF-8; this first call only sizes the
  // buffer, terminator included.
  int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return -2;
  std::string name(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path, -1, name.data(), n, nullptr, nullptr);
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return -2;
  BYTE header[132];
  std::size_t got = std::fread(header, 1, sizeof header, f);
  LONG result = 0;
  if (got < sizeof header) {
    result = -3;
  } else if (BigEndian32(header + 36) != Tag("acsp")) {
    result = -5;
  } else if (BigEndian32(header + 16) != Tag("RGB ") ||
             (BigEndian32(header + 12) != Tag("mntr") && BigEndian32(header + 12) != Tag("scnr"))) {
    result = -6;
  } else if (BigEndian32(header + 20) != Tag("XYZ ") && BigEndian32(header + 20) != Tag("Lab ")) {
    result = -7;
  }
  // A failing close turns only an otherwise passing check into -4.
  if (std::fclose(f) != 0 && result == 0) result = -4;
  return result;
}

LONG BuildColorMatrix(COLORMATRIX* matrix, LONG brightness, LONG saturation, LONG gain,
                      LONG redShift, LONG greenShift, LONG blueShift) {
  if (matrix == nullptr) return -1;
  brightness = Clamp100(brightness);
  saturation = Clamp100(saturation);
  gain = Clamp100(gain);
  // All three at zero give o = u = 1 and an identity matrix (65536 on the diagonal, 0 elsewhere);
  // saturation -100 gives u = 0.5, +100 gives u = 2, and gain 100 gives o = 1.3.
  const double o = 1.0 + gain * 0.003;
  const double u = saturation < 0 ? 1.0 + saturation * 0.005 : 1.0 + saturation * 0.01;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double diagonal = row == col ? 1.0 : 0.0;
      // Every row shares the gain-scaled luminance part and adds the saturation-scaled difference
      // from it, so u = 0 would print grey.
      matrix->coef[row * 3 + col] = Fixed(o * kWeight[col] + u * (diagonal - kWeight[col]));
    }
  }
  // Offsets are in 8-bit units: gain 100 subtracts 76.5 from each channel, brightness 100 adds 50,
  // and each shift, not clamped, adds half its value.
  const double t = (1.0 - o) * 255.0 + brightness * 0.5;
  const LONG shifts[3] = {redShift, greenShift, blueShift};
  for (int c = 0; c < 3; ++c) matrix->offset[c] = Fixed(t + shifts[c] * 0.5);
  return 0;
}

void ApplyColorMatrix(const COLORMATRIX* matrix, const BYTE* src, BYTE* dst, LONG count) {
  if (src == nullptr || dst == nullptr || count <= 0) return;
  if (matrix == nullptr) {
    // With no matrix the pixels are copied unchanged; memmove allows dst to overlap src.
    std::memmove(dst, src, static_cast<std::size_t>(count) * 3);
    return;
  }
  for (LONG i = 0; i < count; ++i, src += 3, dst += 3) {
    // Channels in matrix order (red, green, blue), scaled to 16 bits.
    const long long in[3] = {src[2] * 257LL, src[1] * 257LL, src[0] * 257LL};
    BYTE out[3];
    for (int row = 0; row < 3; ++row) {
      long long sum = 0;
      // For an identity row, 16384 times 65535 (byte 255) shifted right by 22 gives 255, and byte
      // 128 gives 128; the offset's whole part is added after.
      for (int col = 0; col < 3; ++col) sum += static_cast<long long>(matrix->coef[row * 3 + col] >> 2) * in[col];
      out[row] = Clamp255((sum >> 22) + (matrix->offset[row] >> 16));
    }
    // Pixels are stored blue, green, red, so the results go back in that order.
    dst[0] = out[2];
    dst[1] = out[1];
    dst[2] = out[0];
  }
}

void RgbToGray(const BYTE* src, BYTE* dst, LONG width, LONG rows) {
  if (src == nullptr || dst == nullptr || width <= 0 || rows <= 0) return;
  const long long pixels = static_cast<long long>(width) * rows;
  for (long long i = 0; i < pixels; ++i, src += 3) {
    const BYTE b = src[0], g = src[1], r = src[2];
    // Grey pixels pass unchanged; others are weighted 85, 86, 85 out of 256, so pure red 255
    // becomes 84.
    dst[i] = (b == g && g == r) ? b : static_cast<BYTE>(((r + b) * 85 + g * 86) >> 8);
  }
}
