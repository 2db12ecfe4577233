/*
 * Checks the conversion library against fixed tables: locked-memory counters, strict decimal
 * parsing, fixed-buffer text conversion, OS kind detection, DEVMODE size, copy and conversion
 * rules, ICC header checks and the colour matrix. Process-wide state is scoped or undone:
 * ScopedAnsiCodePage sets the ANSI page for one block, each case puts back SetOsVersion's previous
 * value, and FailNextGlobalAlloc fails only the next allocation. Memory counters are compared as
 * differences from the values read at a test's start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/code_page.h"
#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "kernel/os_version.h"
#include "model/conversions.h"
#include "testing/state_dir.h"
#include "win/errors.h"

namespace {

TEST(LockedMemory, CountsBalanceAndFailuresCountNothing) {
  // Each lock from AllocLocked or LockHandle adds one to LockCount and UnlockPointer drops one;
  // FreeLocked releases both the block and its lock, and a null pointer changes neither count.
  long blocks = LiveBlockCount(), locks = LockCount();
  auto* p = static_cast<BYTE*>(AllocLocked(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 0);
  EXPECT_EQ(LiveBlockCount(), blocks + 1);
  EXPECT_EQ(LockCount(), locks + 1);
  HGLOBAL h = UnlockPointer(p);
  EXPECT_EQ(h, HandleOf(p));
  EXPECT_EQ(LockCount(), locks);
  EXPECT_EQ(LockHandle(h), p);
  EXPECT_EQ(LockCount(), locks + 1);
  FreeLocked(p);
  FreeLocked(nullptr);
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_EQ(LockCount(), locks);

  pxl::FailNextGlobalAlloc();
  EXPECT_EQ(AllocLocked(10), nullptr);
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_EQ(LockCount(), locks);
}

TEST(ParseInt32, AcceptsOnlyStrictDecimalText) {
  const struct {
    const char* text;
    bool ok;
    DWORD value;
  } cases[] = {
      {"0", true, 0}, {"+0", true, 0}, {"-1", true, 0xFFFFFFFF}, {"2147483647", true, 0x7FFFFFFF},
      {"-2147483648", true, 0x80000000}, {"4294967295", true, 0xFFFFFFFF},
      {"0000000001", true, 1}, {"-2147483649", false, 0}, {"4294967296", false, 0},
      {"+4294967296", false, 0}, {"12345678901", false, 0}, {"", false, 0}, {"-", false, 0},
      {"+", false, 0}, {"12a", false, 0}, {" 12", false, 0}, {"1 ", false, 0}, {"--1", false, 0},
  };
  // Values compare as DWORD bit patterns, so "-1" and "4294967295" both read as 0xFFFFFFFF; ten
  // digits such as "0000000001" pass, eleven fail, and a space, letter or second sign fails. v is
  // checked only on success.
  for (const auto& c : cases) {
    LONG v = 12345;
    EXPECT_EQ(ParseInt32(c.text, &v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(static_cast<DWORD>(v), c.value) << c.text;
    }
  }
}

TEST(TextConversions, FixedBuffersAreAlwaysTerminated) {
  WCHAR wide[8];
  EXPECT_EQ(AnsiToWideFixed(wide, "caf\xE9", 8), 4);
  EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
  EXPECT_EQ(AnsiToWideFixed(wide, "caf\xE9!", 4), 3);
  EXPECT_EQ(std::u16string(wide), u"caf");
  char narrow[5];
  EXPECT_EQ(WideToAnsiFixed(narrow, u"\u20ACuro!", 5), 4);
  EXPECT_STREQ(narrow, "\x80uro");
  {
    // A double-byte character that does not fit is left out whole.
    pxl::ScopedAnsiCodePage page(932);
    // In page 932 the text is 'a' plus two double-byte characters, 5 bytes; a 5-byte buffer leaves
    // 4 for text, so 'a' and the first pair fit (3 bytes) and the second pair, which would end at
    // byte 5, is dropped whole.
    EXPECT_EQ(WideToAnsiFixed(narrow, u"a\u65E5\u672C", 5), 3);
    EXPECT_STREQ(narrow, "a\x93\xFA");
  }
  WCHAR bounded[6];
  std::memset(bounded, 0x55, sizeof bounded);
  CopyWideBounded(bounded, u"abcdefgh", 6);
  EXPECT_EQ(std::u16string(bounded), u"abcde");
  CopyWideBounded(bounded, u"ab", 6);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(bounded[i], 0) << i;
}

TEST(TextConversions, MultiByteCountsAndNewWideTexts) {
  pxl::ScopedAnsiCodePage page(932);
  // Code page 0 here means the ANSI page, 932; size 0 asks for the byte count without the NUL, 1
  // for 'a' plus 2 for the double-byte character.
  EXPECT_EQ(WideToMultiByteCount(0, u"a\u65E5", nullptr, 0), 3);
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(WideToMultiByteCount(0, u"a\u65E5", out, 8), 3);
  EXPECT_EQ(out[3], '\0');
  EXPECT_EQ(WideToMultiByteCount(0, u"a", out, -1), 0);
  EXPECT_EQ(WideToMultiByteCount(0, u"a", nullptr, 4), 0);

  long blocks = LiveBlockCount();
  int chars = 0;
  // The count is of characters: 0x93 0xFA is one lead-trail pair and 0xB1 a single byte, so four
  // bytes give three wide characters in one new block that FreeLocked must release.
  LPWSTR w = MultiByteToNewWide(0, "a\x93\xFA\xB1", &chars);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(chars, 3);
  EXPECT_EQ(std::u16string(w), u"a\u65E5\uFF71");
  EXPECT_EQ(LiveBlockCount(), blocks + 1);
  FreeLocked(w);
  EXPECT_EQ(LiveBlockCount(), blocks);
  pxl::FailNextGlobalAlloc();
  EXPECT_EQ(MultiByteToNewWide(0, "abc", &chars), nullptr);
}

TEST(OsKind, FollowsThePlatformAndVersion) {
  const struct {
    DWORD platform, major, minor;
    bool unreadable;
    WORD status, kind;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 5, 1, false, 0, 258}, {VER_PLATFORM_WIN32_NT, 5, 0, false, 0, 258},
      {VER_PLATFORM_WIN32_NT, 4, 0, false, 0, 257}, {VER_PLATFORM_WIN32_NT, 6, 0, false, 0, 511},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, 0, 1}, {VER_PLATFORM_WIN32_WINDOWS, 4, 9, false, 0, 1},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, 0, 2}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, 0, 2},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 0, false, 0, 255}, {VER_PLATFORM_WIN32s, 3, 1, false, 1, 0},
      {VER_PLATFORM_WIN32_NT, 5, 1, true, 1, 0},
  };
  for (const auto& c : cases) {
    // SetOsVersion returns the version it replaces, restored after each case; kind is read only
    // when GetOsKind returns 0, since Win32s and an unreadable version return 1.
    pxl::OsVersion previous = pxl::SetOsVersion({c.platform, c.major, c.minor, 0, c.unreadable});
    WORD kind = 0;
    EXPECT_EQ(GetOsKind(&kind), c.status) << c.platform << " " << c.major << "." << c.minor;
    if (c.status == 0) {
      EXPECT_EQ(kind, c.kind) << c.platform << " " << c.major << "." << c.minor;
    }
    pxl::SetOsVersion(previous);
  }
}

// A DEVMODE buffer of a given public size with a private part after it.
std::vector<BYTE> MakeDevmode(WORD size, WORD extra, WORD spec, BYTE fill) {
  // fill covers size + extra bytes, and the header fields are then written over it; the driver
  // version is 0x1203 for callers to override.
  std::vector<BYTE> buf(DEVMODE_SIZE_0401 + 2048, 0);
  std::memset(buf.data(), fill, size + extra);
  auto* dm = reinterpret_cast<DEVMODEW*>(buf.data());
  dm->dmSize = size;
  dm->dmDriverExtra = extra;
  dm->dmSpecVersion = spec;
  dm->dmDriverVersion = 0x1203;
  return buf;
}

TEST(DevmodeVersion, SpecVersionAndPartCopy) {
  // Every record carries spec field 0x777, so sizes 188, 212 and 220 show the spec version comes
  // from dmSize, and the unknown size 300 falls back to the field itself.
  for (auto [size, spec] : {std::pair<WORD, WORD>{188, 0x320}, {212, 0x400}, {220, 0x401}, {300, 0x777}}) {
    auto buf = MakeDevmode(size, 0, 0x777, 0);
    EXPECT_EQ(GetDevmodeSpecVersion(reinterpret_cast<DEVMODEW*>(buf.data())), spec) << size;
  }
  auto src = MakeDevmode(220, 1820, 0x401, 0xAB);
  auto dst = MakeDevmode(188, 100, 0x320, 0x00);
  auto* d = reinterpret_cast<DEVMODEW*>(dst.data());
  d->dmDriverVersion = 0x0351;
  // A 220 + 1820 source meets a 188 + 100 destination: the public part is cut to 188 and the
  // private part to 100, giving 288, while the destination keeps its own size, extra, version and
  // spec fields.
  EXPECT_EQ(CopyDevmodeParts(reinterpret_cast<DEVMODEW*>(src.data()), d), 188 + 100);
  EXPECT_EQ(d->dmSize, 188);
  EXPECT_EQ(d->dmDriverExtra, 100);
  EXPECT_EQ(d->dmDriverVersion, 0x0351);
  EXPECT_EQ(d->dmSpecVersion, 0x320);
  EXPECT_EQ(dst[187], 0xAB);
  EXPECT_EQ(dst[188 + 99], 0xAB);   // private part lands after the short public part
  EXPECT_EQ(dst[188 + 100], 0x00);  // and stops at the smaller private size
  auto unknown = MakeDevmode(300, 0, 0x777, 0);
  EXPECT_EQ(CopyDevmodeParts(reinterpret_cast<DEVMODEW*>(src.data()),
                             reinterpret_cast<DEVMODEW*>(unknown.data())),
            -1);
}

TEST(DevmodeVersion, ConversionModes) {
  const DRIVERSIZES sizes{1820, 0x0351, 120};
  auto src = MakeDevmode(220, 1820, 0x401, 0xAB);
  const auto* s = reinterpret_cast<DEVMODEW*>(src.data());
  const struct {
    DWORD mode;
    LONG bytes;
    LONG result;
    LONG bytesAfter;
    DWORD error;
  } cases[] = {
      {CDM_CONVERT, 2040, 1, 2040, 0},
      {CDM_CONVERT, 2039, 0, 2039, ERROR_INVALID_PARAMETER},
      {CDM_CONVERT351, 308, 1, 308, 0},
      {CDM_CONVERT351, 307, 0, 308, ERROR_INSUFFICIENT_BUFFER},
      {CDM_DRIVER_DEFAULT, 2040, 2, 2040, 0},
      {CDM_DRIVER_DEFAULT, 100, 0, 2040, ERROR_INSUFFICIENT_BUFFER},
      {3, 0, 2, 0, 0},
  };
  // CDM_CONVERT needs 220 + 1820 = 2040 bytes, and one fewer fails with ERROR_INVALID_PARAMETER
  // and bytes untouched; CDM_CONVERT351 needs 188 + 120 = 308 and when short writes back 308 with
  // ERROR_INSUFFICIENT_BUFFER; CDM_DRIVER_DEFAULT writes back 2040 when short; mode 3 returns 2
  // with bytes left at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto dst = MakeDevmode(220, 1820, 0x401, 0);
    auto* d = reinterpret_cast<DEVMODEW*>(dst.data());
    LONG bytes = c.bytes;
    SetLastError(0);
    EXPECT_EQ(ConvertDevmodeVersion(u"printer", s, d, &bytes, c.mode, &sizes), c.result);
    EXPECT_EQ(bytes, c.bytesAfter);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.mode == CDM_CONVERT351 && c.result == 1) {
      EXPECT_EQ(d->dmSize, 188);
      EXPECT_EQ(d->dmSpecVersion, 0x320);
      EXPECT_EQ(d->dmDriverVersion, 0x0351);
      EXPECT_EQ(d->dmDriverExtra, 120);
      EXPECT_EQ(dst[188 + 119], 0xAB);
    }
  }
}

class IccProfile : public ::testing::Test {
 protected:
  pxltest::ScopedStateDir dir_;
  std::u16string Write(const char* name, const std::vector<BYTE>& bytes) {
    std::string path = dir_.path() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return std::u16string(path.begin(), path.end());
  }
  static std::vector<BYTE> Header(const char* cls, const char* space, const char* pcs,
                                  const char* sig = "acsp") {
    // 132 zeroed bytes with four-byte tags at the ICC header offsets: device class at 12, colour
    // space at 16, connection space at 20 and the signature at 36; one byte fewer is rejected as
    // short.
    std::vector<BYTE> h(132, 0);
    std::memcpy(&h[12], cls, 4);
    std::memcpy(&h[16], space, 4);
    std::memcpy(&h[20], pcs, 4);
    std::memcpy(&h[36], sig, 4);
    return h;
  }
};

TEST_F(IccProfile, HeaderChecks) {
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    LONG result;
  } cases[] = {
      {"monitor.icc", Header("mntr", "RGB ", "XYZ "), 0},
      {"scanner.icc", Header("scnr", "RGB ", "Lab "), 0},
      {"printer.icc", Header("prtr", "RGB ", "XYZ "), -6},
      {"cmyk.icc", Header("mntr", "CMYK", "XYZ "), -6},
      {"pcs.icc", Header("mntr", "RGB ", "Luv "), -7},
      {"unsigned.icc", Header("mntr", "RGB ", "XYZ ", "abcd"), -5},
      {"short.icc", std::vector<BYTE>(131, 0), -3},
  };
  // Monitor and scanner RGB profiles with an XYZ or Lab connection space pass with 0; a printer
  // class or CMYK gives -6, another connection space -7, a wrong signature -5, a short file -3, a
  // null path -1 and a missing file -2.
  for (const auto& c : cases) EXPECT_EQ(CheckIccProfile(Write(c.name, c.bytes).c_str()), c.result) << c.name;
  EXPECT_EQ(CheckIccProfile(nullptr), -1);
  std::string missing = dir_.path() + "/missing.icc";
  EXPECT_EQ(CheckIccProfile(std::u16string(missing.begin(), missing.end()).c_str()), -2);
  EXPECT_EQ(SwapBytes32(0x11223344), 0x44332211u);
}

TEST(ColorMatrix, BuildsFromTheControls) {
  COLORMATRIX m{};
  ASSERT_EQ(BuildColorMatrix(&m, 0, 0, 0, 0, 0, 0), 0);
  // In 16.16 fixed point 65536 is 1.0, and i % 4 == 0 picks entries 0, 4 and 8, the diagonal of a
  // row-major 3 by 3 matrix.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.coef[i], i % 4 == 0 ? 65536 : 0) << i;
  for (LONG o : m.offset) EXPECT_EQ(o, 0);
  EXPECT_EQ(BuildColorMatrix(nullptr, 0, 0, 0, 0, 0, 0), -1);

  // Brightness, saturation and gain are limited to -100..100; shifts are not.
  COLORMATRIX limited{}, extreme{};
  BuildColorMatrix(&limited, 100, -100, 100, 300, 0, -300);
  BuildColorMatrix(&extreme, 500, -500, 500, 300, 0, -300);
  EXPECT_EQ(std::memcmp(&limited, &extreme, sizeof limited), 0);
  // Saturation -100 with gain 0: every row is the luminance weights.
  BuildColorMatrix(&m, 0, -100, 0, 0, 0, 0);
  EXPECT_EQ(m.coef[0], static_cast<LONG>((0.3 + 0.5 * 0.7) * 65536));
  EXPECT_EQ(m.coef[1], static_cast<LONG>(0.5 * 0.59 * 65536));
  // Brightness 20 and red shift 10: offsets of 10 + 5 and 10 (in 16.16).
  BuildColorMatrix(&m, 20, 0, 0, 10, 0, 0);
  EXPECT_EQ(m.offset[0], 15 * 65536);
  EXPECT_EQ(m.offset[1], 10 * 65536);
}

TEST(ColorMatrix, AppliesToPixelsAndConvertsToGray) {
  const BYTE pixels[] = {0, 0, 0, 128, 128, 128, 255, 255, 255, 10, 200, 30};
  BYTE out[sizeof pixels];
  COLORMATRIX identity{};
  BuildColorMatrix(&identity, 0, 0, 0, 0, 0, 0);
  ApplyColorMatrix(&identity, pixels, out, 4);
  EXPECT_EQ(std::memcmp(out, pixels, sizeof out), 0);
  ApplyColorMatrix(nullptr, pixels, out, 4);
  EXPECT_EQ(std::memcmp(out, pixels, sizeof out), 0);

  // A red shift lifts red only (the third byte) and clamps at 255.
  COLORMATRIX red{};
  BuildColorMatrix(&red, 0, 0, 0, 100, 0, 0);
  // Pixels are blue, green, red; a shift of 100 adds 50 to red, so 0 becomes 50, 30 becomes 80 and
  // 255 stays 255, while blue and green keep their values.
  ApplyColorMatrix(&red, pixels, out, 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 50);
  EXPECT_EQ(out[8], 255);
  EXPECT_EQ(out[9], 10);
  EXPECT_EQ(out[11], 80);

  const BYTE bgr[] = {10, 10, 10, 0, 255, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
  BYTE gray[5];
  // Five three-byte pixels give one gray byte each; equal channels keep their level, and each pure
  // primary gives close to a third of 255: green 85, blue and red 84.
  RgbToGray(bgr, gray, 5, 1);
  const BYTE expect[] = {10, 85, 255, 84, 84};
  EXPECT_EQ(std::memcmp(gray, expect, sizeof gray), 0);
}

}  // namespace
