// pxlprint: prints a document description through the driver into a file.
//
//   pxlprint --document FILE --output FILE [--printer NAME]
//            [--paper P] [--orientation O] [--tray T] [--duplex D]
//            [--copies N] [--collate on|off] [--colormatch M] [--whitepoint K]
//            [--gamma G] [--profile PATH] [--imageprofile PATH|same]
//            [--user NAME] [--truetype download|substitute] [--watermark W]
//            [--jpeg off|1|2|3] [--rle on|off] [--fonts page|job]
//   pxlprint --capabilities [--printer NAME]
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "document.h"
#include "capabilities.h"
#include "print_job.h"

namespace {

// Printed on --help and after argument faults.
const char kUsage[] =
    "usage: pxlprint --document FILE --output FILE [--printer NAME]\n"
    "                [--paper P] [--orientation O] [--tray T] [--duplex D] [--copies N] [--collate on|off]\n"
    "                [--colormatch M] [--whitepoint K] [--gamma G] [--profile PATH] [--imageprofile PATH]\n"
    "                [--user NAME] [--truetype download|substitute] [--watermark W]\n"
    "                [--jpeg off|1|2|3] [--rle on|off] [--fonts page|job]\n"
    "       pxlprint --capabilities [--printer NAME]\n"
    "Prints a document description (see data/samples/README.md) through the driver into FILE.\n"
    "  --printer      a printer of the spooler (default: the sample printer, set up on first use)\n"
    "  --paper        letter, legal, executive, a3, a4, a5, b5, envelope10, dl, c5,\n"
    "                 custom:WIDTHxLENGTH (millimetres, e.g. custom:250x300)\n"
    "  --orientation  portrait, landscape\n"
    "  --tray         auto, 1, 2, 3, 4, 5, manual\n"
    "  --duplex       off, long, short\n"
    "  --copies       1 to 999\n"
    "  --collate      on, off\n"
    "  --colormatch   off, preset (white point and gamma), profile (ICC profiles)\n"
    "  --whitepoint   5000, 6500, 9300 (kelvin)\n"
    "  --gamma        1.0, 1.4, 1.8, 2.2, 2.6\n"
    "  --profile      the ICC profile of text and graphics (a path of at most 128 characters)\n"
    "  --imageprofile the ICC profile of images, or 'same' for the profile of text and graphics\n"
    "  --user         the job's owner as the spooler records it; \"\" for a job without an owner\n"
    "                 (default: the user running pxlprint)\n"
    "  --truetype     download (send TrueType faces), substitute (print paired faces in printer fonts)\n"
    "  --watermark    a stored watermark of the printer by its text or number (1 to 20), or none\n"
    "  --jpeg         JPEG compression of photographs: off, or the quality 1 (best picture) to 3 (smallest)\n"
    "  --rle          on, off: run-length compression of pictures\n"
    "  --fonts        page (fonts sent again on every page), job (sent once for the whole job)\n"
    "The settings given here override those of the document and its pages.\n"
    "  --capabilities prints what an application is told of the printer, one capability a line\n";

// Returns 1 so that main can return it as the exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "pxlprint: %s\n", message.c_str());
  return 1;
}

// The running executable's directory, read from the Linux /proc/self/exe link. readlink ends
// nothing with a zero, so the string takes its length n, and "." is used when the link cannot be
// read.
std::string ProgramDir() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string s(path, size_t(n));
  return s.substr(0, s.find_last_of('/'));
}

// Widens byte by byte, so ASCII names pass unchanged but UTF-8 sequences are not decoded.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  std::string document, output, printer;
  pxlprint::Settings overrides;
  bool capabilities = false;
  // --help anywhere prints the usage and exits at once, even after other arguments. --capabilities
  // takes no value, and every other argument must be a -- option followed by its value.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--capabilities") {
      capabilities = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0 || i + 1 >= argc) return Fail("unknown or incomplete argument '" + arg + "'\n" + kUsage);
    std::string value = argv[++i];
    if (arg == "--document") {
      document = value;
    } else if (arg == "--output") {
      output = value;
    } else if (arg == "--printer") {
      printer = value;
    } else {
      // Other options become name=value, so --copies 2 gives copies=2, and ParseSetting alone
      // decides which names and values are valid.
      std::string error;
      if (!pxlprint::ParseSetting(arg.substr(2) + "=" + value, &overrides, &error)) return Fail(error);
    }
  }
  // Capabilities mode ignores --document and --output.
  if (capabilities) {
    std::string error;
    // The sample printer is set up only when no printer is named, and ProgramDir is passed to that
    // setup.
    if (printer.empty() && !pxlprint::EnsureSamplePrinter(ProgramDir(), &error)) return Fail(error);
    std::u16string target = printer.empty() ? std::u16string(pxlprint::kSamplePrinter) : Wide(printer);
    if (!pxlprint::PrintCapabilities(target, stdout, &error)) return Fail(error);
    return 0;
  }
  // Checked only here, after capabilities mode has returned.
  if (document.empty() || output.empty()) return Fail("--document and --output are needed\n" + std::string(kUsage));

  // The document's line and its first page's are read here; the pages are
  // read as they print.
  pxlprint::DocumentReader reader;
  std::string error;
  // The document is opened before the sample printer setup runs, so an unreadable document fails
  // first.
  if (!reader.Open(document, &error)) return Fail(error);
  if (printer.empty() && !pxlprint::EnsureSamplePrinter(ProgramDir(), &error)) return Fail(error);
  std::u16string target = printer.empty() ? std::u16string(pxlprint::kSamplePrinter) : Wide(printer);

  pxlprint::PrintResult result;
  // overrides holds only the options given on the command line, which the usage says take
  // precedence over the document's and its pages' settings.
  if (!pxlprint::PrintDocument(target, reader, overrides, output, &result, &error)) return Fail(error);
  // Writes "page" for exactly one page and "pages" for any other count.
  std::printf("wrote %s: %d page%s, %llu bytes\n", result.path.c_str(), result.pages, result.pages == 1 ? "" : "s",
              static_cast<unsigned long long>(result.bytes));
  return 0;
}
