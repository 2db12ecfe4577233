// What the compressor makes: streams that libjpeg's decoder reads back as
// the block that went in, at the quality the code asks for.
#include <gtest/gtest.h>

#include <algorithm>

#include "jpeg_test_support.h"

namespace {

using jpegtest::Bytes;

enum class Kind { kSmooth, kDetailed };

Bytes MakeImage(Kind kind, unsigned w, unsigned h) {
  return kind == Kind::kSmooth ? jpegtest::SmoothImage(w, h) : jpegtest::DetailedImage(w, h);
}

TEST(Compress, DecodesCloseToTheInputAtEachQualityCode) {
  constexpr unsigned kW = 120, kH = 90;
  struct Case {
    Kind kind;
    DWORD code;
    double min_psnr;
  };
  const Case cases[] = {
      {Kind::kSmooth, 1, 47.0},   {Kind::kSmooth, 2, 43.0},   {Kind::kSmooth, 3, 41.0},
      {Kind::kDetailed, 1, 30.0}, {Kind::kDetailed, 2, 26.0}, {Kind::kDetailed, 3, 22.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.kind == Kind::kSmooth ? "smooth" : "detailed")
                                    << " image, quality code " << c.code);
    const Bytes image = MakeImage(c.kind, kW, kH);
    const auto r = jpegtest::CompressGuarded(image, kH, kW, c.code, kW * kH * 3);
    ASSERT_GT(r.result, 0u);
    ASSERT_TRUE(r.guards_intact);
    // The answer is the length of one complete stream.
    EXPECT_EQ(r.stream[0], 0xFF);
    EXPECT_EQ(r.stream[1], 0xD8);
    EXPECT_EQ(r.stream[r.result - 2], 0xFF);
    EXPECT_EQ(r.stream[r.result - 1], 0xD9);

    const auto d = jpegtest::Decode(r.stream.data(), r.stream.size());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, kW);
    EXPECT_EQ(d.height, kH);
    EXPECT_EQ(d.components, 3);
    const double psnr = jpegtest::Psnr(image, d.pixels);
    EXPECT_GE(psnr, c.min_psnr);
  }
}

// Each code selects its libjpeg quality (95, 80, 60: the first entry of the
// standard luminance table, 16, scales to 2, 6 and 13), and the stream is a
// baseline one that carries its own quantisation and Huffman tables.
TEST(Compress, QualityCodesSelectTheirTablesInABaselineStream) {
  struct Case {
    DWORD code;
    unsigned luma_dc_quant;
  };
  const Case cases[] = {{1, 2}, {2, 6}, {3, 13}};
  const Bytes image = jpegtest::SmoothImage(32, 24);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quality code " << c.code);
    const auto r = jpegtest::CompressGuarded(image, 24, 32, c.code, 64 * 1024);
    ASSERT_GT(r.result, 0u);
    const auto d = jpegtest::Decode(r.stream.data(), r.stream.size());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.luma_dc_quant, c.luma_dc_quant);
    EXPECT_FALSE(d.progressive);
    const auto markers = jpegtest::HeaderMarkers(r.stream.data(), r.stream.size());
    const auto has = [&](BYTE m) { return std::find(markers.begin(), markers.end(), m) != markers.end(); };
    EXPECT_TRUE(has(0xC0)) << "baseline frame header";
    EXPECT_TRUE(has(0xDB)) << "quantisation tables";
    EXPECT_TRUE(has(0xC4)) << "Huffman tables";
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers.back(), 0xDA);
  }
}

// Height and width are 16-bit quantities: higher bits are ignored, and what
// remains must be a size libjpeg can encode.
TEST(Compress, HeightAndWidthAreTakenModulo65536) {
  struct Case {
    DWORD height, width;
    unsigned rows, columns;  // the image that should come out; 0 x 0: answers 0
  };
  const Case cases[] = {
      {1, 1, 1, 1},
      {0x10004, 0x10008, 4, 8},
      {0xFFFF0003, 0x00070005, 3, 5},
      {2, 65500, 2, 65500},        // libjpeg's largest dimension
      {0x10000, 8, 0, 0},          // height 0
      {8, 0x20000, 0, 0},          // width 0
      {0, 0, 0, 0},
      {1, 65535, 0, 0},            // beyond libjpeg's largest dimension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height 0x" << std::hex << c.height << ", width 0x"
                                    << c.width);
    const unsigned h = LOWORD(c.height), w = LOWORD(c.width);
    const Bytes image = jpegtest::SmoothImage(std::max(w, 1u), std::max(h, 1u));
    const auto r = jpegtest::CompressGuarded(image, c.height, c.width, 2, 1 << 20);
    EXPECT_TRUE(r.guards_intact);
    EXPECT_TRUE(jpegtest::NoLeaks());
    if (c.rows == 0) {
      EXPECT_EQ(r.result, 0u);
      continue;
    }
    ASSERT_GT(r.result, 0u);
    const auto d = jpegtest::Decode(r.stream.data(), r.stream.size());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.height, c.rows);
    EXPECT_EQ(d.width, c.columns);
  }
}

// A single pixel still makes a complete stream of a few hundred bytes (the
// tables dominate), and decodes to about the same colour.
TEST(Compress, SinglePixelAtBestQuality) {
  const Bytes pixel = {200, 100, 50};
  const auto r = jpegtest::CompressGuarded(pixel, 1, 1, 1, 4096);
  ASSERT_GT(r.result, 100u);
  EXPECT_LT(r.result, 1000u);
  const auto d = jpegtest::Decode(r.stream.data(), r.stream.size());
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.pixels.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.pixels[i], pixel[i], 3) << "channel " << i;
}

}  // namespace
