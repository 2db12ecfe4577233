// The marker walk over a whole direct JPEG before it goes to the printer.
// The printer decodes the embedded data itself and, when the data is not a
// JPEG it reads through to its end, loses its place in the stream and drops
// the rest of the job. So only one kind is passed: one baseline (or
// extended sequential, Huffman-coded) frame of 8-bit samples in one or
// three components, tables defined before the scans that use them, every
// component in a scan, the scan data complete, and the end marker as the
// last two bytes.
#include "escapes/escapes.h"

namespace {

constexpr BYTE kSoi = 0xD8;
constexpr BYTE kEoi = 0xD9;
constexpr BYTE kSof0 = 0xC0;      // baseline
constexpr BYTE kSof1 = 0xC1;      // extended sequential, Huffman
constexpr BYTE kDht = 0xC4;
constexpr BYTE kSos = 0xDA;
constexpr BYTE kDqt = 0xDB;
constexpr BYTE kDri = 0xDD;
constexpr BYTE kCom = 0xFE;
constexpr int kMaxComponents = 3;

bool IsRestart(BYTE m) { return m >= 0xD0 && m <= 0xD7; }
bool IsApplication(BYTE m) { return m >= 0xE0 && m <= 0xEF; }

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

  WORD Be16(DWORD at) const { return WORD(bytes[at] << 8 | bytes[at + 1]); }

  // A frame header: its segment is `s` bytes from `at` (length field first).
  bool Frame(DWORD at, DWORD s) {
    if (frame || s < 8) return false;
    const BYTE precision = bytes[at + 2];
    const WORD height = Be16(at + 3), width = Be16(at + 5);
    const BYTE count = bytes[at + 7];
    if (precision != 8 || height == 0 || width == 0 || (count != 1 && count != 3) || s != 8u + 3u * count) {
      return false;
    }
    for (BYTE c = 0; c < count; ++c) {
      const BYTE id = bytes[at + 8 + 3 * c], sampling = bytes[at + 9 + 3 * c], table = bytes[at + 10 + 3 * c];
      const BYTE h = sampling >> 4, v = sampling & 0x0F;
      if (h < 1 || h > 4 || v < 1 || v > 4 || table > 3) return false;
      for (BYTE k = 0; k < c; ++k) {
        if (ids[k] == id) return false;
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
      if (pq > 1 || tq > 3 || s - i - 1 < size) return false;
      quantTables[tq] = true;
      i += 1 + size;
    }
    return true;
  }

  bool Huffman(DWORD at, DWORD s) {
    for (DWORD i = 2; i < s;) {
      if (s - i < 17) return false;
      const BYTE tc = bytes[at + i] >> 4, th = bytes[at + i] & 0x0F;
      if (tc > 1 || th > 3) return false;
      DWORD symbols = 0;
      for (int k = 1; k <= 16; ++k) symbols += bytes[at + i + DWORD(k)];
      if (symbols == 0 || symbols > 256 || s - i - 17 < symbols) return false;
      (tc == 0 ? dcTables : acTables)[th] = true;
      i += 17 + symbols;
    }
    return true;
  }

  // A scan header; its tables must be there and its components the frame's.
  bool Scan(DWORD at, DWORD s) {
    if (!frame || s < 6) return false;
    const BYTE count = bytes[at + 2];
    if (count < 1 || count > info.components || s != 6u + 2u * count) return false;
    for (BYTE c = 0; c < count; ++c) {
      const BYTE id = bytes[at + 3 + 2 * c], tables = bytes[at + 4 + 2 * c];
      int k = 0;
      while (k < info.components && ids[k] != id) ++k;
      if (k == info.components || scanned[k]) return false;
      const BYTE dc = tables >> 4, ac = tables & 0x0F;
      if (dc > 3 || ac > 3 || !dcTables[dc] || !acTables[ac] || !quantTables[quant[k]]) return false;
      scanned[k] = true;
    }
    const DWORD tail = at + 3 + 2 * count;
    // Sequential: the whole spectrum at once, no approximation.
    return bytes[tail] == 0 && bytes[tail + 1] == 63 && bytes[tail + 2] == 0;
  }

  // The entropy-coded data from `at` to the next marker (stuffed bytes and
  // restart markers are part of it); false when the data ends first or a
  // byte follows 0xFF that no marker has.
  bool ScanData(DWORD* at) const {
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
      if (m >= length) return false;
      if (bytes[m] == 0x00 || IsRestart(bytes[m])) {
        i = m + 1;
        any = true;
        continue;
      }
      const BYTE next = bytes[m];
      if (next != kEoi && next != kSos && next != kDht && next != kDqt && next != kDri &&
          !IsApplication(next) && next != kCom) {
        return false;
      }
      *at = m - 1;
      return any;
    }
    return false;
  }

  bool Run() {
    if (length < 4 || bytes[0] != 0xFF || bytes[1] != kSoi) return false;
    DWORD i = 2;
    while (i < length) {
      if (bytes[i] != 0xFF) return false;  // stray bytes between segments
      while (i + 1 < length && bytes[i + 1] == 0xFF) ++i;
      if (i + 1 >= length) return false;
      const BYTE marker = bytes[i + 1];
      if (marker == kEoi) {
        if (!scans || i + 2 != length) return false;  // nothing may follow the image
        for (int k = 0; k < info.components; ++k) {
          if (!scanned[k]) return false;
        }
        return true;
      }
      if (length - i < 4) return false;
      const DWORD at = i + 2;
      const DWORD s = Be16(at);
      if (s < 2 || s > length - at) return false;
      bool ok = true;
      if (marker == kSof0 || marker == kSof1) {
        ok = Frame(at, s);
      } else if (marker == kDqt) {
        ok = Quantisation(at, s);
      } else if (marker == kDht) {
        ok = Huffman(at, s);
      } else if (marker == kDri) {
        ok = s == 4;
      } else if (marker == kSos) {
        DWORD data = at + s;
        ok = Scan(at, s) && ScanData(&data);
        scans = scans || ok;
        if (ok) {
          i = data;
          continue;
        }
      } else if (!IsApplication(marker) && marker != kCom) {
        // A second image, another frame kind (progressive, lossless,
        // hierarchical, arithmetic-coded), arithmetic tables, a height
        // given after the scan, or no marker at all.
        ok = false;
      }
      if (!ok) return false;
      i = at + s;
    }
    return false;
  }
};

}  // namespace

bool CheckDirectJpeg(const BYTE* bytes, DWORD length, JPEGFRAME* frame) {
  *frame = JPEGFRAME{};
  if (bytes == nullptr) return false;
  Walk walk{bytes, length};
  if (!walk.Run()) return false;
  *frame = walk.info;
  return true;
}
