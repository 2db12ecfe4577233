// The PJL job header built from any settings and any outside texts: it must
// keep the shape of a header (fuzz/common/pjl_lines.h).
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
#include "pjl_lines.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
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
  fuzzcommon::CheckPjlHeader(buffer.data(), n);
  return 0;
}
