// ICC profiles: real ones from the system and look-up-table profiles made
// with lcms2 give what lcms2's own transform gives; profiles of the wrong
// kind, truncated or lying ones are refused with nothing read outside the
// file; the profile's path opens only a regular file, never one that blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>

#include "colour/colour_match.h"
#include "icc_fixtures.h"
#include "kernel/code_page.h"
#include "kernel/global_memory.h"
#include "testing/state_dir.h"

namespace {

using colourtest::Bytes;

// Reads a profile held in memory through the reader the file goes through.
LONG ReadFromMemory(COLORMATCH* cm, const Bytes& bytes) {
  ICCSOURCE source{const_cast<Bytes*>(&bytes), bytes.size(),
                   [](void* context, ULONGLONG offset, void* buffer, DWORD count) {
                     const auto* b = static_cast<const Bytes*>(context);
                     if (offset + count > b->size()) std::abort();  // the reader's bound failed
                     std::copy_n(b->data() + offset, count, static_cast<BYTE*>(buffer));
                     return true;
                   }};
  return ReadIccProfile(cm, &source);
}

class IccProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = pxl::GlobalBlocksLive(); }
  void TearDown() override { EXPECT_EQ(pxl::GlobalBlocksLive(), blocks_) << "global memory left"; }

  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = dir_.path() + "/" + name;
    colourtest::WriteBytes(path, bytes);
    return path;
  }

  pxltest::ScopedStateDir dir_;
  long blocks_ = 0;
};

std::vector<BYTE> ColourGrid() {
  std::vector<BYTE> pixels;
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) pixels.insert(pixels.end(), {BYTE(b), BYTE(g), BYTE(r)});
    }
  }
  return pixels;
}

std::vector<BYTE> Grays() {
  std::vector<BYTE> pixels;
  for (int v = 0; v < 256; ++v) pixels.insert(pixels.end(), {BYTE(v), BYTE(v), BYTE(v)});
  return pixels;
}

// The largest channel difference from lcms2 over some colours.
int WorstDifference(const COLORMATCH& cm, const colourtest::PeerTransform& peer,
                    const std::vector<BYTE>& pixels = ColourGrid()) {
  std::vector<BYTE> ours(pixels.size()), theirs(pixels.size());
  MatchColors(&cm, pixels.data(), ours.data(), DWORD(pixels.size() / 3));
  peer.Run(pixels.data(), theirs.data(), pixels.size() / 3);
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
  return worst;
}

// lcms2 reads and evaluates the profile, and takes its connection space to
// sRGB the renderer's way (white scaling, cone-space adaptation to D65): the
// two agree within rounding of the fixed-point matrix and of the 256-entry
// input curves.
constexpr int kMatrixTolerance = 2;
// Neutral colours come out neutral by either adaptation, so they agree with
// lcms2's own relative colorimetric transform into sRGB too. (Saturated
// colours do not: the renderer scales the connection space to the profile's
// white and adapts in its own cone space where lcms2 uses Bradford.)
constexpr int kGrayTolerance = 2;

