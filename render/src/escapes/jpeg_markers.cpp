// The marker walk over a whole direct JPEG before it goes to the printer.
// The printer decodes the embedded data itself and, when the data is not a
// JPEG it reads through to its end, loses its place in the stream and drops
// the rest of the job. So only one kind is passed: one baseline (or
// extended sequential, Huffman-coded) frame of 8-bit samples in one or
// three components, tables defined before the scans that use them, every
// component in a scan, the scan data complete, and the end marker as the
// last two bytes. Anything else stops the walk with its reason.
#include "escapes/jpeg_markers.h"

namespace {

constexpr BYTE kSoi = 0xD8;
constexpr BYTE kEoi = 0xD9;
constexpr BYTE kSof0 = 0xC0;      // baseline
constexpr BYTE kSof1 = 0xC1;      // extended sequential, Huffman
constexpr BYTE kDht = 0xC4;
constexpr BYTE kDac = 0xCC;       // arithmetic-coding conditioning
constexpr BYTE kSos = 0xDA;
constexpr BYTE kDqt = 0xDB;
constexpr BYTE kDnl = 0xDC;       // the height, after the first scan
constexpr BYTE kDri = 0xDD;
constexpr BYTE kCom = 0xFE;
constexpr int kMaxComponents = 3;

bool IsRestart(BYTE m) { return m >= 0xD0 && m <= 0xD7; }
bool IsApplication(BYTE m) { return m >= 0xE0 && m <= 0xEF; }
// The frame kinds other than the two the printer reads, by their coding.
bool IsFrame(BYTE m) { return m >= 0xC0 && m <= 0xCF && m != kDht && m != 0xC8 && m != kDac; }
bool IsProgressiveFrame(BYTE m) { return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE; }
bool IsArithmeticFrame(BYTE m) { return m == 0xC9 || m == 0xCB || m == 0xCD; }

struct Walk {
  const BYTE* bytes;
  DWORD length;
  bool frame = false;
  JPEGFRAME info{};
  BYTE ids[kMaxComponents] = {};
  BYTE quant[kMaxComponents] = {};
  bool scanned[kMaxComponents] = {};
  bool quantTables[4] = {};
  bool dcTables[4] = {};
  bool acTables[4] = {};
  bool scans = false;
  JpegFault fault = JpegFault::kNone;
  DWORD faultAt = 0;

  WORD Be16(DWORD at) const { return WORD(bytes[at] << 8 | bytes[at + 1]); }

  bool Fail(JpegFault why, DWORD at) {
    fault = why;
    faultAt = at;
    return false;
  }

  // A frame header: its segment is `s` bytes from `at` (length field first).
  bool Frame(DWORD at, DWORD s) {
    if (frame) return Fail(JpegFault::kTwoImages, at - 2);
    if (s < 8) return Fail(JpegFault::kDamaged, at);
    const BYTE precision = bytes[at + 2];
    const WORD height = Be16(at + 3), width = Be16(at + 5);
    const BYTE count = bytes[at + 7];
    if (precision != 8) return Fail(JpegFault::kPrecision, at + 2);
    if (count == 4) return Fail(JpegFault::kCmyk, at + 7);
    if (count != 1 && count != 3) return Fail(JpegFault::kComponents, at + 7);
    if (s != 8u + 3u * count || width == 0) return Fail(JpegFault::kDamaged, at);
    if (height == 0) return Fail(JpegFault::kLateHeight, at + 3);
    for (BYTE c = 0; c < count; ++c) {
      const BYTE id = bytes[at + 8 + 3 * c], sampling = bytes[at + 9 + 3 * c], table = bytes[at + 10 + 3 * c];
      const BYTE h = sampling >> 4, v = sampling & 0x0F;
      if (h < 1 || h > 4 || v < 1 || v > 4 || table > 3) return Fail(JpegFault::kDamaged, at + 8 + 3 * c);
      for (BYTE k = 0; k < c; ++k) {
        if (ids[k] == id) return Fail(JpegFault::kDamaged, at + 8 + 3 * c);
      }
      ids[c] = id;
      quant[c] = table;
    }
    frame = true;
    info = {count, width, height};
    return true;
  }

  bool Quantisation(DWORD at, DWORD s) {
    for (DWORD i = 2; i < s;) {
      const BYTE pq = bytes[at + i] >> 4, tq = bytes[at + i] & 0x0F;
      const DWORD size = pq == 0 ? 64 : 128;
      if (pq > 1 || tq > 3 || s - i - 1 < size) return Fail(JpegFault::kDamaged, at + i);
      quantTables[tq] = true;
      i += 1 + size;
    }
    return true;
  }

  bool Huffman(DWORD at, DWORD s) {
    for (DWORD i = 2; i < s;) {
      if (s - i < 17) return Fail(JpegFault::kDamaged, at + i);
      const BYTE tc = bytes[at + i] >> 4, th = bytes[at + i] & 0x0F;
      if (tc > 1 || th > 3) return Fail(JpegFault::kDamaged, at + i);
      DWORD symbols = 0;
      for (int k = 1; k <= 16; ++k) symbols += bytes[at + i + DWORD(k)];
      if (symbols == 0 || symbols > 256 || s - i - 17 < symbols) return Fail(JpegFault::kDamaged, at + i);
      (tc == 0 ? dcTables : acTables)[th] = true;
      i += 17 + symbols;
    }
    return true;
  }

