// PackBits, the row operations and the block sizes, and the compression
// chosen per block in the stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image_fixture.h"
#include "jpeg_size.h"

namespace rendertest {
namespace {


std::vector<uint8_t> Pack(const std::vector<uint8_t>& in) {
  // A one-byte literal before each pair makes three bytes four: room for
  // twice the input is plenty.
  std::vector<uint8_t> out(in.size() * 2 + 2);
  const DWORD n = PackBitsEncode(out.data(), in.data(), DWORD(in.size()));
  EXPECT_EQ(PackBitsEncode(nullptr, in.data(), DWORD(in.size())), n);
  out.resize(n);
  return out;
}

TEST(PackBits, RunsAndRoundTrips) {
  EXPECT_EQ(Pack(std::vector<uint8_t>(130, 7)), (std::vector<uint8_t>{uint8_t(-126), 7, uint8_t(-2), 7}));
  EXPECT_EQ(Pack({1, 2, 3, 3, 4}), (std::vector<uint8_t>{1, 1, 2, uint8_t(-1), 3, 0, 4}));
  EXPECT_EQ(Pack({9}), (std::vector<uint8_t>{0, 9}));
  // Rows longer than 65535 bytes keep every byte.
  for (size_t size : {size_t(65535), size_t(65536), size_t(200003)}) {
    std::vector<uint8_t> row(size);
    for (size_t i = 0; i < size; ++i) row[i] = uint8_t(i % 7 < 3 ? 0x55 : i * 31);
    EXPECT_EQ(UnpackBits(Pack(row)), row) << size;
  }
}

// PackBits by the rule, one byte at a time: the encoder scans words and
// must give the same bytes for every shape of input.
std::vector<uint8_t> PackByRule(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < 127 && in[i + run] == in[i]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(1 - int(run)));
      out.push_back(in[i]);
      i += run;
      continue;
    }
    size_t n = 1;
    while (i + n < in.size() && n < 127 && !(i + n + 1 < in.size() && in[i + n] == in[i + n + 1])) ++n;
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), in.begin() + ptrdiff_t(i), in.begin() + ptrdiff_t(i + n));
    i += n;
  }
  return out;
}

TEST(PackBits, SameBytesAsTheRuleForEveryShape) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  // Literal runs ended by a pair at every offset of a word and beyond 127,
  // and repeat runs around the 127 limit, each at every length of tail.
  for (size_t len = 0; len <= 40; ++len) {
    for (size_t pair = 0; pair <= len; ++pair) {
      std::vector<uint8_t> v(len);
      for (size_t i = 0; i < len; ++i) v[i] = uint8_t(i * 37 + 1);
      if (pair + 1 < len) v[pair + 1] = v[pair];
      inputs.emplace_back("pair at " + std::to_string(pair) + " of " + std::to_string(len), v);
    }
  }
  for (size_t run : {2, 7, 8, 9, 16, 126, 127, 128, 129, 254, 255, 256}) {
    for (size_t tail : {0, 1, 2, 7, 8, 9}) {
      std::vector<uint8_t> v(run, 0xAA);
      for (size_t i = 0; i < tail; ++i) v.push_back(uint8_t(i * 41 + 3));
      inputs.emplace_back("run " + std::to_string(run) + " tail " + std::to_string(tail), v);
    }
  }
  for (size_t len : {126, 127, 128, 129, 300, 1000}) {
    std::vector<uint8_t> v(len);
    for (size_t i = 0; i < len; ++i) v[i] = uint8_t(i * 37 + 1);
    inputs.emplace_back("literal " + std::to_string(len), v);
  }
  // Noise over a few values: runs and literals of every length mixed.
  uint32_t noise = 99;
  for (int k = 0; k < 200; ++k) {
    std::vector<uint8_t> v(size_t(k * 7 % 500));
    for (uint8_t& b : v) {
      noise = noise * 1103515245 + 12345;
      b = uint8_t((noise >> 16) % (k % 2 ? 3 : 200));
    }
    inputs.emplace_back("noise " + std::to_string(k), v);
  }
  for (const auto& [what, in] : inputs) {
    EXPECT_EQ(Pack(in), PackByRule(in)) << what;
  }
}

