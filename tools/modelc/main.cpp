// modelc: compiles a model description into its pair of model files.
//   modelc <description> <output folder> <named file name>
#include <cstdio>
#include <string>

#include "modelc/modelc.h"

int main(int argc, char** argv) {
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
