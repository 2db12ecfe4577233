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

// The blocks of an image of width x height whose rows `produce` writes
// block by block; `open` (when given) writes what opens the image, once
// every buffer is had and the first block is made, so that a failed
// allocation leaves no open image in the stream. *begun tells whether it
// was called.
//
// A JPEG block is a whole JPEG stream of its own, and a standard
// interpreter takes one such block in an image, not a second: when the
// first block goes out as JPEG and more follow, every block is an image of
// its own (`open` once a block, StartLine 0), placed where its rows lie.
// `destHeight` is the image's height on the page; when a block would get no
// row of it (or no opener is given) JPEG is not used, as that block could
// not be placed.
int WriteBlocks(PDEV* pdev, DWORD width, DWORD height, const IMAGEPARAMS* ip, const ImageRowProducer& produce,
                const ImageOpener& open, DWORD destHeight, bool* begun) {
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
  // PackBits makes at most four bytes of three (a one-byte literal before
  // each pair), well inside three times the row; JPEG gets 1.5 x the block,
  // the capacity the library is called with.
  const uint64_t rawBytes = rowsPerBlock * rowLen;
  const uint64_t worstRle = rowsPerBlock * (rowRaw * 3 + rowRaw / 127 * 3 + 4 + padCodeLen);
  const uint64_t packedBytes = std::max(worstRle, rawBytes + rawBytes / 2);
  std::unique_ptr<BYTE[]> raw = AllocImageBuffer(rawBytes);
  // The encoded rows; JPEG has its own buffer.
  std::unique_ptr<BYTE[]> packed = request != COMPRESS_NONE ? AllocImageBuffer(packedBytes) : nullptr;
  std::unique_ptr<BYTE[]> jpegOut = jpeg ? AllocImageBuffer(rawBytes + rawBytes / 2) : nullptr;
  std::unique_ptr<BYTE[]> planes = request == COMPRESS_YCC ? AllocImageBuffer(rowRaw) : nullptr;
  if (!raw || (request != COMPRESS_NONE && !packed) || (jpeg && !jpegOut) ||
      (request == COMPRESS_YCC && !planes)) {
    return 0;
  }

  std::optional<JpegLibrary> jpegLib;
  if (jpeg) jpegLib.emplace();
  int firstMode = -1;
  bool ownImages = false;  // every block an image of its own
  for (uint64_t start = 0; start < height; start += rowsPerBlock) {
    const DWORD n = DWORD(std::min<uint64_t>(rowsPerBlock, height - start));
    // The rows go straight into the raw block, each followed by its pad.
    produce(DWORD(start), n, raw.get(), size_t(rowLen));
    if (rowLen > rowRaw) {
      BYTE* r = raw.get() + rowRaw;
      for (DWORD y = 0; y < n; ++y, r += rowLen) std::memset(r, 0, size_t(rowLen - rowRaw));
    }
    const uint64_t rawLen = uint64_t(n) * rowLen;
    uint64_t packedLen = 0;
    if (request != COMPRESS_NONE) {
      BYTE* out = packed.get();
      const BYTE* row = raw.get();
      for (DWORD y = 0; y < n; ++y, row += rowLen) {
        if (request == COMPRESS_YCC) {
          RowToYccPlanes(row, planes.get(), width);
          packedLen += PackBitsEncode(out + packedLen, planes.get(), DWORD(rowRaw));
        } else {
          packedLen += PackBitsEncode(out + packedLen, row, DWORD(rowRaw));
          std::memcpy(out + packedLen, padCode, padCodeLen);
          packedLen += padCodeLen;
        }
      }
    }
    const BYTE packedMode = request == COMPRESS_YCC ? kModeYcc : kModeRle;
    BYTE mode = kModeRaw, padMultiple = 4;
    const BYTE* data = raw.get();
    uint64_t len = rawLen;
    DWORD jpegLen = 0;
    if (jpeg && (firstMode < 0 || firstMode == kModeJpeg)) {
      jpegLen = jpegLib->Compress(jpegOut.get(), raw.get(), n, width, quality, DWORD(rawLen + rawLen / 2));
    }
    if (jpegLen != 0 && !(firstMode < 0 && request != COMPRESS_NONE && packedLen < jpegLen)) {
      mode = kModeJpeg, padMultiple = 3, data = jpegOut.get(), len = jpegLen;
    } else if (jpeg) {
      if (request != COMPRESS_NONE) {
        mode = packedMode, data = packed.get(), len = packedLen;
      } else {
        padMultiple = 3;
      }
    } else if (request != COMPRESS_NONE && packedLen < rawLen) {
      mode = packedMode, data = packed.get(), len = packedLen;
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
    if (xl_ReadImage(pdev, line, WORD(n), mode, padMultiple, DWORD(len)) != 0 ||
        xl_DataBytes(pdev, data, DWORD(len)) != 0) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

namespace {

// Rows already in memory, one after the other without padding.
ImageRowProducer RowsInMemory(const IMAGEPARAMS* ip, DWORD width, const BYTE* rows) {
  const size_t rowRaw = size_t((uint64_t(StreamBitsPerPixel(ip)) * width + 7) / 8);
  return [=](DWORD first, DWORD count, BYTE* out, size_t stride) {
    const BYTE* in = rows + size_t(first) * rowRaw;
    for (DWORD y = 0; y < count; ++y, in += rowRaw, out += stride) std::memcpy(out, in, rowRaw);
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
  return WriteBlocks(pdev, bi->convWidth, bi->convHeight, ip, RowsInMemory(ip, bi->convWidth, rows), nullptr, 0,
                     &begun);
}

int EmitImageRows(PDEV* pdev, const IMAGEPARAMS* ip, WORD paletteLength, const BYTE* palette,
                  DWORD width, DWORD height, DWORD destWidth, DWORD destHeight, const BYTE* rows,
                  uint64_t bytes) {
  if (!HoldsRows(ip, width, height, bytes)) return 0;
  return EmitImageRowsFrom(pdev, ip, paletteLength, palette, width, height, destWidth, destHeight,
                           RowsInMemory(ip, width, rows));
}

int EmitImageRowsFrom(PDEV* pdev, const IMAGEPARAMS* ip, WORD paletteLength, const BYTE* palette,
                      DWORD width, DWORD height, DWORD destWidth, DWORD destHeight,
                      const ImageRowProducer& rows) {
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
  const int ok = WriteBlocks(pdev, width, height, ip, rows, openBlock, placedHeight, &begun);
  // An image once opened is closed whatever became of its blocks.
  if (begun && xl_EndImage(pdev) != 0) return 0;
  return ok;
}