// The count of equal bytes at the chosen places of three-byte pixels, the
// pairs a block's compression is judged by: the same as one byte at a time
// for every length around the steps of sixteen, every set of places, and
// bytes that are all alike, none alike or alike here and there.
TEST(PackBits, EqualBytesAreCountedAtTheirPlaces) {
  uint32_t noise = 7;
  std::vector<uint8_t> a(4200), b(4200);
  for (int fill = 0; fill < 3; ++fill) {
    for (size_t i = 0; i < a.size(); ++i) {
      noise = noise * 1103515245 + 12345;
      a[i] = fill == 0 ? 9 : uint8_t(i * 7);
      b[i] = fill == 0 ? 9 : fill == 1 ? uint8_t(i * 7 + 1) : (noise >> 16) % 3 ? a[i] : uint8_t(a[i] + 1);
    }
    for (unsigned places = 0; places < 8; ++places) {
      for (DWORD n : {0u, 1u, 15u, 16u, 17u, 47u, 48u, 49u, 255u * 16u, 255u * 16u + 5u, 699u}) {
        uint64_t want = 0;
        for (DWORD x = 0; x < n; ++x) want += ((places >> (x % 3)) & 1) && a[x] == b[x];
        EXPECT_EQ(CountEqualBytes(a.data(), b.data(), n, places), want)
            << "fill " << fill << " places " << places << " length " << n;
      }
    }
  }
}

// The byte exchange that turns blue, green, red into red, green, blue, in
// place and into another buffer, for row lengths around its steps of four
// and five pixels; the processor's form and the portable one.
TEST(RowOperations, ReverseBgrAtEveryLength) {
  struct Form {
    const char* what;
    void (*reverse)(const BYTE*, BYTE*, DWORD);
  };
  for (const Form& f : {Form{"processor", &ReverseBgr}, Form{"portable", &ReverseBgrPortable}}) {
    for (DWORD pixels = 0; pixels <= 23; ++pixels) {
      SCOPED_TRACE(testing::Message() << f.what << ", " << pixels << " pixels");
      std::vector<BYTE> in(size_t(pixels) * 3), want(in.size());
      for (size_t i = 0; i < in.size(); ++i) in[i] = BYTE(i + 1);
      for (size_t p = 0; p < pixels; ++p) {
        want[3 * p] = in[3 * p + 2], want[3 * p + 1] = in[3 * p + 1], want[3 * p + 2] = in[3 * p];
      }
      std::vector<BYTE> out(in.size() + 1, 0xEE), inPlace = in;
      f.reverse(in.data(), out.data(), pixels);
      f.reverse(inPlace.data(), inPlace.data(), pixels);
      EXPECT_EQ(std::vector<BYTE>(out.begin(), out.end() - 1), want);
      EXPECT_EQ(out.back(), 0xEE);  // nothing written past the row
      EXPECT_EQ(inPlace, want);
    }
  }
}

