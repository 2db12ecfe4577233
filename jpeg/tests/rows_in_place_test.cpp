// The caller's rows go to libjpeg where they are: no copy, in order, and
// never written to (a block in read-only memory compresses as any other).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "jpeg_test_support.h"
// After win/base.h: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

// The row pointers libjpeg was handed, while a test listens.
std::vector<const BYTE*>* g_rows_seen = nullptr;

}  // namespace

// Stands in front of libjpeg's own jpeg_write_scanlines (the program's
// definition comes first in the lookup of the library's calls), notes the
// rows and passes the call on.
extern "C" JDIMENSION jpeg_write_scanlines(j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines) {
  using Fn = JDIMENSION (*)(j_compress_ptr, JSAMPARRAY, JDIMENSION);
  static const Fn libjpeg = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "jpeg_write_scanlines"));
  if (g_rows_seen != nullptr) {
    for (JDIMENSION i = 0; i < num_lines; ++i) g_rows_seen->push_back(scanlines[i]);
  }
  return libjpeg(cinfo, scanlines, num_lines);
}

namespace {

using jpegtest::Bytes;

TEST(RowsInPlace, LibjpegReadsEachOfTheCallersRowsWhereItIs) {
  struct Case {
    unsigned width, height;
  };
  // One row; an odd width; many rows with a short last call.
  const Case cases[] = {{40, 1}, {33, 17}, {120, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Bytes image = jpegtest::DetailedImage(c.width, c.height);
    const Bytes before = image;
    Bytes out(std::size_t{c.width} * c.height * 3 + 4096);
    std::vector<const BYTE*> seen;
    g_rows_seen = &seen;
    const DWORD n = QZXZJC(out.data(), image.data(), c.height, c.width, 2, DWORD(out.size()));
    g_rows_seen = nullptr;
    ASSERT_GT(n, 0u);
    ASSERT_EQ(seen.size(), c.height);
    for (unsigned r = 0; r < c.height; ++r) {
      ASSERT_EQ(seen[r], image.data() + std::size_t{r} * c.width * 3) << "row " << r;
    }
    EXPECT_EQ(image, before);
  }
}

TEST(RowsInPlace, ABlockInReadOnlyMemoryCompressesLikeAnyOther) {
  constexpr unsigned kW = 64, kH = 48;
  const Bytes image = jpegtest::SmoothImage(kW, kH);
  const auto expected = jpegtest::CompressGuarded(image, kH, kW, 1, 1 << 16);
  ASSERT_GT(expected.result, 0u);
  void* page = ::mmap(nullptr, image.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  std::memcpy(page, image.data(), image.size());
  ASSERT_EQ(::mprotect(page, image.size(), PROT_READ), 0);
  Bytes out(1 << 16);
  const DWORD n = QZXZJC(out.data(), static_cast<const BYTE*>(page), kH, kW, 1, DWORD(out.size()));
  ::munmap(page, image.size());
  ASSERT_EQ(n, expected.result);
  EXPECT_TRUE(std::equal(expected.stream.begin(), expected.stream.end(), out.begin()));
}

}  // namespace
