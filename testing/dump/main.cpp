// pxldump: decodes a print job with the tests' strict PCL XL decoder and
// prints its PJL lines and operators, one a line, for a person to read.
//
//   pxldump out/sample.pxl
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/pclxl_decoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pxldump JOB\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pxldump: cannot read '%s'\n", argv[1]);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  try {
    std::fputs(pxltest::pclxl::DecodeJob(bytes).Dump().c_str(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pxldump: %s\n", e.what());
    return 1;
  }
  return 0;
}
