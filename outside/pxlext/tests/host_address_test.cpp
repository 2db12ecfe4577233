/*
 * Loads the host-address library for each query with PXL_HOST_IPV4 set or removed, calls its
 * ordinal 1 with a request number, and compares the four bytes written against the expected
 * address.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "kernel/last_error.h"
#include "kernel/module.h"

namespace {

using PFN_GETHOSTADDRESS = int (*)(BYTE*, DWORD);

std::array<BYTE, 4> Ask(const char* configured, DWORD request = 257) {
  if (configured) {
    setenv("PXL_HOST_IPV4", configured, 1);
  } else {
    unsetenv("PXL_HOST_IPV4");
  }
  HMODULE lib = LoadLibraryW(u"" PXL_BINARY_DIR "/lib/libpxlext.so");
  EXPECT_NE(lib, nullptr) << GetLastError();
  auto fn = reinterpret_cast<PFN_GETHOSTADDRESS>(GetProcAddress(lib, MAKEINTRESOURCEA(1)));
  EXPECT_NE(fn, nullptr);
  // Zeroed output means a refused request or an unreadable address reads as 0.0.0.0.
  std::array<BYTE, 4> out{};
  if (fn) fn(out.data(), request);
  FreeLibrary(lib);
  // Removing the variable keeps the next case and other tests from inheriting it.
  unsetenv("PXL_HOST_IPV4");
  return out;
}

TEST(PxlExt, AnswersTheConfiguredAddressByOrdinal) {
  struct Case {
    const char* configured;
    DWORD request;
    std::array<BYTE, 4> address;
  };
  const Case cases[] = {
      {nullptr, 257, {127, 0, 0, 1}},
      {"192.168.1.20", 257, {192, 168, 1, 20}},
      {"10.0.5.1", 257, {10, 0, 5, 1}},
      {"not an address", 257, {0, 0, 0, 0}},
      {"192.168.1.20", 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Request 1 is not 257, so that case writes nothing even with a valid address set.
    EXPECT_EQ(Ask(c.configured, c.request), c.address) << (c.configured ? c.configured : "(default)");
  }
}

}  // namespace