TEST(RowOperations, ShiftMirrorAndConvert) {
  // The shift reads nothing past the row (the sanitizer sees the exact
  // allocation).
  auto row = std::make_unique<BYTE[]>(2);
  row[0] = 0x0F, row[1] = 0xF0;
  ShiftRowLeft(row.get(), 2, 4);
  EXPECT_EQ(row[0], 0xFF);
  EXPECT_EQ(row[1], 0x00);

  struct MirrorCase {
    int bits;
    DWORD pixels;
    std::vector<BYTE> in, out;
  };
  const MirrorCase cases[] = {
      {1, 8, {0b10110000}, {0b00001101}},
      {1, 5, {0b10110000}, {0b01101000}},
      {1, 11, {0b10000000, 0b00100000}, {0b10000000, 0b00100000}},
      {4, 3, {0x12, 0x30}, {0x32, 0x10}},
      {8, 3, {1, 2, 3}, {3, 2, 1}},
      {24, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
  };
  for (const MirrorCase& c : cases) {
    std::vector<BYTE> r = c.in;
    MirrorRow(r.data(), DWORD(r.size()), c.bits, c.pixels);
    EXPECT_EQ(r, c.out) << c.bits << " bits, " << c.pixels << " pixels";
  }

  EXPECT_EQ(BitsPerPixelOfFormat(BMF_16BPP), 16);
  EXPECT_EQ(BitsPerPixelOfFormat(0), 0);
  EXPECT_EQ(BitsPerPixelOfFormat(7), 0);
}

TEST(RowOperations, YccPlanes) {
  const BYTE rgb[] = {255, 255, 255, 0, 0, 0, 255, 0, 0};
  BYTE planes[9];
  RowToYccPlanes(rgb, planes, 3);
  EXPECT_EQ(planes[0], 255);  // (77 + 150 + 29) x 255 / 256
  EXPECT_EQ(planes[1], 0);
  EXPECT_EQ(planes[2], 76);
  EXPECT_EQ(planes[3], 128);  // white: neutral chroma, +2 and low bits cleared
  EXPECT_EQ(planes[4], 128);
  EXPECT_EQ(planes[5], (128 - 42 + 2) & ~3);  // red: (-43 x 255) / 256 + 128
  EXPECT_EQ(planes[8], 255 & ~3);            // red's Cr: 127 + 128 = 255, capped
}

TEST(BlockSize, WholeImageBlocksAndTheJpegReduction) {
  EXPECT_EQ(ImageBlockBytes(360000, 300, false), 350000u);
  EXPECT_EQ(ImageBlockBytes(300000, 300, true), 300000u);
  EXPECT_EQ(ImageBlockBytes(351000, 300, true), 332500u);  // 350000 would leave 1000 bytes
  EXPECT_EQ(ImageBlockBytes(351000, 300, false), 350000u);
  // Rows longer than a block make blocks of one row; nothing spins.
  EXPECT_EQ(ImageBlockBytes(10'000'000, 400000, true), 400000u);
  EXPECT_EQ(ImageBlockBytes(350001, 350000, true), 350000u);
  EXPECT_EQ(ImageBlockBytes(100, 0, true), 0u);
  // Sizes past 32 bits are computed as they are.
  EXPECT_EQ(ImageBlockBytes(uint64_t(1) << 33, 3 * 60000, false), 350000u);
}

class CompressionTest : public ImageTest {
 protected:
  // A 24-bit colour blit of w x h, decoded: white on the left half (which
  // RLE packs), a smooth colour ramp on the right.
  xl::Stream Blit(LONG w, LONG h) {
    SURFOBJ* src = Bitmap(BMF_24BPP, w, h, true,
                          [w](LONG x, LONG y) { return x < w / 2 ? 0xFFFFFFu : ULONG(x & 0xFF) << 16 | ULONG(y & 0xFF) << 8 | 0x40; });
    RECTL dest{0, 0, w, h};
    POINTL origin{0, 0};
    EXPECT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    return Page();
  }
};

TEST_F(CompressionTest, ChoiceOfCompressionPerBlock) {
  struct Row {
    int rle, ycc, quality;
    LONG w, h;
    std::vector<int64_t> modes;  // CompressMode of each block
  };
  const Row rows[] = {
      {0, 0, 0, 64, 16, {0}},
      {1, 0, 0, 64, 16, {1}},
      {1, 1, 0, 64, 16, {99}},
      {0, 0, 1, 64, 16, {2}},
      {0, 0, 1, 4, 300, {0}},   // too narrow for JPEG
      {0, 0, 1, 20, 10, {0}},   // 600 bytes: too small for JPEG
      {0, 0, 2, 300, 800, {2, 2, 2}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rle " << r.rle << " ycc " << r.ycc << " jpeg " << r.quality << " " << r.w << "x" << r.h);
    SetItem(pdev(), kItemRle, WORD(r.rle));
    SetItem(pdev(), kItemYcc, WORD(r.ycc));
    SetItem(pdev(), kItemJpegQuality, WORD(r.quality));
    xl::Stream s = Blit(r.w, r.h);
    std::vector<int64_t> modes;
    int64_t lines = 0;
    const xl::Operators body = s.Pages().at(0).body;
    const auto reads = body.FindAll("ReadImage");
    // A JPEG block is a whole JPEG stream: when there are several, each is
    // an image of its own, placed below the one before.
    const bool ownImages = reads.size() > 1 && reads[0]->Enum("CompressMode") == 2;
    EXPECT_EQ(body.Count("BeginImage"), ownImages ? reads.size() : 1);
    EXPECT_EQ(body.Count("EndImage"), body.Count("BeginImage"));
    EXPECT_EQ(body.Count("SetCursorRel"), ownImages ? reads.size() - 1 : 0);
    int64_t placed = 0;
    for (const xl::Operator* b : reads) {
      modes.push_back(b->Enum("CompressMode"));
      const int64_t pad = b->Has("PadBytesMultiple") ? b->Int("PadBytesMultiple") : 4;
      if (modes.back() == 2) {
        EXPECT_EQ(pad, 3);
        EXPECT_EQ(JpegSize(*b->data), std::make_pair(int(r.w), int(b->Int("BlockHeight"))));
      }
      EXPECT_EQ(b->Int("StartLine"), ownImages ? 0 : lines);
      lines += b->Int("BlockHeight");
    }
    for (size_t i = 0; i < body.Count("BeginImage"); ++i) {
      const xl::Operator& image = body.Get("BeginImage", i);
      if (ownImages) {
        EXPECT_EQ(image.Int("SourceHeight"), reads[i]->Int("BlockHeight"));
      }
      if (i > 0) {
        EXPECT_EQ(body.Get("SetCursorRel", i - 1).Ints("Point"), (std::vector<int64_t>{0, placed}));
      }
      placed = image.Ints("DestinationSize").at(1);
    }
    EXPECT_EQ(modes, r.modes);
    EXPECT_EQ(lines, r.h);
  }
}

// RLE goes out for a block exactly where PackBits makes its rows shorter
// than they are raw, whatever way the source is read (upright or turned a
// quarter, mirrored or not) and however many equal neighbouring bytes its
// rows hold: none (a photograph's grain, which is known to go out raw
// without being packed to find out), a few (too many to know that, too
// few for PackBits to win) or long runs of them.
TEST_F(CompressionTest, RleGoesOutWherePackBitsIsShorter) {
  struct Picture {
    const char* what;
    int pairsEvery;  // pixels a pair of equal bytes is planted in; 0: none
    int dotsEvery;   // squares of 2 x 2 pixels one gray is planted in; 0: none
    LONG flatRows;   // rows of one gray at the top
  };
  // The dots make a few runs of six bytes a row, either way it is read:
  // just enough for PackBits to win.
  const Picture pictures[] = {{"grain", 0, 0, 0},  {"a few pairs", 9, 0, 0}, {"pairs", 3, 0, 0},
                              {"gray dots", 0, 29, 0}, {"flat band", 0, 0, 30}};
  struct Way {
    bool rotate, mirrorX, mirrorY;
  };
  const Way ways[] = {{false, false, false}, {false, true, false}, {false, false, true}, {true, false, false},
                      {true, true, false},   {true, false, true},  {true, true, true}};
  const LONG w = 90, h = 70;
  SetItem(pdev(), kItemRle, 1);
  SetItem(pdev(), kItemYcc, 0);
  SetItem(pdev(), kItemJpegQuality, 0);
  std::set<int64_t> modes;
  for (const Picture& pic : pictures) {
    for (const Way& way : ways) {
      SCOPED_TRACE(testing::Message() << pic.what << (way.rotate ? " turned" : " upright")
                                      << (way.mirrorX ? " mirrorx" : "") << (way.mirrorY ? " mirrory" : ""));
      SetItem(pdev(), kItemRotateAlways, way.rotate);
      // Channels apart and unlike their neighbours, but for the pairs
      // planted (red and green alike) and the flat rows.
      SURFOBJ* src = Bitmap(BMF_24BPP, w, h, false, [&](LONG x, LONG y) -> ULONG {
        if (y < pic.flatRows) return 0x808080;
        if (pic.dotsEvery > 0 && (x / 2 + y / 2 * 3) % pic.dotsEvery == 0) return 0x010101u * ULONG(0xC0 + x / 2 % 64);
        const ULONG r = ULONG(x * 5 + y * 11) & 0x3F, g = 0x40 | (ULONG(x * 3 + y * 7) & 0x3F),
                    b = 0x80 | (ULONG(x * 13 + y * 3) & 0x3F);
        const bool pair = pic.pairsEvery > 0 && (x * 7 + y) % pic.pairsEvery == 0;
        return (pair ? g : r) << 16 | g << 8 | b;
      });
      RECTL dest{100, 200, 100 + w, 200 + h};
      if (way.mirrorX) std::swap(dest.left, dest.right);
      if (way.mirrorY) std::swap(dest.top, dest.bottom);
      RECTL srcRect{0, 0, w, h};
      ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                                0));
      xl::Stream s = Page();
      const DecodedImage img = DecodeImage(s.Pages().at(0).body);
      ASSERT_EQ(img.colors.size(), size_t(w * h));
      const size_t rowRaw = size_t(img.width) * 3, rowLen = (rowRaw + 3) / 4 * 4;
      const uint8_t zeros[4] = {};
      const DWORD padCode = rowLen > rowRaw ? PackBitsEncode(nullptr, zeros, DWORD(rowLen - rowRaw)) : 0;
      int64_t first = 0;
      for (const xl::Operator* block : img.blocks) {
        // The block's rows as they went out, red first.
        const int64_t n = block->Int("BlockHeight");
        uint64_t packed = 0;
        std::vector<uint8_t> row(rowRaw);
        for (int64_t k = first; k < first + n; ++k) {
          for (int64_t j = 0; j < img.width; ++j) {
            const uint32_t c = img.At(j, k);
            row[size_t(j) * 3] = uint8_t(c >> 16), row[size_t(j) * 3 + 1] = uint8_t(c >> 8), row[size_t(j) * 3 + 2] = uint8_t(c);
          }
          packed += PackBitsEncode(nullptr, row.data(), DWORD(rowRaw)) + padCode;
        }
        EXPECT_EQ(block->Enum("CompressMode"), packed < uint64_t(n) * rowLen ? 1 : 0) << "block at row " << first;
        modes.insert(block->Enum("CompressMode"));
        first += n;
      }
    }
  }
  // Both forms were chosen somewhere.
  EXPECT_EQ(modes, (std::set<int64_t>{0, 1}));
}

