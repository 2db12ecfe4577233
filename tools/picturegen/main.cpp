// picturegen: draws the pictures of one or more descriptions (see
// picturegen/picture_description.h) into bitmap files and writes the
// resource script that puts them into a resource library.
//   picturegen <description>... <output folder> <resource script>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picturegen/picture_description.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  // An unchanged file keeps its time, so what depends on it is not made again.
  std::ifstream old(path, std::ios::binary);
  if (old && std::string(std::istreambuf_iterator<char>(old), {}) == bytes) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <description>... <output folder> <resource script>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 2];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ostringstream script;
  script << "# Written by picturegen; do not edit: change the descriptions instead.\n";
  std::map<std::string, std::string> seen;  // "bitmap 222" -> where it is described
  for (int i = 1; i < argc - 2; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "picturegen: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<picturegen::Picture> pictures;
    std::string error;
    if (!picturegen::ParseDescription(text, &pictures, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
      return 1;
    }
    for (const picturegen::Picture& p : pictures) {
      const bool icon = p.kind == picturegen::Picture::Kind::kIcon;
      const std::string key = std::string(icon ? "icon " : "bitmap ") + std::to_string(p.id);
      const std::string where = std::string(argv[i]) + ":" + std::to_string(p.line);
      auto [at, fresh] = seen.emplace(key, where);
      if (!fresh) {
        std::fprintf(stderr, "%s: %s is already described at %s\n", where.c_str(), key.c_str(), at->second.c_str());
        return 1;
      }
      const std::vector<std::uint8_t> bytes = picturegen::BitmapFile(p);
      const std::filesystem::path file = folder / ((icon ? "icon_" : "bitmap_") + std::to_string(p.id) + ".bmp");
      if (!WriteFile(file.string(), std::string(bytes.begin(), bytes.end()))) {
        std::fprintf(stderr, "picturegen: cannot write %s\n", file.string().c_str());
        return 1;
      }
      script << (icon ? "ICON " : "BITMAP ") << p.id << " FILE \"" << std::filesystem::absolute(file).string() << "\"\n";
    }
  }
  if (!WriteFile(argv[argc - 1], script.str())) {
    std::fprintf(stderr, "picturegen: cannot write %s\n", argv[argc - 1]);
    return 1;
  }
  return 0;
}
