// ReadImage blocks: the compression request, the block size, and the choice
// of compression per block (raw, RLE, mode 99 planes or JPEG).
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "image/image.h"
#include "jpeg/buffer_compress.h"
#include "job/outside_library.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

constexpr BYTE kModeRaw = 0;
constexpr BYTE kModeRle = 1;
constexpr BYTE kModeJpeg = 2;
constexpr BYTE kModeYcc = 99;


// pxljpeg's compressor, bound by ordinal for one image.
class JpegLibrary {
 public:
  JpegLibrary() : lib_(LoadOutsideLibrary("libpxljpeg.so")) {
    if (lib_) fn_ = reinterpret_cast<PFN_QZXZJC>(GetProcAddress(lib_, MAKEINTRESOURCEA(kQzxzjcOrdinal)));
  }
  ~JpegLibrary() {
    if (lib_) FreeLibrary(lib_);
  }
  JpegLibrary(const JpegLibrary&) = delete;
  JpegLibrary& operator=(const JpegLibrary&) = delete;
  // 0 when the library is missing: the block then goes out otherwise.
  DWORD Compress(BYTE* out, const BYTE* in, DWORD rows, DWORD width, DWORD quality, DWORD capacity) const {
    return fn_ ? fn_(out, in, rows, width, quality, capacity) : 0;
  }

 private:
  HMODULE lib_ = nullptr;
  PFN_QZXZJC fn_ = nullptr;
};

}  // namespace

std::unique_ptr<BYTE[]> AllocImageBuffer(uint64_t bytes) {
  if (bytes >= (uint64_t(1) << 32)) return nullptr;
  // A few spare bytes let row readers take a whole word at a row's end.
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[size_t(bytes) + 8]);
}

int StreamBitsPerPixel(const IMAGEPARAMS* ip) {
  if (ip->colorMapping == 0) return ip->colorSpace == 2 ? 24 : 8;
  return ip->colorDepth == 0 ? 1 : ip->colorDepth == 1 ? 4 : 8;
}

