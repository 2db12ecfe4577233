// PNG and JPEG files read into DIBs: every PNG colour type to the DIB depth
// and colour table it becomes, JPEG gray and colour, and damaged or
// oversized files refused with a message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <zlib.h>

#include "image_file.h"
#include "image_writer.h"
#include "kernel/clock.h"
#include "testing/state_dir.h"

namespace pxlprint {
namespace {

using ::testing::HasSubstr;
using Rows = std::vector<std::vector<uint8_t>>;

// The colour of DIB pixel (x, y) as 0xRRGGBB, through its colour table.
uint32_t Colour(const DibImage& d, int x, int y) {
  const BYTE* row = d.bits.data() + size_t(y) * size_t(d.Stride());
  if (d.bitCount == 24) return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
  const unsigned bit = unsigned(x) * unsigned(d.bitCount);
  const unsigned v = (row[bit / 8] >> (8 - d.bitCount - bit % 8)) & ((1u << d.bitCount) - 1);
  EXPECT_LT(v, d.palette.size());
  if (v >= d.palette.size()) return 0xDEAD;
  const RGBQUAD& q = d.palette[v];
  return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

uint32_t Gray(unsigned v) { return v * 0x010101u; }

class ImageFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  pxltest::ScopedStateDir dir_;
};

// One PNG of a colour type and depth, 4 x 2 pixels, and what it must read as.
struct PngCase {
  const char* what;
  int colorType;
  int depth;
  Rows rows;
  std::vector<imagewriter::Rgb> palette;
  std::vector<uint8_t> alpha;
  int bitCount;        // of the DIB
  size_t paletteSize;  // 0: none
  std::function<uint32_t(int x, int y)> pixel;
};

TEST_F(ImageFileTest, EachPngColourTypeBecomesItsDib) {
  const std::vector<imagewriter::Rgb> four = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  const PngCase cases[] = {
      {"gray 1 bit: a 1-bit DIB, black and white", PNG_COLOR_TYPE_GRAY, 1, {{0xA0}, {0x50}}, {}, {}, 1, 2,
       [](int x, int y) { return (x + y) % 2 == 0 ? 0xFFFFFFu : 0u; }},
      {"gray 2 bits: 4 grays", PNG_COLOR_TYPE_GRAY, 2, {{0x1B}, {0xE4}}, {}, {}, 4, 4,
       [](int x, int y) { return Gray(unsigned(y == 0 ? x : 3 - x) * 85); }},
      {"gray 4 bits: 16 grays", PNG_COLOR_TYPE_GRAY, 4, {{0x0F, 0x58}, {0xF0, 0x85}}, {}, {}, 4, 16,
       [](int x, int y) {
         static constexpr unsigned v[2][4] = {{0, 15, 5, 8}, {15, 0, 8, 5}};
         return Gray(v[y][x] * 17);
       }},
      {"gray 8 bits", PNG_COLOR_TYPE_GRAY, 8, {{0, 1, 128, 255}, {7, 8, 9, 10}}, {}, {}, 8, 256,
       [](int x, int y) { return Gray(y == 0 ? (x == 0 ? 0 : x == 1 ? 1 : x == 2 ? 128 : 255) : unsigned(7 + x)); }},
      {"gray 16 bits: the high byte", PNG_COLOR_TYPE_GRAY, 16,
       {{0x12, 0xFF, 0x80, 0x01, 0, 0, 0xFF, 0xFF}, {1, 2, 3, 4, 5, 6, 7, 8}}, {}, {}, 8, 256,
       [](int x, int y) {
         static constexpr unsigned v[2][4] = {{0x12, 0x80, 0, 0xFF}, {1, 3, 5, 7}};
         return Gray(v[y][x]);
       }},
      {"palette 2 bits: a 4-bit DIB with the file's colours", PNG_COLOR_TYPE_PALETTE, 2, {{0x1B}, {0xE4}}, four, {}, 4,
       4,
       [four](int x, int y) {
         const auto c = four[size_t(y == 0 ? x : 3 - x)];
         return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
       }},
      {"palette 8 bits, one entry half transparent: mixed with white", PNG_COLOR_TYPE_PALETTE, 8,
       {{0, 1, 2, 3}, {3, 2, 1, 0}}, four, {255, 128}, 8, 4,
       [](int x, int y) {
         const int i = y == 0 ? x : 3 - x;
         static constexpr uint32_t c[4] = {0xFF0000, 0x7FFF7F, 0x0000FF, 0x0A141E};
         return c[i];
       }},
      {"RGB 8 bits", PNG_COLOR_TYPE_RGB, 8,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}}, {}, {}, 24, 0,
       [](int x, int y) {
         static constexpr uint32_t c[2][4] = {{0x010203, 0x040506, 0x070809, 0x0A0B0C},
                                              {0xFF0000, 0x00FF00, 0x0000FF, 0x090909}};
         return c[y][x];
       }},
      {"RGB 16 bits: the high bytes", PNG_COLOR_TYPE_RGB, 16,
       {std::vector<uint8_t>(24, 0xAB), std::vector<uint8_t>(24, 0x01)}, {}, {}, 24, 0,
       [](int, int y) { return y == 0 ? 0xABABABu : 0x010101u; }},
      {"RGBA: composited over white", PNG_COLOR_TYPE_RGB_ALPHA, 8,
       {{255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 128, 0, 0, 255, 255}, std::vector<uint8_t>(16, 255)}, {}, {}, 24, 0,
       [](int x, int y) {
         static constexpr uint32_t c[4] = {0xFF0000, 0xFFFFFF, 0x7F7F7F, 0x0000FF};
         return y == 0 ? c[x] : 0xFFFFFFu;
       }},
      {"gray with alpha: 8-bit gray over white", PNG_COLOR_TYPE_GRAY_ALPHA, 8,
       {{0, 255, 0, 0, 0, 128, 200, 255}, {0, 0, 0, 0, 0, 0, 0, 0}}, {}, {}, 8, 256,
       [](int x, int y) {
         static constexpr unsigned v[4] = {0, 255, 127, 200};
         return y == 0 ? Gray(v[x]) : 0xFFFFFFu;
       }},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("case.png");
    ASSERT_TRUE(imagewriter::WritePng(path, 4, 2, c.colorType, c.depth, c.rows, c.palette, c.alpha));
    DibImage dib;
    std::string error;
    ASSERT_TRUE(ReadImageFile(path, &dib, &error)) << error;
    EXPECT_EQ(dib.width, 4);
    EXPECT_EQ(dib.height, 2);
    EXPECT_EQ(dib.bitCount, c.bitCount);
    EXPECT_EQ(dib.palette.size(), c.paletteSize);
    EXPECT_EQ(dib.bits.size(), size_t(dib.Stride()) * 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Colour(dib, x, y), c.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(ImageFileTest, RowsArePaddedToFourBytes) {
  // 9 pixels of 1 bit: two bytes of bits in a row of four.
  Rows rows(3, std::vector<uint8_t>{0xFF, 0x80});
  ASSERT_TRUE(imagewriter::WritePng(Path("wide.png"), 9, 3, PNG_COLOR_TYPE_GRAY, 1, rows));
  DibImage dib;
  std::string error;
  ASSERT_TRUE(ReadImageFile(Path("wide.png"), &dib, &error)) << error;
  EXPECT_EQ(dib.Stride(), 4);
  EXPECT_EQ(dib.bits[0], 0xFF);
  EXPECT_EQ(dib.bits[1], 0x80);
  EXPECT_EQ(dib.bits[2], 0);
  // The header the DIB hands out: top-down, with its table.
  const std::vector<BYTE> info = dib.Info();
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
  EXPECT_EQ(h->biHeight, -3);
  EXPECT_EQ(h->biBitCount, 1);
  EXPECT_EQ(h->biClrUsed, 2u);
}

TEST_F(ImageFileTest, JpegGrayAndColour) {
  Rows gray(8, std::vector<uint8_t>(16, 200));
  ASSERT_TRUE(imagewriter::WriteJpeg(Path("gray.jpg"), 16, 8, 1, gray, 95));
  Rows colour(8, std::vector<uint8_t>(48));
  for (auto& r : colour) {
    for (size_t x = 0; x < 16; ++x) r[3 * x] = 220, r[3 * x + 1] = 30, r[3 * x + 2] = 40;
  }
  ASSERT_TRUE(imagewriter::WriteJpeg(Path("colour.jpg"), 16, 8, 3, colour, 95));
  DibImage dib;
  std::string error;
  ASSERT_TRUE(ReadImageFile(Path("gray.jpg"), &dib, &error)) << error;
  EXPECT_EQ(dib.bitCount, 8);
  EXPECT_EQ(dib.palette.size(), 256u);
  EXPECT_NEAR(double(Colour(dib, 5, 5) & 0xFF), 200, 3);
  ASSERT_TRUE(ReadImageFile(Path("colour.jpg"), &dib, &error)) << error;
  EXPECT_EQ(dib.bitCount, 24);
  EXPECT_EQ(dib.width, 16);
  EXPECT_EQ(dib.height, 8);
  const uint32_t c = Colour(dib, 7, 3);
  EXPECT_NEAR(double(c >> 16), 220, 8);  // red stays red: the DIB's bytes are blue, green, red
  EXPECT_NEAR(double((c >> 8) & 0xFF), 30, 8);
  EXPECT_NEAR(double(c & 0xFF), 40, 8);
}

// Rows decoded straight into memory the caller places (the print host's DIB
// section) are the rows of a plain read, and `bits` stays empty; memory that
// cannot be had fails the read.
TEST_F(ImageFileTest, RowsGoWhereTheCallerPlacesThem) {
  Rows colour(8, std::vector<uint8_t>(48));
  for (size_t y = 0; y < colour.size(); ++y) {
    for (size_t x = 0; x < 48; ++x) colour[y][x] = uint8_t(17 * x + 3 * y);
  }
  ASSERT_TRUE(imagewriter::WriteJpeg(Path("placed.jpg"), 16, 8, 3, colour, 95));
  ASSERT_TRUE(imagewriter::WritePng(Path("placed.png"), 5, 3, PNG_COLOR_TYPE_RGB, 8,
                                    Rows(3, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})));
  for (const char* name : {"placed.jpg", "placed.png"}) {
    SCOPED_TRACE(name);
    DibImage plain, placed;
    std::string error;
    ASSERT_TRUE(ReadImageFile(Path(name), &plain, &error)) << error;
    std::vector<BYTE> memory;
    placed.place = [&](const DibImage& header) {
      EXPECT_EQ(header.width, plain.width);
      EXPECT_EQ(header.bitCount, plain.bitCount);
      memory.assign(size_t(header.Stride()) * size_t(header.height), 0xEE);  // not zero: the pads are cleared
      return memory.data();
    };
    ASSERT_TRUE(ReadImageFile(Path(name), &placed, &error)) << error;
    EXPECT_TRUE(placed.bits.empty());
    EXPECT_EQ(memory, plain.bits);
    DibImage refused;
    refused.place = [](const DibImage&) -> BYTE* { return nullptr; };
    EXPECT_FALSE(ReadImageFile(Path(name), &refused, &error));
    EXPECT_EQ(error, "out of memory");
  }
}

// A picture read again (a logo on every page) reads as before, into plain
// or placed memory; a file rewritten under the same name reads as its new
// pixels, and pictures read in turn each read as their own.
TEST_F(ImageFileTest, PictureReadAgainReadsAsItsFileNow) {
  auto write = [&](const std::string& name, uint8_t shade) {
    return imagewriter::WritePng(Path(name), 3, 2, PNG_COLOR_TYPE_RGB, 8, Rows(2, std::vector<uint8_t>(9, shade)));
  };
  auto read = [&](const std::string& name, bool placed) {
    DibImage dib;
    std::vector<BYTE> memory;
    if (placed) {
      dib.place = [&](const DibImage& header) {
        memory.assign(size_t(header.Stride()) * size_t(header.height), 0xEE);
        return memory.data();
      };
    }
    std::string error;
    EXPECT_TRUE(ReadImageFile(Path(name), &dib, &error)) << error;
    if (placed) dib.bits = memory;
    return dib.bits.empty() ? 0xDEADu : Colour(dib, 2, 1);
  };
  ASSERT_TRUE(write("logo.png", 0x40));
  ASSERT_TRUE(write("other.png", 0x80));
  for (bool placed : {false, true, false}) {
    EXPECT_EQ(read("logo.png", placed), Gray(0x40));
    EXPECT_EQ(read("other.png", placed), Gray(0x80));
  }
  ASSERT_TRUE(write("logo.png", 0xC0));
  EXPECT_EQ(read("logo.png", true), Gray(0xC0));
  EXPECT_EQ(read("other.png", false), Gray(0x80));
}

// A picture read a band of rows at a time, into memory whose pads held
// other bytes, is the picture read whole, whatever the band's height: rows
// straight from the decoder (packed and whole-byte), rows converted (alpha,
// 2-bit pixels), an interlaced PNG's passes, a progressive JPEG's scans and
// a JPEG's restart intervals. Past its last row the reader reads nothing.
TEST_F(ImageFileTest, PictureReadInBandsIsThePictureReadWhole) {
  constexpr int kWidth = 13, kHeight = 11;
  struct Case {
    const char* what;
    bool png;
    int type;  // PNG colour type, or JPEG components
    int depth;
    bool interlaced;
    imagewriter::JpegCoding coding;
  };
  const Case cases[] = {
      {"PNG gray 1 bit", true, PNG_COLOR_TYPE_GRAY, 1, false, {}},
      {"PNG gray 2 bits", true, PNG_COLOR_TYPE_GRAY, 2, false, {}},
      {"PNG gray 4 bits", true, PNG_COLOR_TYPE_GRAY, 4, false, {}},
      {"PNG gray 8 bits", true, PNG_COLOR_TYPE_GRAY, 8, false, {}},
      {"PNG gray 16 bits", true, PNG_COLOR_TYPE_GRAY, 16, false, {}},
      {"PNG palette 1 bit", true, PNG_COLOR_TYPE_PALETTE, 1, false, {}},
      {"PNG palette 2 bits", true, PNG_COLOR_TYPE_PALETTE, 2, false, {}},
      {"PNG palette 4 bits", true, PNG_COLOR_TYPE_PALETTE, 4, false, {}},
      {"PNG palette 8 bits, with transparency", true, PNG_COLOR_TYPE_PALETTE, 8, false, {}},
      {"PNG RGB 8 bits", true, PNG_COLOR_TYPE_RGB, 8, false, {}},
      {"PNG RGB 16 bits", true, PNG_COLOR_TYPE_RGB, 16, false, {}},
      {"PNG RGBA", true, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}},
      {"PNG gray with alpha", true, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}},
      {"interlaced PNG gray 1 bit", true, PNG_COLOR_TYPE_GRAY, 1, true, {}},
      {"interlaced PNG palette 2 bits", true, PNG_COLOR_TYPE_PALETTE, 2, true, {}},
      {"interlaced PNG RGB", true, PNG_COLOR_TYPE_RGB, 8, true, {}},
      {"interlaced PNG RGBA of 16 bits", true, PNG_COLOR_TYPE_RGB_ALPHA, 16, true, {}},
      {"JPEG gray", false, 1, 8, false, {}},
      {"JPEG colour", false, 3, 8, false, {}},
      {"progressive JPEG", false, 3, 8, false, {true, 0}},
      {"JPEG with a restart marker every row of blocks", false, 3, 8, false, {false, 1}},
      {"progressive gray JPEG with restart markers", false, 1, 8, false, {true, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int channels = !c.png                                      ? c.type
                         : c.type == PNG_COLOR_TYPE_RGB             ? 3
                         : c.type == PNG_COLOR_TYPE_RGB_ALPHA       ? 4
                         : c.type == PNG_COLOR_TYPE_GRAY_ALPHA      ? 2
                                                                    : 1;
    const size_t rowBytes = (size_t(kWidth) * size_t(channels) * size_t(c.depth) + 7) / 8;
    Rows rows(kHeight, std::vector<uint8_t>(rowBytes));
    for (size_t y = 0; y < rows.size(); ++y) {
      for (size_t x = 0; x < rowBytes; ++x) rows[y][x] = uint8_t((x * 37 + y * 101) ^ (x * y * 13));
    }
    std::vector<imagewriter::Rgb> palette;
    std::vector<uint8_t> alpha;
    if (c.type == PNG_COLOR_TYPE_PALETTE && c.png) {
      for (int i = 0; i < 1 << c.depth; ++i) palette.push_back({uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)});
      if (c.depth == 8) alpha = {0, 128, 255, 40};
    }
    const std::string path = Path(c.png ? "band.png" : "band.jpg");
    ASSERT_TRUE(c.png ? imagewriter::WritePng(path, kWidth, kHeight, c.type, c.depth, rows, palette, alpha,
                                              c.interlaced)
                      : imagewriter::WriteJpeg(path, kWidth, kHeight, c.type, rows, 90, c.coding));
    DibImage whole;
    std::string error;
    ASSERT_TRUE(ReadImageFile(path, &whole, &error)) << error;
    const size_t stride = size_t(whole.Stride());
    for (int band : {1, 2, 5, kHeight}) {
      SCOPED_TRACE("bands of " + std::to_string(band) + " rows");
      PictureReader reader;
      ASSERT_TRUE(reader.Open(path, &error)) << error;
      EXPECT_EQ(reader.Header().bitCount, whole.bitCount);
      EXPECT_EQ(reader.Header().palette.size(), whole.palette.size());
      EXPECT_EQ(reader.Streams(), !c.interlaced);
      std::vector<BYTE> bits;
      for (int first = 0; first < kHeight; first += band) {
        const int n = std::min(band, kHeight - first);
        std::vector<BYTE> memory(size_t(n) * stride, 0xEE);
        ASSERT_TRUE(reader.ReadRows(n, memory.data(), stride, &error)) << error;
        bits.insert(bits.end(), memory.begin(), memory.end());
      }
      EXPECT_EQ(bits, whole.bits);
      BYTE spare[64];
      EXPECT_FALSE(reader.ReadRows(1, spare, stride, &error));
    }
  }
}

// A file read is known again while it holds the bytes it was read from: a
// file written just now is known by a digest of its bytes, so that the
// same name rewritten at once, in the same size and within the same tick of
// the file system's clock, is not taken for it; once the file's times have
// settled, it is known by its place and times, and a file put in its place
// is not it.
TEST_F(ImageFileTest, AFileReadIsKnownAgainWhileItHoldsTheSameBytes) {
  auto write = [&](const std::string& name, uint8_t shade) {
    return imagewriter::WritePng(Path(name), 3, 2, PNG_COLOR_TYPE_RGB, 8, Rows(2, std::vector<uint8_t>(9, shade)));
  };
  auto identify = [&](const std::string& name) {
    PictureReader reader;
    std::string error;
    BYTE rows[32];
    FileIdentity id;
    EXPECT_TRUE(reader.Open(Path(name), &error) && reader.ReadRows(2, rows, 12, &error) &&
                reader.Identity(&id, &error))
        << error;
    return id;
  };
  ASSERT_TRUE(write("logo.png", 0x40));
  FileIdentity recent = identify("logo.png");
  EXPECT_TRUE(recent.digested);
  EXPECT_TRUE(StillTheFile(&recent, Path("logo.png")));
  ASSERT_TRUE(write("logo.png", 0x80));
  EXPECT_FALSE(StillTheFile(&recent, Path("logo.png")));
  EXPECT_FALSE(StillTheFile(&recent, Path("absent.png")));

  // The clock some seconds after the file's last change.
  recent = identify("logo.png");
  struct stat st {};
  ASSERT_EQ(::stat(Path("logo.png").c_str(), &st), 0);
  const uint64_t later = (uint64_t(st.st_ctim.tv_sec) + 10) * 10'000'000 + 116444736000000000ull;
  const FILETIME ft{DWORD(later), DWORD(later >> 32)};
  SYSTEMTIME now{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &now));
  struct RealClockAfter {
    ~RealClockAfter() { pxl::UseRealClock(); }
  } realClockAfter;
  pxl::FreezeClock(now, 0);
  EXPECT_TRUE(StillTheFile(&recent, Path("logo.png")));
  EXPECT_FALSE(recent.digested) << "settled: known by its times from now on";
  EXPECT_TRUE(StillTheFile(&recent, Path("logo.png")));
  FileIdentity settled = identify("logo.png");
  EXPECT_FALSE(settled.digested);
  EXPECT_TRUE(StillTheFile(&settled, Path("logo.png")));
  ASSERT_TRUE(write("other.png", 0x80));
  ASSERT_EQ(std::rename(Path("other.png").c_str(), Path("logo.png").c_str()), 0);
  EXPECT_FALSE(StillTheFile(&settled, Path("logo.png"))) << "another file of the same bytes in its place";
}

