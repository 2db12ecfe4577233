// covergen: writes the renderer's built-in device-font coverage table.
//   covergen <output .cpp> <font folder>...
// Each printer font that takes substituted text gets its character range
// and the characters it lacks. For the printer fonts with a metric-
// compatible free twin, the Latin text fonts, the lacking characters are
// those the twin's character map does not hold (none when the twin file is
// not found) and those the printer does not print through the Unicode
// symbol set the driver names the font in: the resident Latin fonts print
// the Windows Latin repertoire, not the Greek and Cyrillic letters the
// twins also have, so such text is downloaded. The others get a map that
// covers their whole range.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct PrinterFont {
  const char* name;  // 16 characters, space-padded
  unsigned first;
  unsigned last;
  const char* twin;  // file name of the free twin, or null
};

const PrinterFont kFonts[] = {
    {"QZRFMincho     H", 0x20, 0xFFE5, nullptr},   {"QZRFMinchoP    H", 0x20, 0xFFE5, nullptr},
    {"QZRFMincho     V", 0x20, 0xFFE5, nullptr},   {"QZRFMinchoP    V", 0x20, 0xFFE5, nullptr},
    {"QZRFGothic     H", 0x20, 0xFFE5, nullptr},   {"QZRFGothicP    H", 0x20, 0xFFE5, nullptr},
    {"QZRFGothic     V", 0x20, 0xFFE5, nullptr},   {"QZRFGothicP    V", 0x20, 0xFFE5, nullptr},
    {"Century         ", 0x20, 0xF002, "C059-Roman.otf"},
    {"Arial           ", 0x20, 0x2219, "LiberationSans-Regular.ttf"},
    {"Arial         Bd", 0x20, 0x2219, "LiberationSans-Bold.ttf"},
    {"Arial       BdIt", 0x20, 0x2219, "LiberationSans-BoldItalic.ttf"},
    {"Arial         It", 0x20, 0x2219, "LiberationSans-Italic.ttf"},
    {"CourierNew      ", 0x20, 0x266B, "LiberationMono-Regular.ttf"},
    {"CourierNew    Bd", 0x20, 0x2219, "LiberationMono-Bold.ttf"},
    {"CourierNew  BdIt", 0x20, 0x2219, "LiberationMono-BoldItalic.ttf"},
    {"CourierNew    It", 0x20, 0x2219, "LiberationMono-Italic.ttf"},
    {"TimesNewRmn     ", 0x20, 0x2219, "LiberationSerif-Regular.ttf"},
    {"TimesNewRmn   Bd", 0x20, 0x2219, "LiberationSerif-Bold.ttf"},
    {"TimesNewRmn BdIt", 0x20, 0x2219, "LiberationSerif-BoldItalic.ttf"},
    {"TimesNewRmn   It", 0x20, 0x2219, "LiberationSerif-Italic.ttf"},
    // Symbol encodings: the text reaches them as single bytes, which no
    // Unicode character map describes.
    {"Symbol          ", 0x20, 0xFF, nullptr},     {"Wingdings       ", 0x20, 0xFF, nullptr},
    {"QZHFMincho     H", 0x01, 0xFFE5, nullptr},   {"QZHFMincho     V", 0x01, 0xFFE5, nullptr},
    {"QZHFGothic     H", 0x01, 0xFFE5, nullptr},   {"QZHFGothic     V", 0x01, 0xFFE5, nullptr},
    {"CS Trim         ", 0x20, 0xFB02, nullptr},   {"CS Trim       Bd", 0x20, 0xFB02, nullptr},
    {"CS Trim     BdIt", 0x20, 0xFB02, nullptr},   {"CS Trim       It", 0x20, 0xFB02, nullptr},
    {"CS Courier      ", 0x20, 0xFB02, "NimbusMonoPS-Regular.otf"},
    {"CS Courier    Bd", 0x20, 0xFB02, "NimbusMonoPS-Bold.otf"},
    {"CS Courier  BdIt", 0x20, 0xFB02, "NimbusMonoPS-BoldItalic.otf"},
    {"CS Courier    It", 0x20, 0xFB02, "NimbusMonoPS-Italic.otf"},
    {"CS Times        ", 0x20, 0xFB02, "NimbusRoman-Regular.otf"},
    {"CS Times      Bd", 0x20, 0xFB02, "NimbusRoman-Bold.otf"},
    {"CS Times    BdIt", 0x20, 0xFB02, "NimbusRoman-BoldItalic.otf"},
    {"CS Times      It", 0x20, 0xFB02, "NimbusRoman-Italic.otf"},
    {"CS Symbol       ", 0x20, 0xFF, nullptr},
    // The Courier of the PCL XL printers a standard interpreter stands for,
    // the font a model names for Courier New text.
    {"Courier         ", 0x20, 0xFB02, "NimbusMonoPS-Regular.otf"},
    {"Courier       Bd", 0x20, 0xFB02, "NimbusMonoPS-Bold.otf"},
    {"Courier     BdIt", 0x20, 0xFB02, "NimbusMonoPS-BoldItalic.otf"},
    {"Courier       It", 0x20, 0xFB02, "NimbusMonoPS-Italic.otf"},
};