namespace {

// Where source row r of an image of `height` rows lies on the page, in rows
// of a destination `destHeight` high: images of consecutive blocks meet
// without a gap or an overlap.
DWORD PlacedRow(DWORD r, DWORD height, DWORD destHeight) {
  return DWORD((uint64_t(r) * destHeight + height / 2) / height);
}

// Opens an image of the source rows [first, first + rows); with first > 0
// it first closes the image of the rows before them.
using ImageOpener = std::function<int(DWORD first, DWORD rows)>;

// What a group of rows made at once may take: a block is measured and
// written a group at a time, so that its rows are never held together. A
// group takes 48 KiB, or up to a 64th of the image where that is more (at
// most 1 MiB): a page-wide picture's group of three rows, made twice (to
// measure and to write) from source columns far apart, took a tenth more
// time than a group of seventy.
constexpr uint64_t kGroupBytes = 48 << 10, kMostGroupBytes = 1 << 20;
uint64_t GroupBytes(uint64_t imageBytes) { return std::clamp<uint64_t>(imageBytes / 64, kGroupBytes, kMostGroupBytes); }
// Encoded rows collect in pieces of about this many bytes before they go
// to the stream.
constexpr uint64_t kPackedPieceBytes = 32 << 10;

// The most PackBits makes of `bytes` bytes: a one-byte literal before each
// pair makes three bytes four, and a lone last byte two.
uint64_t PackBitsBound(uint64_t bytes) { return bytes + bytes / 3 + 2; }

// The blocks of an image of width x height whose rows `produce` writes;
// `open` (when given) writes what opens the image, once every buffer is
// had and the first block is measured, so that a failed allocation leaves
// no open image in the stream. *begun tells whether it was called.
//
// A block's compression is chosen from what each form makes of it, which
// must be known before its first byte goes out: its rows are made a group
// at a time, once to measure what PackBits makes of them and once more to
// write them, raw or packed, so that a block of hundreds of kilobytes
// takes a few tens. Where the producer counts the pairs of equal bytes its
// rows hold (`pairs`), a block with too few of them for PackBits to win
// (a photograph's, as a rule) is known to go out raw without the first
// making. A block that may go out as JPEG is held whole, as the library
// compresses it at once.
//
// A JPEG block is a whole JPEG stream of its own, and a standard
// interpreter takes one such block in an image, not a second: when the
// first block goes out as JPEG and more follow, every block is an image of
// its own (`open` once a block, StartLine 0), placed where its rows lie.
// `destHeight` is the image's height on the page; when a block would get no
// row of it (or no opener is given) JPEG is not used, as that block could
// not be placed.
int WriteBlocks(PDEV* pdev, DWORD width, DWORD height, const IMAGEPARAMS* ip, const ImageRowProducer& produce,
                const ImagePairCounter& pairs, const ImageOpener& open, DWORD destHeight, bool* begun) {
  *begun = false;
  if (width == 0 || height == 0) return 0;
  const uint64_t rowRaw = (uint64_t(StreamBitsPerPixel(ip)) * width + 7) / 8;
  const bool directRgb = ip->colorMapping == 0 && ip->colorSpace == 2;
  int request = COMPRESS_NONE;
  if (PdevGetItemFlag(pdev, kItemRleCompress)) {
    request = PdevGetItemFlag(pdev, kItemYccCompress) && directRgb ? COMPRESS_YCC : COMPRESS_RLE;
  }
  const WORD quality = PdevGetItemValue(pdev, kItemJpegQuality);
  bool jpeg = directRgb && ip->colorDepth == 2 && quality != 0 &&
              uint64_t(width) * height * 3 > 3000 && width > 7;
  if (jpeg) {
    // JPEG rows carry no pad bytes.
    const uint64_t jpegRows = ImageBlockBytes(rowRaw * height, rowRaw, true) / rowRaw;
    if (jpegRows == 0) return 0;
    if (jpegRows < height) {
      // Each block would be an image of its own: every one needs a row on the page.
      jpeg = bool(open);
      for (uint64_t first = 0; jpeg && first < height; first += jpegRows) {
        const DWORD last = DWORD(std::min<uint64_t>(first + jpegRows, height));
        jpeg = PlacedRow(last, height, destHeight) > PlacedRow(DWORD(first), height, destHeight);
      }
    }
  }

  const DWORD pad = DWORD((4 - rowRaw % 4) % 4);
  const uint64_t rowLen = jpeg ? rowRaw : rowRaw + pad;
  const BYTE zeros[4] = {};
  BYTE padCode[8];
  const DWORD padCodeLen = pad ? PackBitsEncode(padCode, zeros, pad) : 0;

  const uint64_t block = ImageBlockBytes(rowLen * height, rowLen, jpeg);
  if (block == 0) return 0;
  const uint64_t rowsPerBlock = block / rowLen;
  const uint64_t rawBytes = rowsPerBlock * rowLen;
  // The rows in memory at once: the whole block for JPEG, else a group.
  const bool held = jpeg;
  const uint64_t groupRows =
      held ? rowsPerBlock : std::clamp<uint64_t>(GroupBytes(rowLen * height) / rowLen, 1, rowsPerBlock);
  const uint64_t worstRow = PackBitsBound(rowRaw) + padCodeLen;
  const uint64_t packedBytes = std::max(worstRow, kPackedPieceBytes);
  std::unique_ptr<BYTE[]> rows = AllocImageBuffer(groupRows * rowLen);
  std::unique_ptr<BYTE[]> packed = request != COMPRESS_NONE ? AllocImageBuffer(packedBytes) : nullptr;
  // JPEG gets 1.5 x the block, the capacity the library is called with.
  std::unique_ptr<BYTE[]> jpegOut = jpeg ? AllocImageBuffer(rawBytes + rawBytes / 2) : nullptr;
  std::unique_ptr<BYTE[]> planes = request == COMPRESS_YCC ? AllocImageBuffer(rowRaw) : nullptr;
  if (!rows || (request != COMPRESS_NONE && !packed) || (jpeg && !jpegOut) ||
      (request == COMPRESS_YCC && !planes)) {
    return 0;
  }

  // Makes rows [first, first + count) into `rows`, each followed by its pad.
  uint64_t madeFirst = 0, madeCount = 0;
  auto make = [&](uint64_t first, uint64_t count) {
    if (madeCount == count && madeFirst == first) return;  // still there
    produce(DWORD(first), DWORD(count), rows.get(), size_t(rowLen));
    if (rowLen > rowRaw) {
      BYTE* r = rows.get() + rowRaw;
      for (uint64_t y = 0; y < count; ++y, r += rowLen) std::memset(r, 0, size_t(rowLen - rowRaw));
    }
    madeFirst = first, madeCount = count;
  };
  // Hands the block's rows [start, start + n) to `use` a group at a time
  // (of nearly equal sizes, no group much smaller than the others); false
  // when `use` fails.
  auto eachGroup = [&](uint64_t start, uint64_t n, const auto& use) {
    if (held) return use(rows.get(), n);
    const uint64_t groups = (n + groupRows - 1) / groupRows;
    for (uint64_t g = 0, at = 0; g < groups; ++g) {
      const uint64_t count = (n - at) / (groups - g);
      make(start + at, count);
      if (!use(rows.get(), count)) return false;
      at += count;
    }
    return true;
  };
  // What PackBits makes of one row, with its pad.
  auto packedRow = [&](const BYTE* row, BYTE* out) -> uint64_t {
    if (request == COMPRESS_YCC) {
      RowToYccPlanes(row, planes.get(), width);
      return PackBitsEncode(out, planes.get(), DWORD(rowRaw));
    }
    const DWORD n = PackBitsEncode(out, row, DWORD(rowRaw));
    if (out && padCodeLen) std::memcpy(out + n, padCode, padCodeLen);
    return n + padCodeLen;
  };

  std::optional<JpegLibrary> jpegLib;
  if (jpeg) jpegLib.emplace();
  int firstMode = -1;
  bool ownImages = false;  // every block an image of its own
  for (uint64_t start = 0; start < height; start += rowsPerBlock) {
    const DWORD n = DWORD(std::min<uint64_t>(rowsPerBlock, height - start));
    if (held) {
      madeCount = 0;
      make(start, n);
    }
    const uint64_t rawLen = uint64_t(n) * rowLen;
    DWORD jpegLen = 0;
    if (jpeg && (firstMode < 0 || firstMode == kModeJpeg)) {
      jpegLen = jpegLib->Compress(jpegOut.get(), rows.get(), n, width, quality, DWORD(rawLen + rawLen / 2));
    }
    // A block after a first JPEG one goes out as JPEG whatever PackBits
    // would make of it.
    const bool measure = request != COMPRESS_NONE && !(jpegLen != 0 && firstMode >= 0);
    // PackBits makes a row of R bytes with P pairs no shorter than R plus a
    // count byte every 127 less P (each run ends a count, and a repeat of r
    // bytes saves r - 2 of them over its r - 1 pairs): rows whose pairs are
    // fewer than that bound allows go out raw.
    bool noSmaller = false;
    if (measure && !held && request == COMPRESS_RLE && pairs) {
      const uint64_t least = uint64_t(n) * (rowRaw + (rowRaw + 126) / 127 + padCodeLen);
      const uint64_t found = pairs(DWORD(start), n);
      noSmaller = found <= least && least - found >= rawLen;
    }
    uint64_t packedLen = 0;
    if (measure && !noSmaller) {
      eachGroup(start, n, [&](const BYTE* row, uint64_t count) {
        for (uint64_t y = 0; y < count; ++y, row += rowLen) packedLen += packedRow(row, nullptr);
        return true;
      });
    }
    const BYTE packedMode = request == COMPRESS_YCC ? kModeYcc : kModeRle;
    BYTE mode = kModeRaw, padMultiple = 4;
    uint64_t len = rawLen;
    if (jpegLen != 0 && !(firstMode < 0 && request != COMPRESS_NONE && packedLen < jpegLen)) {
      mode = kModeJpeg, padMultiple = 3, len = jpegLen;
    } else if (jpeg) {
      if (request != COMPRESS_NONE) {
        mode = packedMode, len = packedLen;
      } else {
        padMultiple = 3;
      }
    } else if (request != COMPRESS_NONE && !noSmaller && packedLen < rawLen) {
      mode = packedMode, len = packedLen;
    }
    if (len > 0xFFFFFFFFu) return 0;
    if (firstMode < 0) {
      firstMode = mode;
      ownImages = mode == kModeJpeg && n < height;
      if (open) {
        *begun = true;
        if (open(0, ownImages ? n : height) != 0) return 0;
      }
    } else if (ownImages && open(DWORD(start), n) != 0) {
      return 0;
    }
    const WORD line = WORD(ownImages ? 0 : start);
    if (xl_ReadImage(pdev, line, WORD(n), mode, padMultiple, DWORD(len)) != 0) return 0;
    bool written = true;
    if (mode == kModeJpeg) {
      written = xl_DataBytes(pdev, jpegOut.get(), jpegLen) == 0;
    } else if (mode == kModeRaw) {
      written = eachGroup(start, n, [&](const BYTE* row, uint64_t count) {
        return xl_DataBytes(pdev, row, DWORD(count * rowLen)) == 0;
      });
    } else {
      uint64_t used = 0;
      written = eachGroup(start, n, [&](const BYTE* row, uint64_t count) {
        for (uint64_t y = 0; y < count; ++y, row += rowLen) {
          if (packedBytes - used < worstRow) {
            if (xl_DataBytes(pdev, packed.get(), DWORD(used)) != 0) return false;
            used = 0;
          }
          used += packedRow(row, packed.get() + used);
        }
        return true;
      }) && (used == 0 || xl_DataBytes(pdev, packed.get(), DWORD(used)) == 0);
    }
    if (!written) return 0;
  }
  return 1;
}

}  // namespace

