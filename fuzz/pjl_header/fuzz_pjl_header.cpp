// The PJL job header built from any settings and any outside texts: it must
// stay one header of whole PJL lines, with no control byte inside a line and
// no quote inside a quoted value, ending with the stream header line.
//
// The writer loads the host-address library for every header and unloads
// it again; the run holds it loaded from the start, so that a header's load
// is a count and not a mapping of the library.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "job/host_address.h"
#include "job/outside_library.h"
#include "job/pjl_header.h"
#include "model/items.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckHeader(const char* text, size_t n) {
  Check(n >= PJL_UEL_LENGTH && std::memcmp(text, PJL_UEL, PJL_UEL_LENGTH) == 0);
  std::string rest(text + PJL_UEL_LENGTH, n - PJL_UEL_LENGTH);
  Check(!rest.empty() && rest.back() == '\n');
  size_t start = 0;
  bool streamHeader = false;
  while (start < rest.size()) {
    size_t end = rest.find('\n', start);
    std::string line = rest.substr(start, end - start);
    Check(!streamHeader);  // the stream header line is the last one
    for (unsigned char c : line) Check(c >= 0x20 && c != 0x7F);
    if (line.rfind(") ", 0) == 0) {
      streamHeader = true;
    } else {
      Check(line.rfind("@PJL ", 0) == 0);
      size_t eq = line.find("=\"");
      if (line.rfind("@PJL SET ", 0) == 0 && eq != std::string::npos) {
        // A quoted value: its closing quote ends the line.
        Check(line.back() == '"' && line.find('"', eq + 2) == line.size() - 1);
      }
    }
    start = end + 1;
  }
  Check(streamHeader);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadOutsideLibrary(kHostAddressLibrary);  // without it the writer leaves the address 0
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  size_t used = std::min(size, sizeof dm);
  std::memcpy(&dm, data, used);
  size_t more = std::min(size - used, sizeof pd);
  std::memcpy(&pd, data + used, more);
  used += more;
  TerminateItemTexts(&dm, &pd);
  std::vector<std::string> texts(5);
  for (size_t i = used, k = 0; i < size && k < texts.size(); ++i) {
    if (data[i] == 0) {
      ++k;
    } else {
      texts[k] += char(data[i]);
    }
  }
  std::vector<char> buffer(PJL_BUFFER_SIZE);
  size_t n = WritePjlJobHeader(&dm, &pd, texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(),
                               texts[4].c_str(), buffer.data(), buffer.size());
  Check(n < buffer.size());
  CheckHeader(buffer.data(), n);
  return 0;
}
