// The renderer loads the library at run time and reaches QZXZJC by ordinal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "jpeg_test_support.h"
#include "kernel/ordinals.h"

namespace {

using jpegtest::Bytes;

class LoadedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(PXLJPEG_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle_ = nullptr;
};

TEST_F(LoadedLibrary, OrdinalOneIsQzxzjcAndCompresses) {
  void* by_ordinal = PxlProcByOrdinal(handle_, kQzxzjcOrdinal);
  ASSERT_NE(by_ordinal, nullptr);
  EXPECT_EQ(by_ordinal, dlsym(handle_, "QZXZJC"));

  const auto compress = reinterpret_cast<PFN_QZXZJC>(by_ordinal);
  const Bytes image = jpegtest::SmoothImage(48, 16);
  Bytes out(16 * 1024);
  const DWORD n = compress(out.data(), image.data(), 16, 48, 2, DWORD(out.size()));
  ASSERT_GT(n, 0u);
  const auto d = jpegtest::Decode(out.data(), n);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 48u);
  EXPECT_EQ(d.height, 16u);
}

TEST_F(LoadedLibrary, LookupsThatFindNothing) {
  // This program links the library too, so a lookup through the program's
  // own handle reaches the library's table; it must not be taken as the
  // program's. libjpeg has no table at all.
  void* program = dlopen(nullptr, RTLD_NOW);
  void* libjpeg = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(program, nullptr);
  ASSERT_NE(libjpeg, nullptr);
  ASSERT_NE(dlsym(program, "pxl_ordinals"), nullptr);
  struct Case {
    const char* what;
    void* handle;
    unsigned ordinal;
  };
  const Case cases[] = {
      {"ordinal 0", handle_, 0},
      {"ordinal the library does not export", handle_, 2},
      {"table found only in a dependency", program, kQzxzjcOrdinal},
      {"library without a table", libjpeg, kQzxzjcOrdinal},
      {"no library", nullptr, kQzxzjcOrdinal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PxlProcByOrdinal(c.handle, c.ordinal), nullptr);
  }
  dlclose(libjpeg);
  dlclose(program);
}

}  // namespace