namespace {

// Rows already in memory, one after the other without padding, and the
// pairs of equal bytes they hold.
ImageRowProducer RowsInMemory(const IMAGEPARAMS* ip, DWORD width, const BYTE* rows) {
  const size_t rowRaw = size_t((uint64_t(StreamBitsPerPixel(ip)) * width + 7) / 8);
  return [=](DWORD first, DWORD count, BYTE* out, size_t stride) {
    const BYTE* in = rows + size_t(first) * rowRaw;
    for (DWORD y = 0; y < count; ++y, in += rowRaw, out += stride) std::memcpy(out, in, rowRaw);
  };
}

ImagePairCounter PairsInMemory(const IMAGEPARAMS* ip, DWORD width, const BYTE* rows) {
  const size_t rowRaw = size_t((uint64_t(StreamBitsPerPixel(ip)) * width + 7) / 8);
  return [=](DWORD first, DWORD count) {
    uint64_t found = 0;
    const BYTE* in = rows + size_t(first) * rowRaw;
    for (DWORD y = 0; y < count; ++y, in += rowRaw) found += CountEqualBytes(in, in + 1, DWORD(rowRaw - 1), 7);
    return found;
  };
}

bool HoldsRows(const IMAGEPARAMS* ip, DWORD width, DWORD height, uint64_t bytes) {
  return bytes >= (uint64_t(StreamBitsPerPixel(ip)) * width + 7) / 8 * height;
}

}  // namespace

