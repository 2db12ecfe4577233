// Bitmaps into the PCL XL stream: the geometry of one blit, the row
// operations that read a source in output order and convert its pixels,
// PackBits and plane compression, and the emitters that write BeginImage,
// ReadImage in blocks and EndImage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "render/pdev.h"
#include "win/ddi.h"

// The geometry of one source blit, filled by the blit entry points and read
// by the image emitters.
struct BLTINFO {
  LONG mirrorX;
  LONG mirrorY;
  LONG rotate;
  LONG rotationEmitted;
  WORD resolutionFactor;  // 1 = none
  RECTL source;           // normalised
  DWORD outWidth;         // the source's size, exchanged when rotated
  DWORD outHeight;
  DWORD convWidth;  // after resolution conversion
  DWORD convHeight;
  RECTL dest;  // normalised
  LONG placeLeft;
  LONG placeTop;
  LONG placeRight;
  LONG placeBottom;
  LONG placeWidth;
  LONG placeHeight;
};

// Translation kinds: bit 0x1 the row starts inside a byte, 0x2 convert
// through the translation, 0x4 reverse the three bytes of each pixel, 0x8
// take the first three of four bytes.
inline constexpr int XLATE_SHIFT = 0x1;
inline constexpr int XLATE_CONVERT = 0x2;
inline constexpr int XLATE_REVERSE = 0x4;
inline constexpr int XLATE_FIRST3 = 0x8;

// Row operations.
int BitsPerPixelOfFormat(ULONG format);
int GetXlateKind(XLATEOBJ* xlate, int bits);
void ConvertRowTo24(const BYTE* src, BYTE* out, XLATEOBJ* xlate, int kind, int bits, DWORD count);
// Exchanges the first and third byte of each three-byte pixel (blue, green,
// red to red, green, blue and back); `out` may be `src`.
void ReverseBgr(const BYTE* src, BYTE* out, DWORD pixels);
// The same without processor-specific instructions (what ReverseBgr does
// where the processor has no byte shuffle).
void ReverseBgrPortable(const BYTE* src, BYTE* out, DWORD pixels);
void MakeWhiteMaskRow(const BYTE* src, BYTE* out, XLATEOBJ* xlate, int bits, DWORD count);
void ShiftRowLeft(BYTE* row, DWORD bytes, int bits);
// Reverses the order of `pixels` pixels of `bits` each in a row of `bytes`
// bytes that starts at bit 0; the result starts at bit 0 again.
void MirrorRow(BYTE* row, DWORD bytes, int bits, DWORD pixels);
// Source row (or column, when rotated) of output row `k`.
LONG SourceRowForOutputRow(const BLTINFO* bi, DWORD k);
// Output row `k` of the blit into `out` (ceil(outWidth x bits / 8) bytes
// plus one spare byte), aligned to bit 0; `bits` of the source.
void FetchSourceRow(SURFOBJ* src, const BLTINFO* bi, DWORD k, int bits, BYTE* out);
// Output row `k` of the blit at `outBits` per pixel (the source's bits, or
// 24 for blue, green, red converted with the translation `kind`), mirrored
// in the output direction as the blit asks, into `out` (the row's bytes
// plus one spare). `scratch` takes a source row (as FetchSourceRow's out).
void BuildOutputRow(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits, int kind, DWORD k,
                    BYTE* scratch, BYTE* out);
// The colour of a palette entry or pixel as a device colour (blue low).
ULONG XlateColor(XLATEOBJ* xlate, ULONG index);

// Working memory of an image: null (never an exception) when it cannot be
// had, or when the size reaches 4 GB, which the stream cannot carry anyway.
std::unique_ptr<BYTE[]> AllocImageBuffer(uint64_t bytes);

// Compression.
// PackBits of `count` bytes; with a null output only the length is counted.
DWORD PackBitsEncode(BYTE* out, const BYTE* in, DWORD count);
// One row of red-green-blue pixels as Y, Cb and Cr planes of n bytes each.
void RowToYccPlanes(const BYTE* rgb, BYTE* planes, DWORD pixels);

inline constexpr DWORD kImageBlockBytes = 350000;
inline constexpr DWORD kJpegMinLastBlock = 3000;
// Raw block size for an image of `total` bytes in rows of `rowBytes`, or 0
// when no block holds a row (overflow or an empty row).
uint64_t ImageBlockBytes(uint64_t total, uint64_t rowBytes, bool jpeg);

// Compression requests.
inline constexpr int COMPRESS_NONE = 0;
inline constexpr int COMPRESS_RLE = 460;
inline constexpr int COMPRESS_YCC = 461;

// Image parameters of one emission.
struct IMAGEPARAMS {
  BYTE colorMapping;  // 0 direct, 1 indexed
  BYTE colorSpace;    // 1 gray, 2 RGB
  BYTE colorDepth;    // 0 e1Bit, 1 e4Bit, 2 e8Bit
};
int StreamBitsPerPixel(const IMAGEPARAMS* ip);

// Writes the image's rows (stream order, unpadded, converted size) as
// ReadImage blocks, compressed as the settings ask. 1 done, 0 failure.
int EmitImageBlocks(PDEV* pdev, const BLTINFO* bi, const IMAGEPARAMS* ip, const BYTE* rows,
                    uint64_t bytes);
// A whole image: SetColorSpace (with the palette when indexed), BeginImage
// with the given sizes, the blocks and EndImage, at the cursor. Reusable by
// callers that have the rows ready in stream order.
int EmitImageRows(PDEV* pdev, const IMAGEPARAMS* ip, WORD paletteLength, const BYTE* palette,
                  DWORD width, DWORD height, DWORD destWidth, DWORD destHeight, const BYTE* rows,
                  uint64_t bytes);
// Writes rows [first, first + count) of an image in stream order into
// `out`, the rows `stride` bytes apart. Called block by block, top down, so
// an image never needs to be held whole.
using ImageRowProducer = std::function<void(DWORD first, DWORD count, BYTE* out, size_t stride)>;
// EmitImageRows with the rows made as each block is written.
int EmitImageRowsFrom(PDEV* pdev, const IMAGEPARAMS* ip, WORD paletteLength, const BYTE* palette,
                      DWORD width, DWORD height, DWORD destWidth, DWORD destHeight,
                      const ImageRowProducer& rows);

// Emitters of a source blit.
int EmitImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BYTE rop3, BLTINFO* bi, CLIPOBJ* clip);
int EmitMaskImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3, BLTINFO* bi);
int EmitBltImage(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* src, SURFOBJ* mask, POINTL* srcPoint,
                 XLATEOBJ* xlate, BRUSHOBJ* brush, POINTL* brushOrigin, BYTE rop3, BLTINFO* bi);
void ComputeBltInfo(PDEV* pdev, SURFOBJ* src, const RECTL* srcRect, const RECTL* dest, BLTINFO* bi);
// Sends what drawing is held back; every drawing entry point calls it first.
void FlushPendingGraphics(PDEV* pdev);
