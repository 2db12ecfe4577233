// Prints a document description through the device-context front end and
// the spooler stand-in into a file, on a printer of the spooler (by default
// one on the sample model, set up on first use).
#pragma once

#include <cstdint>
#include <string>

#include "document.h"

namespace pxlprint {

inline constexpr char16_t kSamplePrinter[] = u"PXL Sample Printer";

// The sample printer, added to the spooler when it is missing and brought
// up to date when its driver files are not those beside this program
// (`programDir`: the folder of the program; the driver is in ../lib, the
// model in ../data/models).
bool EnsureSamplePrinter(const std::string& programDir, std::string* error);

struct PrintResult {
  std::string path;
  int pages = 0;
  std::uint64_t bytes = 0;
};

// Prints the document `reader` reads on `printer`, a page as it is read:
// the document's settings, then each page's, with `overrides` (from the
// command line) above both. A line the reader refuses fails the job, and
// nothing of it is printed.
bool PrintDocument(const std::u16string& printer, DocumentReader& reader, const Settings& overrides,
                   const std::string& output, PrintResult* result, std::string* error);

}  // namespace pxlprint