int EmitImageBlocks(PDEV* pdev, const BLTINFO* bi, const IMAGEPARAMS* ip, const BYTE* rows,
                    uint64_t bytes) {
  if (!HoldsRows(ip, bi->convWidth, bi->convHeight, bytes)) return 0;
  bool begun = false;
  return WriteBlocks(pdev, bi->convWidth, bi->convHeight, ip, RowsInMemory(ip, bi->convWidth, rows),
                     PairsInMemory(ip, bi->convWidth, rows), nullptr, 0, &begun);
}

int EmitImageRows(PDEV* pdev, const IMAGEPARAMS* ip, WORD paletteLength, const BYTE* palette,
                  DWORD width, DWORD height, DWORD destWidth, DWORD destHeight, const BYTE* rows,
                  uint64_t bytes) {
  if (!HoldsRows(ip, width, height, bytes)) return 0;
  return EmitImageRowsFrom(pdev, ip, paletteLength, palette, width, height, destWidth, destHeight,
                           RowsInMemory(ip, width, rows), PairsInMemory(ip, width, rows));
}

int EmitImageRowsFrom(PDEV* pdev, const IMAGEPARAMS* ip, WORD paletteLength, const BYTE* palette,
                      DWORD width, DWORD height, DWORD destWidth, DWORD destHeight,
                      const ImageRowProducer& rows, const ImagePairCounter& pairs) {
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return 0;
  const WORD placedHeight = WORD(std::min<DWORD>(destHeight, 0xFFFF));
  auto placed = [&](DWORD r) { return PlacedRow(r, height, placedHeight); };
  bool begun = false;
  DWORD lastFirst = 0;
  auto openBlock = [&](DWORD first, DWORD count) {
    if (first == 0) {
      const int space = paletteLength
                            ? xl_SetColorSpacePalette(pdev, ip->colorSpace, 2, paletteLength, palette)
                            : xl_SetColorSpace(pdev, ip->colorSpace);
      if (space != 0) return -1;
    } else {
      // The cursor stays where the previous block's image began: it moves
      // down by that image's height on the page.
      if (xl_EndImage(pdev) != 0 || xl_SetCursorRel(pdev, 0, LONG(placed(first) - placed(lastFirst))) != 0) {
        return -1;
      }
    }
    lastFirst = first;
    const DWORD top = placed(first), bottom = placed(first + count);
    return xl_BeginImage(pdev, ip->colorMapping, ip->colorDepth, WORD(width), WORD(count),
                         WORD(std::min<DWORD>(destWidth, 0xFFFF)), WORD(bottom - top));
  };
  const int ok = WriteBlocks(pdev, width, height, ip, rows, pairs, openBlock, placedHeight, &begun);
  // An image once opened is closed whatever became of its blocks.
  if (begun && xl_EndImage(pdev) != 0) return 0;
  return ok;
}
