// Bitmaps into the PCL XL stream: the geometry of one blit, the row
// operations that read a source in output order and convert its pixels,
// PackBits and plane compression, and the emitters that write BeginImage,
// ReadImage in blocks and EndImage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "draw/draw.h"
#include "image/image_adjust.h"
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
// 16-bit pixels packed five, five and five bits (the top one unused) or
// five, six and five: converted by table, without the translation's calls.
inline constexpr int XLATE_555 = 0x10;
inline constexpr int XLATE_565 = 0x20;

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
// Pixel `i` of a row that starts at bit 0, at 1, 4, 8, 16, 24 or 32 bits
// (of 32 bits the three colour bytes).
ULONG RowPixel(const BYTE* row, DWORD i, int bits);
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
// Output rows `first` to `first + count - 1` of a blit that turns its
// source (of 8 bits a pixel or more) a quarter, as FetchSourceRow fetches
// them, one every `stride` bytes of `out`: gathered together, so that each
// source row is read once for all of them. With `reverse`, 24-bit pixels
// come with their first and third bytes exchanged (as ReverseBgr does).
void FetchTurnedRows(SURFOBJ* src, const BLTINFO* bi, DWORD first, DWORD count, int bits, BYTE* out, size_t stride,
                     bool reverse = false);
// Output row `k` of the blit at `outBits` per pixel (the source's bits, or
// 24 for blue, green, red converted with the translation `kind`), mirrored
// in the output direction as the blit asks, into `out` (the row's bytes
// plus one spare). `scratch` takes a source row (as FetchSourceRow's out).
void BuildOutputRow(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits, int kind, DWORD k,
                    BYTE* scratch, BYTE* out);
// The same for a source row already fetched (as FetchSourceRow fetches
// it) into `fetched`.
void ConvertOutputRow(const BYTE* fetched, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits, int kind,
                      BYTE* out);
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

// Resolution reduction of high-colour sources. The factor (BLTINFO's
// resolutionFactor) is 1 for none, 2-16 for a box average by that factor,
// or above 256 for an interpolation by factor / 256.
inline bool IsInterpolatedFactor(WORD factor) { return factor > 256; }
WORD ResolutionFactor(PDEV* pdev, const BLTINFO* bi, int outBits, BYTE rop3, CLIPOBJ* clip);
// convWidth and convHeight from the output size and the factor.
void SetConvertedSize(BLTINFO* bi);
// The whole image at the converted size, `outBits` per pixel (24-bit rows
// blue, green, red), rows unpadded, in output order and mirrored as the
// blit asks; null when the memory cannot be had.
std::unique_ptr<BYTE[]> BuildImageRows(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits,
                                       uint64_t* total);

// The automatic colour test of a blit's source, while the page's colour is
// undecided: true, and the page promoted to colour, when the source holds a
// colour that is not neutral. The palette decides where it can, else the
// pixels.
bool ImageHasColor(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi);
// The first non-neutral pixel of 24-bit rows (blue low), or -1.
int64_t FirstChromaticPixel(PDEV* pdev, const BYTE* bgr, uint64_t pixels);

// Whether a source of `bits` per pixel is sent turned by a quarter turn,
// from the rotation settings, the sheet's paper and the orientation.
bool DecideRotation(PDEV* pdev, int bits);

// Sends 24-bit rows (blue, green, red, converted size, unpadded) at the
// cursor as a direct image: the row adjustments, gray or RGB, the blocks.
// `grayCompatible`: the image may go out gray when every pixel is neutral.
int EmitDirectImage(PDEV* pdev, const BLTINFO* bi, BYTE* rows, bool grayCompatible);
// The same at the blit's placement, turned by a quarter turn when the blit
// asks for it (SetPageRotation 90 and 270 around it, whatever happens).
int EmitPlacedImage(PDEV* pdev, BLTINFO* bi, BYTE* rows);

// Band merging: successive high-colour bands of one image, sent as
// separate blits, are queued as one batch for the image adjustment.
inline constexpr LONG BLT_KIND_STRETCHBLT = 0;
inline constexpr LONG BLT_KIND_COPYBITS = 1;
inline constexpr LONG BLT_KIND_BITBLT = 2;
inline constexpr LONG BLT_KIND_OTHER = 3;
inline constexpr LONG BLT_KIND_STRETCHBLTROP = 4;
// Decides whether this source blit joins the queue (bMergeThisBlit).
void BandMergeTest(PDEV* pdev, SURFOBJ* src, BYTE rop3, LONG kind, const RECTL* dest);
// Sends the queued bands when a merge is active: 1 done, 0 failure.
int FlushMergedBands(PDEV* pdev);

// The page's queue of merged bands. Whatever it holds is sent once it
// reaches this many bytes of converted pixels, so that a page of large
// images never holds them all at once.
inline constexpr uint64_t kImageQueueBudget = uint64_t(32) << 20;
// Queues a band, converted at 24 bits: 1 queued, 0 not (the caller sends
// it directly).
int QueueImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BLTINFO* bi, CLIPOBJ* clip);
// Sends and empties the queue: 1 done, 0 failure (the queue is emptied).
int EmitQueuedImages(PDEV* pdev);
// Bytes of converted pixels queued, and the number of bands.
uint64_t QueuedImageBytes(PDEV* pdev);
size_t QueuedImageCount(PDEV* pdev);
// The queued bands' pixels, in arrival order.
std::vector<IMAGEVIEW> QueuedImageViews(PDEV* pdev);
// Drops the queue unsent (a PDEV that ends with bands still queued).
void FreeImageQueue(PDEV* pdev);

// Emitters of a source blit.
int EmitImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BYTE rop3, BLTINFO* bi, CLIPOBJ* clip);
int EmitMaskImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3, BLTINFO* bi);
int EmitBltImage(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* src, SURFOBJ* mask, POINTL* srcPoint,
                 XLATEOBJ* xlate, BRUSHOBJ* brush, POINTL* brushOrigin, BYTE rop3, BLTINFO* bi);
void ComputeBltInfo(PDEV* pdev, SURFOBJ* src, const RECTL* srcRect, const RECTL* dest, BLTINFO* bi);
// The output size and the placement of a blit from its source and
// destination rectangles and its rotation.
void PlaceBlt(BLTINFO* bi);
// FlushPendingGraphics: draw/draw.h.
