// Every way a block can fail answers 0, leaves the memory around the output
// untouched and releases everything the compression took, including when
// libjpeg stops in the middle of the rows with the row buffer in use.
#include <gtest/gtest.h>

#include "jpeg_test_support.h"

namespace {

using jpegtest::Bytes;

TEST(Failure, EveryFailureAnswersZeroAndReleasesMemory) {
  constexpr unsigned kW = 256, kH = 256;
  const Bytes image = jpegtest::DetailedImage(kW, kH);
  struct Case {
    const char* what;
    DWORD height, width, quality, capacity;
  };
  const Case cases[] = {
      {"empty image: no rows (libjpeg stops at the start)", 0, kW, 2, 1 << 20},
      {"empty image: no columns", kH, 0, 2, 1 << 20},
      {"wider than libjpeg can encode", 1, 65501, 2, 1 << 20},
      {"output full while the rows are written", kH, kW, 1, 4096},
      {"output full when the stream is finished", 8, 8, 1, 200},
      {"quality code 0", kH, kW, 0, 1 << 20},
      {"quality code 4", kH, kW, 4, 1 << 20},
  };
  // The widest case reads a whole row of input.
  Bytes wide = jpegtest::SmoothImage(65501, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes& input = c.width > kW ? wide : image;
    const auto r = jpegtest::CompressGuarded(input, c.height, c.width, c.quality, c.capacity);
    EXPECT_EQ(r.result, 0u);
    EXPECT_TRUE(r.guards_intact);
    EXPECT_TRUE(jpegtest::NoLeaks());
  }
}

TEST(Failure, MissingBuffersAnswerZero) {
  const Bytes image = jpegtest::SmoothImage(8, 8);
  Bytes out(4096);
  EXPECT_EQ(QZXZJC(nullptr, image.data(), 8, 8, 2, 4096), 0u);
  EXPECT_EQ(QZXZJC(out.data(), nullptr, 8, 8, 2, 4096), 0u);
  EXPECT_TRUE(jpegtest::NoLeaks());
}

// Failures leave nothing behind that would spoil the next block.
TEST(Failure, ABlockAfterAFailureCompressesNormally) {
  const Bytes image = jpegtest::DetailedImage(64, 64);
  const auto good = jpegtest::CompressGuarded(image, 64, 64, 2, 1 << 16);
  ASSERT_GT(good.result, 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(jpegtest::CompressGuarded(image, 64, 64, 2, good.result - 1).result, 0u);
    const auto again = jpegtest::CompressGuarded(image, 64, 64, 2, 1 << 16);
    EXPECT_EQ(again.stream, good.stream);
  }
  EXPECT_TRUE(jpegtest::NoLeaks());
}

}  // namespace
