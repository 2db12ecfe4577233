// modelc: compiles a model description into its pair of model files.
//   modelc <description> <output folder> <named file name>
// and makes one of the model's data files:
//   modelc --data-file <output file> <name> <description>
#include <cstdio>
#include <fstream>
#include <string>

#include "modelc/data_file.h"
#include "modelc/modelc.h"

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--data-file") {
    const std::vector<std::uint8_t> bytes = modelc::EncodeDataFile({argv[3], argv[4], {}});
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "modelc: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <description> <output folder> <named file name>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!modelc::CompileFile(argv[1], argv[2], argv[3], &error)) {
    std::fprintf(stderr, "modelc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