// A PNG header of any size, with correct checksums, and an empty first
// image data chunk: the decoder reads the size before it reads any data.
std::string PngHeader(uint32_t width, uint32_t height) {
  std::string ihdr = "IHDR";
  for (uint32_t v : {width, height}) {
    for (int s = 24; s >= 0; s -= 8) ihdr += char((v >> s) & 0xFF);
  }
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  const uint32_t crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), uInt(ihdr.size())));
  std::string out = "\x89PNG\r\n\x1a\n";
  out += std::string("\x00\x00\x00\x0d", 4) + ihdr;
  for (int s = 24; s >= 0; s -= 8) out += char((crc >> s) & 0xFF);
  const uint32_t idat = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4));
  out += std::string("\x00\x00\x00\x00IDAT", 8);
  for (int s = 24; s >= 0; s -= 8) out += char((idat >> s) & 0xFF);
  return out;
}

TEST_F(ImageFileTest, RefusesDamagedAndOversizedFilesWithAReason) {
  ASSERT_TRUE(imagewriter::WritePng(Path("good.png"), 64, 64, PNG_COLOR_TYPE_RGB, 8,
                                    Rows(64, std::vector<uint8_t>(192, 7))));
  Rows rows(64, std::vector<uint8_t>(192));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < 192; ++x) rows[y][x] = uint8_t(x * y);
  }
  ASSERT_TRUE(imagewriter::WriteJpeg(Path("good.jpg"), 64, 64, 3, rows, 90));
  const std::string png = ReadBytes("good.png"), jpeg = ReadBytes("good.jpg");
  std::string flipped = png;
  flipped[40] = char(flipped[40] ^ 0x55);  // inside the image data
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"neither format", "GIF89a....", "neither a PNG nor a JPEG file"},
      {"PNG cut short", png.substr(0, png.size() / 2), "damaged PNG"},
      {"PNG data damaged", flipped, "damaged PNG"},
      {"PNG of no width", PngHeader(0, 10), "damaged PNG"},
      {"PNG of a huge size", PngHeader(100000, 100000), "beyond the limit of 30000 pixels a side"},
      {"PNG of too many pixels", PngHeader(20000, 20000), "40000000 pixels in all"},
      {"JPEG cut in its header", jpeg.substr(0, 200), "damaged JPEG"},
      {"JPEG without its end", jpeg.substr(0, jpeg.size() - 300), "damaged JPEG: Premature end of JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("bad", c.bytes);
    DibImage dib;
    std::string error;
    EXPECT_FALSE(ReadImageFile(Path("bad"), &dib, &error));
    EXPECT_THAT(error, HasSubstr(c.reason));
  }
  DibImage dib;
  std::string error;
  EXPECT_FALSE(ReadImageFile(Path("missing.png"), &dib, &error));
  EXPECT_THAT(error, HasSubstr("cannot open the file"));
  // A CMYK JPEG is refused rather than printed in wrong colours.
  ASSERT_TRUE(imagewriter::WriteJpeg(Path("cmyk.jpg"), 8, 8, 4, Rows(8, std::vector<uint8_t>(32, 100)), 90));
  EXPECT_FALSE(ReadImageFile(Path("cmyk.jpg"), &dib, &error));
  EXPECT_THAT(error, HasSubstr("a CMYK JPEG is not taken"));
}

}  // namespace
}  // namespace pxlprint