struct Run {
  unsigned first;
  unsigned count;
};

// The characters a resident Latin text font prints through the Unicode
// symbol set: printable ASCII and the characters of the Windows Latin 1,
// Latin 2, Turkish and Baltic code pages, the Latin symbol sets such a
// printer's fonts hold. U+0110 (the D with stroke of Latin 2) is left out:
// the resident fonts print it blank, though they print U+00D0, the eth of
// the same shape.
// Empty when a code page cannot be read.
std::set<unsigned> LatinRepertoire() {
  std::set<unsigned> repertoire;
  for (unsigned c = 0x20; c < 0x7F; ++c) repertoire.insert(c);
  for (const char* page : {"CP1252", "CP1250", "CP1254", "CP1257"}) {
    iconv_t cd = iconv_open("UCS-4LE", page);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "covergen: iconv cannot read the code page %s\n", page);
      return {};
    }
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* from = &in;
      char* to = reinterpret_cast<char*>(out);
      size_t left = 1, room = sizeof out;
      if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1) || room != 0) continue;
      const unsigned c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<unsigned>(out[3]) << 24;
      if (c >= 0xA0) repertoire.insert(c);  // not the C1 controls of an unassigned byte
    }
    iconv_close(cd);
  }
  repertoire.erase(0x0110);
  return repertoire;
}

std::string Find(const std::vector<std::string>& folders, const char* file) {
  for (const std::string& folder : folders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
      if (entry.path().filename() == file) return entry.path().string();
  }
  return {};
}

// Runs of characters in [first, last] the printer font lacks: those the
// twin's character map does not hold (none when the twin cannot be read,
// *read false then) and those outside the repertoire the printer prints.
std::vector<Run> Lacking(FT_Library library, const std::string& path, unsigned first, unsigned last,
                         const std::set<unsigned>& repertoire, bool* read) {
  std::vector<Run> runs;
  FT_Face face = nullptr;
  *read = !path.empty() && FT_New_Face(library, path.c_str(), 0, &face) == 0 &&
          FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  if (!*read && face) {
    FT_Done_Face(face);
    face = nullptr;
  }
  for (unsigned c = first; c <= last; ++c) {
    const bool inTwin = !face || FT_Get_Char_Index(face, c) != 0;
    if (inTwin && repertoire.count(c)) continue;
    if (!runs.empty() && runs.back().first + runs.back().count == c) ++runs.back().count;
    else runs.push_back({c, 1});
  }
  if (face) FT_Done_Face(face);
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output .cpp> <font folder>...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> folders(argv + 2, argv + argc);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "covergen: FreeType does not start\n");
    return 1;
  }
  std::string out =
      "// Made by tools/covergen from the character maps of the printer fonts'\n"
      "// free twins and the Windows Latin code pages; do not edit.\n#include \"fonts/device_cover_data.h\"\n\n";
  std::string records = "const DEVICECOVERSOURCE kDeviceCoverSources[] = {\n";
  int index = 0;
  const std::set<unsigned> latin = LatinRepertoire();
  if (latin.empty()) {
    FT_Done_FreeType(library);
    return 1;
  }
  for (const PrinterFont& font : kFonts) {
    bool read = false;
    const std::vector<Run> runs = font.twin ? Lacking(library, Find(folders, font.twin), font.first, font.last,
                                                      latin, &read)
                                            : std::vector<Run>{};
    if (font.twin && !read)
      std::fprintf(stderr, "covergen: no %s; %s covers the Latin repertoire in its range\n", font.twin, font.name);
    out += "static const DEVICECOVERRUN kRuns" + std::to_string(index) + "[] = {";
    for (const Run& r : runs) out += "{" + std::to_string(r.first) + "," + std::to_string(r.count) + "},";
    out += "{0,0}};\n";
    records += "    {\"" + std::string(font.name) + "\", " + std::to_string(font.first) + ", " +
               std::to_string(font.last) + ", kRuns" + std::to_string(index) + "},\n";
    ++index;
  }
  FT_Done_FreeType(library);
  out += "\n" + records + "};\nconst int kDeviceCoverSourceCount = " + std::to_string(index) + ";\n";
  std::ofstream file(argv[1], std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::fprintf(stderr, "covergen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
