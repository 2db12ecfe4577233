// CopyDevmodeParts reads a source only as far as its own size fields, and
// takes a private part only when it is one this driver writes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "model/conversions.h"
#include "model/drvdevmode.h"

namespace {

TEST(DevmodeConversionMends, PrivatePartTakenOnlyWhenThisDriverWroteIt) {
  struct Case {
    const char* what;
    WORD size;
    WORD extra;
    WORD version;
    std::size_t buffer;  // the bytes the source really has
    bool private_taken;
  } cases[] = {
      {"current record", 220, 1820, DRIVER_VERSION, 2040, true},
      {"236 bytes that claim 4000 private bytes", 220, 4000, DRIVER_VERSION, 236, false},
      {"another driver's private part", 220, 16, 0x0600, 236, false},
      {"our version with another size", 220, 1000, DRIVER_VERSION, 1220, false},
      {"public size of no known version", 230, 1820, DRIVER_VERSION, 230, false},
      {"3.51 public part with our private part", 188, 1820, DRIVER_VERSION, 2008, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly the bytes the source has, so AddressSanitizer sees any read past.
    std::unique_ptr<BYTE[]> src(new BYTE[c.buffer]);
    std::memset(src.get(), 0xAB, c.buffer);
    auto* s = reinterpret_cast<DEVMODEW*>(src.get());
    s->dmSize = c.size;
    s->dmDriverExtra = c.extra;
    s->dmDriverVersion = c.version;
    s->dmSpecVersion = DM_SPECVERSION;
    std::vector<BYTE> dst(2040, 0);
    auto* d = reinterpret_cast<DEVMODEW*>(dst.data());
    d->dmSize = 220;
    d->dmDriverExtra = 1820;
    d->dmDriverVersion = DRIVER_VERSION;
    d->dmSpecVersion = DM_SPECVERSION;
    const LONG copied = CopyDevmodeParts(s, d);
    const LONG public_bytes = c.size < 220 ? c.size : 220;
    EXPECT_EQ(copied, public_bytes + (c.private_taken ? 1820 : 0));
    EXPECT_EQ(dst[220 + 100], c.private_taken ? 0xAB : 0) << "the destination's private part";
    EXPECT_EQ(d->dmDriverExtra, 1820);
    EXPECT_EQ(d->dmSize, 220);
  }
}

}  // namespace