// The images of a photograph's JPEG blocks tile its place on the page: each
// block's destination rows follow from its source rows, with no gap and no
// overlap, when the picture is shrunk or stretched; a picture too short on
// the page to give every block a row goes out without JPEG, in one image.
TEST_F(CompressionTest, JpegBlocksTileTheirPlace) {
  struct Case {
    LONG w, h, destH;
    bool jpeg;
  } cases[] = {{300, 800, 800, true}, {300, 800, 333, true}, {300, 800, 1999, true}, {300, 800, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " placed " << c.destH << " rows high");
    SetItem(pdev(), kItemRle, 1);
    SetItem(pdev(), kItemJpegQuality, 2);
    SURFOBJ* src = Bitmap(BMF_24BPP, c.w, c.h, true,
                          [](LONG x, LONG y) { return ULONG(x & 0xFF) << 16 | ULONG(y & 0xFF) << 8 | 0x40; });
    RECTL dest{0, 0, c.w, c.destH};
    RECTL srcRect{0, 0, c.w, c.h};
    ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr, 0));
    xl::Stream s = Page();
    const xl::Operators body = s.Pages().at(0).body;
    const auto images = body.FindAll("BeginImage");
    ASSERT_FALSE(images.empty());
    int64_t rows = 0, blockRows = 0, placed = 0, moved = 0;
    for (const xl::Operator* image : images) {
      rows += image->Int("SourceHeight");
      placed += image->Ints("DestinationSize").at(1);
      EXPECT_GT(image->Ints("DestinationSize").at(1), 0);
    }
    for (const xl::Operator* move : body.FindAll("SetCursorRel")) moved += move->Ints("Point").at(1);
    for (const xl::Operator* b : body.FindAll("ReadImage")) blockRows += b->Int("BlockHeight");
    EXPECT_EQ(rows, blockRows);
    EXPECT_EQ(placed, c.destH);
    EXPECT_EQ(images.size() > 1, c.jpeg);
    EXPECT_EQ(moved, placed - images.back()->Ints("DestinationSize").at(1));
    for (const xl::Operator* b : body.FindAll("ReadImage")) EXPECT_EQ(b->Enum("CompressMode") == 2, c.jpeg);
  }
}

}  // namespace
}  // namespace rendertest
