// The marker walk over the first chunk of a direct JPEG: only far enough to
// find the frame header and its component count, which decides the colour
// space the image is drawn in.
#include "escapes/escapes.h"

namespace {

bool IsStartOfFrame(BYTE m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
         (m >= 0xCD && m <= 0xCF);
}

constexpr BYTE kSoi = 0xD8;
constexpr BYTE kEoi = 0xD9;
// Behind the two marker bytes: length 2, precision 1, height 2, width 2.
constexpr DWORD kFrameCountAt = 2 + 2 + 1 + 2 + 2;

}  // namespace

bool ParseJpegMarkers(const BYTE* bytes, DWORD length, DWORD* components) {
  *components = 0;
  bool leadingSoi = false;
  DWORD i = 0;
  while (i < length) {
    if (bytes[i] != 0xFF) {
      // Entropy-coded or stray bytes: on to the next 0xFF that is a marker.
      ++i;
      while (i < length && !(bytes[i] == 0xFF && (i + 1 >= length || bytes[i + 1] != 0x00))) ++i;
      continue;
    }
    if (i + 1 >= length) return false;
    BYTE marker = bytes[i + 1];
    if (marker == kSoi) {
      if (i == 0) {
        leadingSoi = true;
        i += 2;
        continue;
      }
      return !leadingSoi;
    }
    if (marker == 0xFF) {  // fill byte before a marker
      ++i;
      continue;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    if (marker == kEoi) return false;
    if (IsStartOfFrame(marker)) {
      if (DWORD(length) - i <= kFrameCountAt) return false;
      *components = bytes[i + kFrameCountAt];
      return true;
    }
    if (length - i < 4) return false;
    DWORD segment = WORD(bytes[i + 2] << 8 | bytes[i + 3]);
    if (segment < 2) return false;
    i += 2 + segment;
  }
  return false;
}
