// The output capacity is a hard limit: a stream that does not fit answers 0
// and nothing is written outside the buffer, wherever in the stream the
// buffer fills; a stream that fits exactly is written whole.
#include <gtest/gtest.h>

#include "jpeg_test_support.h"

namespace {

using jpegtest::Bytes;

TEST(Capacity, IsAHardLimitAndAnExactFitSucceeds) {
  constexpr unsigned kW = 200, kH = 150;
  const Bytes image = jpegtest::DetailedImage(kW, kH);
  const auto reference = jpegtest::CompressGuarded(image, kH, kW, 1, kW * kH * 3);
  const DWORD n = reference.result;
  constexpr DWORD kPiece = 4096;  // buffers filling early, late and at a page boundary
  // The cases below need several whole pieces and a tail of at least 100 bytes.
  ASSERT_GT(n, 3 * kPiece);
  ASSERT_GE(n % kPiece, 100u);
  const DWORD whole_pieces = n / kPiece * kPiece;

  struct Case {
    const char* what;
    DWORD capacity;
    bool fits;
  };
  const Case cases[] = {
      {"exact fit", n, true},
      {"one byte to spare", n + 1, true},
      {"one byte short: the tail does not fit", n - 1, false},
      {"100 bytes short", n - 100, false},
      {"room for the whole pieces only", whole_pieces, false},
      {"the last whole piece does not fit", whole_pieces - 1, false},
      {"not even the first piece fits", kPiece - 1, false},
      {"no room at all", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (capacity " << c.capacity << " of " << n << ")");
    const auto r = jpegtest::CompressGuarded(image, kH, kW, 1, c.capacity);
    EXPECT_TRUE(r.guards_intact);
    EXPECT_TRUE(jpegtest::NoLeaks());
    if (c.fits) {
      EXPECT_EQ(r.result, n);
      EXPECT_EQ(r.stream, reference.stream);
    } else {
      EXPECT_EQ(r.result, 0u);
    }
  }
}

}  // namespace
