// The font-list file: each TrueType face once, the size cap, a reader that
// never sees a half-written file, and every damaged form refused.
#include "model/font_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "testing/state_dir.h"

namespace {

// A face the fake enumeration reports: its family name, its full name, and the font type flags
// passed to the callback.
struct Face {
  std::u16string family;
  std::u16string full;
  DWORD type;
};

// A front end's enumeration over a fixed list of faces.
std::vector<Face> g_faces;
// The enumeration answers only for this device context. Any other handle makes it return 0 at
// once.
HDC const kDc = reinterpret_cast<HDC>(static_cast<LONG_PTR>(0x77));

// Faces by family, made when a family enumeration starts.
std::unordered_map<std::u16string, std::vector<const Face*>> g_by_family;

// The names are copied with one unit less than each field can hold, so the zeroed last unit always
// ends them. The metrics stay zero. The callback's answer is returned, and 0 stops the
// enumeration.
int Report(const Face& face, FONTENUMPROCW proc, LPARAM data) {
  ENUMLOGFONTW font{};
  face.family.copy(font.elfLogFont.lfFaceName, LF_FACESIZE - 1);
  face.full.copy(font.elfFullName, LF_FULLFACESIZE - 1);
  TEXTMETRICW metrics{};
  return proc(&font.elfLogFont, &metrics, face.type, data);
}

// Works on two levels. With no family, it rebuilds g_by_family from g_faces and reports the first
// face of each family in list order. With a family, it reports every face of that family from the
// map built by the last call without one. It returns 0 when the device context is wrong or the
// callback stops it.
int FakeEnumerate(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (dc != kDc) return 0;
  if (family) {
    // operator[] adds an empty entry for a family it has never seen, so such a family reports
    // nothing and still returns 1.
    for (const Face* face : g_by_family[family])
      if (!Report(*face, proc, data)) return 0;
    return 1;
  }
  g_by_family.clear();
  std::vector<const Face*> firsts;
  for (const Face& face : g_faces) {
    auto& faces = g_by_family[face.family];
    if (faces.empty()) firsts.push_back(&face);
    faces.push_back(&face);
  }
  for (const Face* face : firsts)
    if (!Report(*face, proc, data)) return 0;
  return 1;
}

const FONTLISTSOURCE kSource{FakeEnumerate, kDc};
const int kToken = 1;

class FontList : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.path() + "/Qzzrtfnt.tmp"; }
  std::vector<std::uint8_t> FileBytes() const {
    std::ifstream in(Path(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void PutFile(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The names of the block the reader accepts, or "<refused>".
  std::u16string Read() const {
    DWORD size = 0;
    BYTE* block = ReadFontListFile(&kToken, &size);
    if (!block) return u"<refused>";
    // The size is counted in bytes, and the block is read as UTF-16 units, half as many.
    std::u16string names(reinterpret_cast<const char16_t*>(block), size / 2);
    FreeFontListBlock(block);
    return names;
  }
  // The faces are global, so they are cleared after each test to keep tests from seeing each
  // other's lists.
  void TearDown() override { g_faces.clear(); }
  pxltest::ScopedStateDir dir_;
};

// Builds the on-disk form: a 4-byte byte count, low byte first, followed by the UTF-16 names.
// count_delta skews only the count, to make damaged files. For example, "A\0B\0\0" gives a count
// of 10 and 14 bytes in all.
std::vector<std::uint8_t> FileOf(const std::u16string& list, int count_delta = 0) {
  const DWORD count = static_cast<DWORD>(list.size() * 2 + count_delta);
  std::vector<std::uint8_t> bytes(4 + list.size() * 2);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(count >> (8 * i));
  std::memcpy(bytes.data() + 4, list.data(), list.size() * 2);
  return bytes;
}

TEST_F(FontList, ListsEachTrueTypeFaceOnce) {
  g_faces = {{u"Serif", u"Serif Regular", TRUETYPE_FONTTYPE},
             {u"Serif", u"Serif Bold", TRUETYPE_FONTTYPE},
             {u"Serif", u"Serif Regular", TRUETYPE_FONTTYPE},  // the family's second script
             {u"Bitmap", u"Bitmap Fixed", RASTER_FONTTYPE},
             {u"Sans", u"Sans Regular", TRUETYPE_FONTTYPE},
             {u"Sans", u"sans regular", TRUETYPE_FONTTYPE}};
  ASSERT_TRUE(WriteFontListFile(kSource));
  // The repeated "Serif Regular" is kept once and the raster face is dropped. Both Sans names are
  // kept because duplicates are matched by case. The total is 52 units: 14 + 11 + 13 + 13 + 1.
  const std::u16string expected(u"Serif Regular\0Serif Bold\0Sans Regular\0sans regular\0\0", 52);
  EXPECT_EQ(FileBytes(), FileOf(expected));
  EXPECT_EQ(Read(), expected);
  // No temporary file is left beside it.
  int entries = 0;
  // The prefix test counts every file whose name starts with Qzzrtfnt, and only the list itself
  // may be there.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    if (e.path().filename().string().rfind("Qzzrtfnt", 0) == 0) ++entries;
  EXPECT_EQ(entries, 1);

  // No TrueType face: the list is its final NUL.
  g_faces = {{u"Bitmap", u"Bitmap Fixed", RASTER_FONTTYPE}};
  ASSERT_TRUE(WriteFontListFile(kSource));
  EXPECT_EQ(Read(), std::u16string(1, 0));
}

TEST_F(FontList, NamesPastTheCapLeaveAnEmptyFile) {
  // 63-character names: 128 bytes each with the NUL; 8192 of them and the
  // final NUL pass 0x100000 by two bytes.
  for (int i = 0; i < 8192; ++i) {
    std::u16string full(63, u'N');
    const std::string digits = std::to_string(i);
    // The digits overwrite the start of each full name, so all 8192 names differ and none is
    // dropped as a duplicate. Each face also gets its own family, "F" followed by its number.
    std::copy(digits.begin(), digits.end(), full.begin());
    std::u16string name = u"F";
    name.append(digits.begin(), digits.end());
    g_faces.push_back({name, full, TRUETYPE_FONTTYPE});
  }
  ASSERT_TRUE(WriteFontListFile(kSource));
  EXPECT_TRUE(FileBytes().empty());
  EXPECT_EQ(Read(), u"<refused>");
  // One face fewer fits.
  g_faces.pop_back();
  ASSERT_TRUE(WriteFontListFile(kSource));
  // The 4-byte count, 8191 names of 128 bytes each and the final 2-byte NUL stay under the cap.
  EXPECT_EQ(FileBytes().size(), 4u + 8191u * 128u + 2u);
  EXPECT_TRUE(Read() != u"<refused>");
}

TEST_F(FontList, RefusesEveryDamagedForm) {
  const std::u16string good(u"A\0B\0\0", 5);
  PutFile(FileOf(good));
  ASSERT_EQ(Read(), good);
  std::vector<std::uint8_t> odd = FileOf(u"A", 0);
  odd.insert(odd.begin() + 4, 0);  // one byte more than claimed... and odd
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"shorter than the count", {1, 0}},
      {"count above the rest", FileOf(good, 2)},
      {"count below the rest", FileOf(good, -2)},
      {"no final NUL", FileOf(std::u16string(u"A\0B\0", 4))},
      {"last name not ended", FileOf(std::u16string(u"A\0B\0", 4).substr(0, 3) + u"C")},
      {"odd count", [&] {
         std::vector<std::uint8_t> b = FileOf(good, 1);
         b.push_back(0);
         return b;
       }()},
      {"zero count", FileOf(u"")},
      {"count past the cap", [] {
         // Read low byte first, the count is 0x100002, and the rest is made exactly that long.
         // Only the cap can refuse this file.
         std::vector<std::uint8_t> b = {0x02, 0x00, 0x10, 0x00};
         b.resize(4 + 0x100002, 0);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    PutFile(c.bytes);
    EXPECT_EQ(Read(), u"<refused>") << c.what;
  }
  std::filesystem::remove(Path());
  EXPECT_EQ(Read(), u"<refused>");
  // Null pointers are refused with a null block.
  EXPECT_EQ(ReadFontListFile(nullptr, nullptr), nullptr);
}

TEST_F(FontList, AReaderNeverSeesAHalfWrittenFile) {
  // All 400 names differ, because a letter and an x-count repeat together only every 520 faces.
  for (int i = 0; i < 400; ++i) {
    const std::u16string n(u"Face " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                           std::u16string(i % 40, u'x'));
    g_faces.push_back({n, n, TRUETYPE_FONTTYPE});
  }
  ASSERT_TRUE(WriteFontListFile(kSource));
  const std::u16string whole = Read();
  ASSERT_TRUE(whole != u"<refused>");
  std::atomic<bool> done{false};
  std::atomic<int> bad{0}, reads{0};
  // The reader keeps reading while the writer rewrites the file 20 times. Any read that is refused
  // or differs from the whole list counts as bad, so seeing a partial file, or no file at all,
  // fails the test.
  std::thread reader([&] {
    while (!done) {
      if (Read() != whole) ++bad;
      ++reads;
    }
  });
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteFontListFile(kSource));
  done = true;
  reader.join();
  EXPECT_EQ(bad, 0);
  // At least one read has to have run, or zero bad reads would prove nothing.
  EXPECT_GT(reads, 0);
}

}  // namespace
