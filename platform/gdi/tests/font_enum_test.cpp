// The front end's font enumeration: families once each, then the faces of
// one family, with their kind; a zero callback result stops it.
#include "gdi/font_enum.h"

#include "gdi/dc.h"
#include "gdi/dc_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
  std::vector<std::u16string> names;
  std::vector<DWORD> types;
  int stop_after = -1;
};

int Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  seen->names.push_back(reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName);
  seen->types.push_back(type);
  return static_cast<int>(seen->names.size()) != seen->stop_after;
}

TEST(FontEnum, ListsFamiliesThenTheirFaces) {
  const std::vector<pxl::InstalledFace> faces = {
      {u"Sans", u"Sans Regular", u"Regular", true, 0},
      {u"Sans", u"Sans Bold", u"Bold", true, 0},
      {u"Type One", u"Type One Roman", u"Roman", false, 0},
  };
  pxl::SetInstalledFacesForTesting(&faces);
  // Any DC enumerates the screen's faces (the window system's GetDC gives one).
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  Seen families;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&families)), 1);
  EXPECT_EQ(families.names, (std::vector<std::u16string>{u"Sans Regular", u"Type One Roman"}));
  EXPECT_EQ(families.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, 0}));
  Seen sans;
  EnumFontFamiliesW(dc, u"Sans", Collect, reinterpret_cast<LPARAM>(&sans));
  EXPECT_EQ(sans.names, (std::vector<std::u16string>{u"Sans Regular", u"Sans Bold"}));
  Seen stopped;
  stopped.stop_after = 1;
  EXPECT_EQ(EnumFontFamiliesW(dc, u"Sans", Collect, reinterpret_cast<LPARAM>(&stopped)), 0);
  EXPECT_EQ(stopped.names.size(), 1u);
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, 0), 0);
  EXPECT_TRUE(DeleteDC(dc));
  pxl::SetInstalledFacesForTesting(nullptr);
}

TEST(FontEnum, ReadsTheHostsFonts) {
  // make installs fonts-liberation, the free TrueType faces the sample
  // substitutes: a machine without them fails here rather than skips.
  Seen all;
  HDC dc = CreateCompatibleDC(nullptr);
  EnumFontFamiliesW(dc, u"Liberation Sans", Collect, reinterpret_cast<LPARAM>(&all));
  DeleteDC(dc);
  ASSERT_FALSE(all.names.empty()) << "no Liberation Sans on this machine (fonts-liberation)";
  EXPECT_EQ(all.types.front(), TRUETYPE_FONTTYPE);
}

}  // namespace