  // A scan header; its tables must be there and its components the frame's.
  bool Scan(DWORD at, DWORD s) {
    if (!frame || s < 6) return Fail(JpegFault::kDamaged, at - 2);
    const BYTE count = bytes[at + 2];
    if (count < 1 || count > info.components || s != 6u + 2u * count) return Fail(JpegFault::kDamaged, at + 2);
    for (BYTE c = 0; c < count; ++c) {
      const BYTE id = bytes[at + 3 + 2 * c], tables = bytes[at + 4 + 2 * c];
      int k = 0;
      while (k < info.components && ids[k] != id) ++k;
      if (k == info.components || scanned[k]) return Fail(JpegFault::kDamaged, at + 3 + 2 * c);
      const BYTE dc = tables >> 4, ac = tables & 0x0F;
      if (dc > 3 || ac > 3 || !dcTables[dc] || !acTables[ac] || !quantTables[quant[k]]) {
        return Fail(JpegFault::kDamaged, at + 4 + 2 * c);
      }
      scanned[k] = true;
    }
    const DWORD tail = at + 3 + 2 * count;
    // Sequential: the whole spectrum at once, no approximation.
    if (bytes[tail] != 0 || bytes[tail + 1] != 63 || bytes[tail + 2] != 0) return Fail(JpegFault::kDamaged, tail);
    return true;
  }

  // The entropy-coded data from `at` to the next marker (stuffed bytes and
  // restart markers are part of it); it fails when the data ends first or
  // a byte follows 0xFF that no marker has.
  bool ScanData(DWORD* at) {
    DWORD i = *at;
    bool any = false;
    while (i < length) {
      if (bytes[i] != 0xFF) {
        ++i;
        any = true;
        continue;
      }
      DWORD m = i + 1;
      while (m < length && bytes[m] == 0xFF) ++m;  // fill bytes
      if (m >= length) return Fail(JpegFault::kCutShort, length);
      if (bytes[m] == 0x00 || IsRestart(bytes[m])) {
        i = m + 1;
        any = true;
        continue;
      }
      const BYTE next = bytes[m];
      if (next != kEoi && next != kSos && next != kDht && next != kDqt && next != kDri &&
          !IsApplication(next) && next != kCom && next != kDnl) {
        return Fail(JpegFault::kDamaged, m - 1);
      }
      if (!any) return Fail(JpegFault::kDamaged, *at);
      *at = m - 1;
      return true;
    }
    return Fail(JpegFault::kCutShort, length);
  }

  // The end marker at `i`: the image must be complete and end the bytes.
  bool End(DWORD i) {
    if (!scans) return Fail(JpegFault::kDamaged, i);
    for (int k = 0; k < info.components; ++k) {
      if (!scanned[k]) return Fail(JpegFault::kDamaged, i);
    }
    const DWORD after = i + 2;
    if (after == length) return true;
    // A second image, or anything else after the end.
    if (length - after >= 2 && bytes[after] == 0xFF && bytes[after + 1] == kSoi) {
      return Fail(JpegFault::kTwoImages, after);
    }
    return Fail(JpegFault::kAfterEnd, after);
  }

  bool Run() {
    if (length < 2 || bytes[0] != 0xFF || bytes[1] != kSoi) return Fail(JpegFault::kNotJpeg, 0);
    DWORD i = 2;
    while (i < length) {
      if (bytes[i] != 0xFF) return Fail(JpegFault::kDamaged, i);  // stray bytes between segments
      while (i + 1 < length && bytes[i + 1] == 0xFF) ++i;
      if (i + 1 >= length) return Fail(JpegFault::kCutShort, length);
      const BYTE marker = bytes[i + 1];
      if (marker == kEoi) return End(i);
      if (length - i < 4) return Fail(JpegFault::kCutShort, length);
      const DWORD at = i + 2;
      const DWORD s = Be16(at);
      if (s < 2) return Fail(JpegFault::kDamaged, at);
      if (s > length - at) return Fail(JpegFault::kCutShort, length);
      bool ok = true;
      if (marker == kSof0 || marker == kSof1) {
        ok = Frame(at, s);
      } else if (marker == kDqt) {
        ok = Quantisation(at, s);
      } else if (marker == kDht) {
        ok = Huffman(at, s);
      } else if (marker == kDri) {
        ok = s == 4 || Fail(JpegFault::kDamaged, at);
      } else if (marker == kSos) {
        DWORD data = at + s;
        ok = Scan(at, s) && ScanData(&data);
        scans = scans || ok;
        if (ok) {
          i = data;
          continue;
        }
      } else if (IsProgressiveFrame(marker)) {
        ok = Fail(JpegFault::kProgressive, i);
      } else if (IsArithmeticFrame(marker) || marker == kDac) {
        ok = Fail(JpegFault::kArithmetic, i);
      } else if (IsFrame(marker) || marker == 0xDE || marker == 0xDF) {
        // Lossless frames, and the frames and markers of a hierarchical
        // image.
        ok = Fail(JpegFault::kLossless, i);
      } else if (marker == kDnl) {
        ok = Fail(JpegFault::kLateHeight, i);
      } else if (!IsApplication(marker) && marker != kCom) {
        // A start marker inside the image, a restart outside a scan, or a
        // marker no JPEG has.
        ok = Fail(JpegFault::kDamaged, i);
      }
      if (!ok) return false;
      i = at + s;
    }
    return Fail(JpegFault::kCutShort, length);
  }
};

}  // namespace

JpegFault FindDirectJpegFault(const BYTE* bytes, DWORD length, JPEGFRAME* frame, DWORD* at) {
  *frame = JPEGFRAME{};
  if (at) *at = 0;
  if (bytes == nullptr) return JpegFault::kNotJpeg;
  Walk walk{bytes, length};
  if (!walk.Run()) {
    if (at) *at = walk.faultAt;
    return walk.fault;
  }
  *frame = walk.info;
  return JpegFault::kNone;
}

bool CheckDirectJpeg(const BYTE* bytes, DWORD length, JPEGFRAME* frame) {
  return FindDirectJpegFault(bytes, length, frame) == JpegFault::kNone;
}
