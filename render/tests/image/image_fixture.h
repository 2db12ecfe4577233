// Source bitmaps for the blit tests, the device surface of an encoder test's
// PDEV, and the decoding of the images a page holds: ReadImage blocks
// decompressed and joined, then turned into colours through the image's
// colour space and palette.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "encoder_fixture.h"
#include "gdi/engine.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "model/item_ids.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {

namespace xl = pxltest::pclxl;

// Settings the image tests turn.
inline constexpr ITEMID kItemRle = 460;
inline constexpr ITEMID kItemYcc = 461;
inline constexpr ITEMID kItemRotateAlways = 463;
inline constexpr ITEMID kItemAutoColor = 478;
inline constexpr ITEMID kItemJpegQuality = 544;

// PackBits as a printer reads it.
inline std::vector<uint8_t> UnpackBits(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < in.size();) {
    const int c = int8_t(in[i++]);
    if (c >= 0) {
      for (int n = 0; n <= c && i < in.size(); ++n) out.push_back(in[i++]);
    } else if (c != -128 && i < in.size()) {
      out.insert(out.end(), size_t(1 - c), in[i++]);
    }
  }
  return out;
}

// An engine bitmap of a format, top-down or bottom-up, with pixel values
// given by `value(x, y)`.
template <typename F>
HBITMAP MakeBitmap(ULONG format, LONG w, LONG h, bool topDown, F value) {
  HBITMAP bm = EngCreateBitmap(SIZEL{w, h}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      RECTL r{x, y, x + 1, y + 1};
      EngEraseSurface(so, &r, value(x, y));
    }
  }
  EngUnlockSurface(so);
  return bm;
}

// One decoded image: its BeginImage, its blocks and its pixels as device
// colours (red high, blue low), row by row.
struct DecodedImage {
  const xl::Operator* begin = nullptr;
  std::vector<const xl::Operator*> blocks;
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint32_t> colors;
  uint32_t At(int64_t x, int64_t y) const { return colors[size_t(y * width + x)]; }
};

// The nth image of a page; the colour space is the last SetColorSpace
// before its BeginImage, or RGB (what a page starts with). JPEG blocks are not decoded here.
inline DecodedImage DecodeImage(const xl::Operators& ops, size_t nth = 0) {
  DecodedImage img;
  const xl::Operator* space = nullptr;
  size_t seen = 0;
  size_t i = 0;
  for (; i < ops.size(); ++i) {
    if (ops[i].name == "SetColorSpace") space = &ops[i];
    if (ops[i].name == "BeginImage" && seen++ == nth) break;
  }
  if (i == ops.size()) {
    ADD_FAILURE() << "no image " << nth << "\n" << ops.Dump();
    return img;
  }
  img.begin = &ops[i];
  img.width = img.begin->Int("SourceWidth");
  img.height = img.begin->Int("SourceHeight");
  const int64_t mapping = img.begin->Enum("ColorMapping");
  const int64_t depth = img.begin->Enum("ColorDepth");
  const int64_t cs = space ? space->Enum("ColorSpace") : 2;
  const int bits = mapping == 1 ? (depth == 0 ? 1 : depth == 1 ? 4 : 8) : (cs == 2 ? 24 : 8);
  std::vector<int64_t> palette;
  if (mapping == 1 && space) palette = space->Ints("PaletteData");
  std::vector<uint8_t> data;
  size_t rowBytes = 0;
  for (++i; i < ops.size() && ops[i].name != "EndImage"; ++i) {
    if (ops[i].name != "ReadImage") continue;
    img.blocks.push_back(&ops[i]);
    const int64_t mode = ops[i].Enum("CompressMode");
    const int64_t pad = ops[i].Has("PadBytesMultiple") ? ops[i].Int("PadBytesMultiple") : 4;
    const size_t raw = size_t((img.width * bits + 7) / 8);
    rowBytes = pad > 1 ? (raw + size_t(pad) - 1) / size_t(pad) * size_t(pad) : raw;
    std::vector<uint8_t> block = ops[i].data.value_or(std::vector<uint8_t>{});
    if (mode == 1) block = UnpackBits(block);
    if (mode != 0 && mode != 1) return img;  // JPEG and the planes: sizes only
    data.insert(data.end(), block.begin(), block.end());
  }
  EXPECT_GE(data.size(), rowBytes * size_t(img.height));
  if (data.size() < rowBytes * size_t(img.height)) return img;
  for (int64_t y = 0; y < img.height; ++y) {
    const uint8_t* row = data.data() + size_t(y) * rowBytes;
    for (int64_t x = 0; x < img.width; ++x) {
      uint32_t v;
      if (bits == 24) {
        v = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
      } else if (bits == 8) {
        v = row[x];
      } else {
        v = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
      }
      uint32_t c;
      if (mapping == 1) {
        const size_t n = cs == 2 ? 3 : 1;
        const size_t at = size_t(v) * n;
        c = n == 3 ? uint32_t(palette.at(at)) << 16 | uint32_t(palette.at(at + 1)) << 8 | uint32_t(palette.at(at + 2))
                   : uint32_t(palette.at(at)) * 0x010101u;
      } else {
        c = bits == 24 ? v : v * 0x010101u;
      }
      img.colors.push_back(c);
    }
  }
  return img;
}

class ImageTest : public EncoderTest {
 protected:
  void SetUp() override {
    EncoderTest::SetUp();
    Device();
  }
  void TearDown() override {
    for (XLATEOBJ* x : xlates_) gdi::DeleteXlate(x);
    for (HBITMAP b : bitmaps_) EngDeleteSurface(reinterpret_cast<HSURF>(b));
    EncoderTest::TearDown();
  }
  // The device surface of the current PDEV (call again after Bytes()).
  SURFOBJ* Device() {
    device_ = SURFOBJ{};
    device_.dhpdev = reinterpret_cast<DHPDEV>(pdev());
    device_.hdev = hdev_;
    device_.iType = STYPE_DEVICE;
    device_.iBitmapFormat = BMF_24BPP;
    device_.sizlBitmap = SIZEL{4960, 7016};
    // High-colour sources keep the page's orientation unless a test asks
    // for the quarter turn (the sample turns them on its A4 portrait).
    SetItem(pdev(), kItemBitmapRotation, 0);
    return &device_;
  }
  template <typename F>
  SURFOBJ* Bitmap(ULONG format, LONG w, LONG h, bool topDown, F value) {
    bitmaps_.push_back(MakeBitmap(format, w, h, topDown, value));
    return EngLockSurface(reinterpret_cast<HSURF>(bitmaps_.back()));
  }
  XLATEOBJ* Xlate(gdi::XlateKind kind, const std::vector<ULONG>& table = {}) {
    xlates_.push_back(gdi::CreateXlate(kind, table));
    return xlates_.back();
  }
  // The page body written since the last call, decoded.
  xl::Stream Page() {
    xl::Stream s = DecodeAsPage();
    Device();
    return s;
  }

  SURFOBJ device_{};
  std::vector<HBITMAP> bitmaps_;
  std::vector<XLATEOBJ*> xlates_;
};

}  // namespace rendertest