TEST_F(IccProfileTest, SystemMonitorProfilesAgreeWithLcms) {
  for (const char* name : {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", "LStar-RGB.icc", "CineonLog_M.icc"}) {
    const std::string path = colourtest::SystemProfile(name);
    COLORMATCH cm{};
    ASSERT_EQ(LoadIccProfile(&cm, path.c_str()), ICC_OK) << name;
    EXPECT_EQ(cm.lMode, COLORMATCH_MATRIX) << name;
    const Bytes profile = colourtest::ReadBytes(path);
    colourtest::PeerTransform peer(profile);
    colourtest::PeerTransform srgb(profile, colourtest::PeerTransform::kLcmsSrgb);
    ASSERT_TRUE(peer.ok() && srgb.ok()) << name;
    const int worst = WorstDifference(cm, peer);
    RecordProperty(std::string("worst_") + name, worst);
    RecordProperty(std::string("worst_vs_lcms_srgb_") + name, WorstDifference(cm, srgb));
    EXPECT_LE(worst, kMatrixTolerance) << name;
    EXPECT_LE(WorstDifference(cm, srgb, Grays()), kGrayTolerance) << name;
    FreeColorMatch(&cm);
  }
}

TEST_F(IccProfileTest, ScannerLookUpTablesAgreeWithLcms) {
  // The renderer folds the table into 17^3 nodes of linear sRGB and
  // interpolates in linear light; lcms2 interpolates the profile's own
  // table in its connection space. With XYZ tables the two are close; Lab
  // and 8-bit tables differ more in dark colours, where lcms2 interpolates
  // L* (or coarse 8-bit steps) across a cell.
  struct Case {
    colourtest::LutKind kind;
    int tolerance;
  };
  const Case cases[] = {{{false, false, 17}, 4}, {{false, false, 2}, 4}, {{false, true, 17}, 16},
                        {{true, false, 9}, 16},  {{true, true, 33}, 16}};
  for (const auto& [kind, tolerance] : cases) {
    const Bytes profile = colourtest::MakeLutProfile(kind);
    const std::string what = std::string(kind.eightBit ? "mft1" : "mft2") + (kind.labPcs ? " Lab" : " XYZ") +
                             " grid " + std::to_string(kind.grid);
    ASSERT_GT(colourtest::TagEntry(profile, "A2B0"), 0) << what;
    ASSERT_EQ(colourtest::GetBe32(profile, colourtest::TagOffset(profile, "A2B0")),
              kind.eightBit ? 0x6D667431u : 0x6D667432u)
        << what;
    COLORMATCH cm{};
    ASSERT_EQ(LoadIccProfile(&cm, Write("lut.icc", profile).c_str()), ICC_OK) << what;
    EXPECT_EQ(cm.lMode, COLORMATCH_LUT) << what;
    ASSERT_NE(cm.pLut, nullptr);
    colourtest::PeerTransform peer(profile);
    colourtest::PeerTransform srgb(profile, colourtest::PeerTransform::kLcmsSrgb);
    ASSERT_TRUE(peer.ok() && srgb.ok()) << what;
    const int worst = WorstDifference(cm, peer);
    RecordProperty("worst_" + what, worst);
    RecordProperty("worst_vs_lcms_srgb_" + what, WorstDifference(cm, srgb));
    EXPECT_LE(worst, tolerance) << what;
    FreeColorMatch(&cm);
    EXPECT_EQ(cm.pLut, nullptr);
    EXPECT_EQ(cm.lMode, COLORMATCH_UNUSABLE);
  }
}

Bytes SrgbProfile() { return colourtest::ReadBytes(colourtest::SystemProfile("sRGB.icc")); }
Bytes LutProfile() { return colourtest::MakeLutProfile({false, false, 17}); }

TEST_F(IccProfileTest, ProfilesOfAnotherKindAreRefusedByTheirHeader) {
  struct Case {
    const char* what;
    Bytes profile;
    LONG expected;
  };
  auto changed = [](Bytes b, size_t at, const char* sig) {
    colourtest::SetSig(b, at, sig);
    return b;
  };
  const Bytes srgb = SrgbProfile();
  Bytes noWhite = srgb;
  colourtest::SetSig(noWhite, size_t(colourtest::TagEntry(noWhite, "wtpt")), "xxxx");
  Bytes noCurve = srgb;
  colourtest::SetSig(noCurve, size_t(colourtest::TagEntry(noCurve, "gTRC")), "xxxx");
  Bytes scannerWithoutTable = changed(srgb, 12, "scnr");
  Bytes paraCurve = srgb;
  colourtest::SetSig(paraCurve, colourtest::TagOffset(paraCurve, "rTRC"), "para");
  const Case cases[] = {
      {"a printer profile", changed(srgb, 12, "prtr"), ICC_NOT_RGB},
      {"a monitor profile on Lab", changed(srgb, 20, "Lab "), ICC_NOT_RGB},
      {"a connection space of neither kind", changed(srgb, 20, "Luv "), ICC_UNSUPPORTED},
      {"a CMYK profile", changed(srgb, 16, "CMYK"), ICC_NOT_RGB},
      {"no signature", changed(srgb, 36, "ascp"), ICC_NO_SIGNATURE},
      {"a monitor profile without a white point", noWhite, ICC_UNSUPPORTED},
      {"a monitor profile missing a curve", noCurve, ICC_UNSUPPORTED},
      {"a curve that is not a 'curv'", paraCurve, ICC_READ_ERROR},
      {"a scanner profile without a table takes its matrix", scannerWithoutTable, ICC_OK},
      {"a gray profile", colourtest::ReadBytes(colourtest::SystemProfile("Gray.icc")), ICC_NOT_RGB},
      {"an abstract Lab profile", colourtest::ReadBytes(colourtest::SystemProfile("CineLogCurve.icc")), ICC_NOT_RGB},
      {"a Lab colour-space profile", colourtest::ReadBytes(colourtest::SystemProfile("ITULab.icc")), ICC_NOT_RGB},
  };
  for (const Case& c : cases) {
    COLORMATCH cm{};
    EXPECT_EQ(LoadIccProfile(&cm, Write("p.icc", c.profile).c_str()), c.expected) << c.what;
    if (c.expected != ICC_OK) {
      EXPECT_EQ(cm.lMode, COLORMATCH_UNUSABLE) << c.what;
    }
    FreeColorMatch(&cm);
  }
}

TEST_F(IccProfileTest, TruncatedAndLyingProfilesAreRefusedWithoutReadingOutside) {
  struct Case {
    const char* what;
    Bytes profile;
  };
  const Bytes srgb = SrgbProfile();
  const Bytes lut = LutProfile();
  const size_t a2b0 = colourtest::TagOffset(lut, "A2B0");
  auto with = [](Bytes b, size_t at, uint32_t v) {
    colourtest::SetBe32(b, at, v);
    return b;
  };
  auto withByte = [](Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  const size_t rtrc = size_t(colourtest::TagEntry(srgb, "rTRC"));
  const size_t rxyz = size_t(colourtest::TagEntry(srgb, "rXYZ"));
  const size_t lutEntry = size_t(colourtest::TagEntry(lut, "A2B0"));
  const Case cases[] = {
      {"shorter than its header", Bytes(srgb.begin(), srgb.begin() + 100)},
      {"the header without its tag table", Bytes(srgb.begin(), srgb.begin() + 140)},
      {"cut off inside its tags", Bytes(srgb.begin(), srgb.begin() + long(srgb.size() / 2))},
      {"a tag count larger than the file", with(srgb, 128, 0xFFFFFFFFu)},
      {"a tag count one past the table", with(srgb, 128, uint32_t((srgb.size() - 132) / 12 + 1))},
      {"a tag offset past the end", with(srgb, rtrc + 4, 0xFFFFFFF0u)},
      {"a tag size past the end", with(srgb, rtrc + 8, uint32_t(srgb.size()))},
      {"an unused tag past the end", with(srgb, 132 + 8, 0x7FFFFFFFu)},
      {"a curve longer than its tag", with(srgb, colourtest::TagOffset(srgb, "rTRC") + 8, 0x7FFFFFFFu)},
      {"a colorant tag too short", with(srgb, rxyz + 8, 12)},
      {"a table of four inputs", withByte(lut, a2b0 + 8, 4)},
      {"a table of one output", withByte(lut, a2b0 + 9, 1)},
      {"a table of one grid point", withByte(lut, a2b0 + 10, 1)},
      {"a table with more grid points than its tag holds", withByte(lut, a2b0 + 10, 255)},
      {"a table with input tables longer than its tag", with(lut, a2b0 + 48, 0xFFFF0100u)},
      {"a table with one-entry input tables", with(lut, a2b0 + 48, 0x00010100u)},
      {"a table tag cut short", with(lut, lutEntry + 8, 60)},
  };
  for (const Case& c : cases) {
    COLORMATCH cm{};
    const LONG fromFile = LoadIccProfile(&cm, Write("p.icc", c.profile).c_str());
    EXPECT_TRUE(fromFile == ICC_READ_ERROR || fromFile == ICC_UNSUPPORTED) << c.what << ": " << fromFile;
    EXPECT_EQ(cm.lMode, COLORMATCH_UNUSABLE) << c.what;
    EXPECT_EQ(cm.pLut, nullptr) << c.what;
    // The same bytes through a source that aborts on any read outside them.
    EXPECT_EQ(ReadFromMemory(&cm, c.profile), fromFile) << c.what;
    FreeColorMatch(&cm);
  }
}

// A profile's sizes are checked against what real profiles have before a
// byte is read: a file of gigabytes is refused whole, and a tag that claims
// more than its data needs is read only as far as its data goes.
TEST_F(IccProfileTest, ClaimedSizesAreBoundedBeforeReading) {
  struct Counted {
    const Bytes* bytes;
    ULONGLONG read = 0;
  };
  // The profile's bytes, then zeros up to the size the source claims.
  auto load = [](COLORMATCH* cm, const Bytes& bytes, ULONGLONG size, ULONGLONG* read) {
    Counted counted{&bytes};
    ICCSOURCE source{&counted, size, [](void* context, ULONGLONG offset, void* buffer, DWORD count) {
                       auto* c = static_cast<Counted*>(context);
                       c->read += count;
                       auto* out = static_cast<BYTE*>(buffer);
                       for (DWORD i = 0; i < count; ++i) {
                         out[i] = offset + i < c->bytes->size() ? (*c->bytes)[size_t(offset + i)] : 0;
                       }
                       return true;
                     }};
    const LONG r = ReadIccProfile(cm, &source);
    *read = counted.read;
    return r;
  };
  const Bytes srgb = SrgbProfile();
  const Bytes lut = LutProfile();
  constexpr ULONGLONG kMiB = 1 << 20;
  constexpr ULONGLONG kFile = 15 * kMiB;  // a large file, within what profiles have
  auto claiming = [&](const Bytes& profile, const char* sig) {
    Bytes b = profile;
    const size_t entry = size_t(colourtest::TagEntry(b, sig));
    colourtest::SetBe32(b, entry + 8, uint32_t(kFile - colourtest::GetBe32(b, entry + 4)));
    return b;
  };
  Bytes longCurve = claiming(srgb, "rTRC");
  colourtest::SetBe32(longCurve, colourtest::TagOffset(longCurve, "rTRC") + 8, 1000000);
  struct Case {
    const char* what;
    Bytes profile;
    ULONGLONG size;
    LONG result;
    ULONGLONG mostRead;
  };
  const Case cases[] = {
      {"a real profile padded to 1.5 GB", srgb, 1536 * kMiB, ICC_READ_ERROR, 0},
      {"a profile just over 16 MiB", srgb, 16 * kMiB + 1, ICC_READ_ERROR, 0},
      {"a curve claiming the rest of the file", claiming(srgb, "rTRC"), kFile, ICC_OK, 2 * srgb.size()},
      {"a colorant claiming the rest of the file", claiming(srgb, "gXYZ"), kFile, ICC_OK, 2 * srgb.size()},
      {"a white point claiming the rest of the file", claiming(srgb, "wtpt"), kFile, ICC_OK, 2 * srgb.size()},
      {"a table claiming the rest of the file", claiming(lut, "A2B0"), kFile, ICC_OK, 2 * lut.size()},
      {"a curve of a million entries", longCurve, kFile, ICC_READ_ERROR, srgb.size()},
      {"a table of 1,000,000 tags", [&] {
         Bytes b = srgb;
         colourtest::SetBe32(b, 128, 1000000);
         return b;
       }(), kFile, ICC_READ_ERROR, 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COLORMATCH cm{};
    ULONGLONG read = 0;
    EXPECT_EQ(load(&cm, c.profile, c.size, &read), c.result);
    EXPECT_LE(read, c.mostRead);
    FreeColorMatch(&cm);
  }
  // The same through the file: a sparse file of 1.5 GB is refused at once.
  const std::string path = Write("sparse.icc", srgb);
  ASSERT_EQ(::truncate(path.c_str(), off_t(1536 * kMiB)), 0);
  COLORMATCH cm{};
  EXPECT_EQ(LoadIccProfile(&cm, path.c_str()), ICC_READ_ERROR);
  EXPECT_EQ(cm.lMode, COLORMATCH_UNUSABLE);
}

TEST_F(IccProfileTest, CurveTagsOfEveryLength) {
  struct Case {
    const char* what;
    std::vector<uint16_t> entries;
    std::vector<std::pair<int, uint16_t>> expected;  // input byte, curve value
  };
  const Case cases[] = {
      {"no entries: identity", {}, {{0, 0}, {1, 257}, {128, 32896}, {255, 65535}}},
      {"one entry: a gamma of 2.0 (u8.8)", {0x0200}, {{0, 0}, {51, 2621}, {255, 65535}}},
      {"two entries: a line", {1000, 2000}, {{0, 1000}, {51, 1200}, {255, 2000}}},
      {"three entries: interpolated between them", {0, 60000, 0}, {{0, 0}, {51, 24000}, {255, 0}}},
  };
  const Bytes srgb = SrgbProfile();
  for (const Case& c : cases) {
    // The sRGB profile with its red curve replaced by one at the file's end.
    Bytes p = srgb;
    const size_t at = p.size();
    p.insert(p.end(), {'c', 'u', 'r', 'v', 0, 0, 0, 0});
    p.resize(p.size() + 4);
    colourtest::SetBe32(p, at + 8, uint32_t(c.entries.size()));
    for (uint16_t e : c.entries) p.insert(p.end(), {uint8_t(e >> 8), uint8_t(e)});
    const size_t entry = size_t(colourtest::TagEntry(p, "rTRC"));
    colourtest::SetBe32(p, entry + 4, uint32_t(at));
    colourtest::SetBe32(p, entry + 8, uint32_t(p.size() - at));
    COLORMATCH cm{};
    ASSERT_EQ(ReadFromMemory(&cm, p), ICC_OK) << c.what;
    for (auto [in, value] : c.expected) EXPECT_EQ(cm.awCurve[0][in], value) << c.what << " at " << in;
  }
}

TEST_F(IccProfileTest, NoMemoryForTheTableIsReported) {
  const std::string path = Write("lut.icc", LutProfile());
  // The tag table and tags come first (A2B0, wtpt), then the output curves
  // and the table.
  for (unsigned skip = 0; skip < 5; ++skip) {
    COLORMATCH cm{};
    pxl::FailNextGlobalAlloc(skip);
    EXPECT_EQ(LoadIccProfile(&cm, path.c_str()), ICC_NO_MEMORY) << skip;
    pxl::ClearGlobalAllocFailure();
    EXPECT_EQ(cm.pLut, nullptr);
    EXPECT_EQ(cm.lMode, COLORMATCH_UNUSABLE);
  }
}

TEST_F(IccProfileTest, OnlyRegularFilesAreOpened) {
  const std::string fifo = dir_.path() + "/profile.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read-only: a profile the user may not write is read all the same.
  const std::string readOnly = Write("readonly.icc", SrgbProfile());
  ASSERT_EQ(::chmod(readOnly.c_str(), 0400), 0);
  struct Case {
    std::string path;
    LONG expected;
  };
  const Case cases[] = {
      {fifo, ICC_CANNOT_OPEN},          {"/dev/zero", ICC_CANNOT_OPEN},
      {"/dev/null", ICC_CANNOT_OPEN},   {dir_.path(), ICC_CANNOT_OPEN},
      {dir_.path() + "/missing.icc", ICC_CANNOT_OPEN}, {"", ICC_CANNOT_OPEN},
      {readOnly, ICC_OK},
  };
  for (const Case& c : cases) {
    auto load = std::async(std::launch::async, [&c] {
      COLORMATCH cm{};
      LONG r = LoadIccProfile(&cm, c.path.c_str());
      FreeColorMatch(&cm);
      return r;
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Release a blocked open so the test can report instead of hanging.
      int fd = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << c.path << " blocked the load";
    }
    EXPECT_EQ(load.get(), c.expected) << c.path;
  }
  struct stat st {};
  ASSERT_EQ(::stat(readOnly.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u);
}

TEST(ProfilePathTest, OnlyPathsThatConvertWhole) {
  struct Case {
    UINT codePage;
    std::u16string path;
    bool ok;
    std::string ansi;
  };
  const std::u16string long128(128, u'a');
  const Case cases[] = {
      {1252, u"/usr/share/color/icc/sRGB.icc", true, "/usr/share/color/icc/sRGB.icc"},
      {1252, u"/tmp/caf\u00e9.icc", true, "/tmp/caf\xe9.icc"},
      {1252, u"/tmp/\u4e2d.icc", false, ""},       // the page lacks the character
      {932, u"/tmp/\u4e2d.icc", true, "/tmp/\x92\x86.icc"},
      {1252, long128, true, std::string(128, 'a')},  // 128 bytes and the NUL fit
      {1252, long128 + u"b", false, ""},            // one more would be cut to another name
      {932, std::u16string(64, u'\u4e2d') + u"a", false, ""},  // 129 bytes in the double-byte page
      {1252, u"", false, ""},
  };
  for (const Case& c : cases) {
    pxl::ScopedAnsiCodePage page(c.codePage);
    char out[ICC_PATH_BYTES];
    EXPECT_EQ(ProfilePathToAnsi(c.path.c_str(), out), c.ok) << c.ansi;
    EXPECT_EQ(std::string(out), c.ansi);
  }
  char out[ICC_PATH_BYTES];
  EXPECT_FALSE(ProfilePathToAnsi(nullptr, out));
}

}  // namespace
