// addprinter: adds a printer on a printer model to the spooler of the state
// folder (PXL_STATE_DIR), so that the driver libraries and tools find it.
//
//   addprinter --name NAME --model MODEL.DDD --driver LIBPXLREND.so
//              [--port PORT] [--ui LIBPXLUI.so] [--driver-name NAME]
//              [--help-file FILE]
//   addprinter --list
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kernel/last_error.h"
#include "kernel/state_dir.h"
#include "kernel/utf.h"
#include "registry/system_db.h"
#include "win/winspool.h"

namespace {

using pxl::Utf8ToUtf16;
using pxl::Utf16ToUtf8;

// Printed for --help and appended to every argument error.
const char kUsage[] =
    "usage: addprinter --name NAME --model MODEL.DDD --driver LIBPXLREND.so\n"
    "                  [--port PORT] [--ui LIBPXLUI.so] [--driver-name NAME] [--help-file FILE]\n"
    "       addprinter --list\n"
    "Adds a printer on a model to the spooler of the state folder (PXL_STATE_DIR).\n"
    "  --port         the printer's port (default FILE:)\n"
    "  --ui           the user-interface library (default: libpxlui.so beside the driver)\n"
    "  --driver-name  the driver's name (default: the model file's name without its extension)\n";

// Reports on stderr, prefixed with the tool's name, and gives the exit code 1 that every failure
// path returns.
int Fail(const std::string& message) {
  std::fprintf(stderr, "addprinter: %s\n", message.c_str());
  return 1;
}

// Turns the spooler's last-error codes into messages; any code not listed prints as its number.
std::string ErrorText(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
      return "access denied (adding printers needs an administrator)";
    case ERROR_PRINTER_ALREADY_EXISTS:
      return "a printer of that name exists already";
    case ERROR_INVALID_PRINTER_NAME:
      return "the printer name may not contain '\\' or ','";
    default:
      return "error " + std::to_string(code);
  }
}

// The absolute path of an existing file, or empty.
std::string ExistingFile(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails when the file does not exist, so an empty result means the file is missing.
  if (!::realpath(path.c_str(), resolved)) return {};
  return resolved;
}

std::string BaseNameWithoutExtension(const std::string& path) {
  // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole name. With no
  // '.', the second substr keeps all of it. "/a/korvane.ddd" gives "korvane".
  std::string base = path.substr(path.find_last_of('/') + 1);
  return base.substr(0, base.find_last_of('.'));
}

int List() {
  DWORD needed = 0, count = 0;
  // The first call only asks for the buffer size. A size of 1 keeps the buffer non-empty when
  // nothing is needed.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count))
    return Fail("cannot list the printers: " + ErrorText(GetLastError()));
  // The buffer starts with count PRINTER_INFO_2W records, and their strings live in the same
  // buffer.
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    std::printf("%s\t%s\t%s\n", Utf16ToUtf8(printers[i].pPrinterName).c_str(), Utf16ToUtf8(printers[i].pPortName).c_str(),
                Utf16ToUtf8(printers[i].pDriverName).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // --list acts at once, and arguments after it are not looked at.
    if (arg == "--list") return List();
    static const char* const kKnown[] = {"--name", "--model", "--driver", "--port", "--ui", "--driver-name",
                                         "--help-file"};
    bool known = false;
    for (const char* k : kKnown) known = known || arg == k;
    if (!known) return Fail("unknown argument '" + arg + "'\n" + kUsage);
    // Every known option takes a value, and a repeated option keeps its last value.
    if (i + 1 >= argc) return Fail(arg + " needs a value");
    options[arg] = argv[++i];
  }
  for (const char* required : {"--name", "--model", "--driver"}) {
    // operator[] inserts an empty entry for an absent option, so absent and empty values both
    // count as missing.
    if (options[required].empty()) return Fail(std::string("missing ") + required + "\n" + kUsage);
  }
  // The model and driver are stored as resolved absolute paths.
  const std::string model = ExistingFile(options["--model"]);
  if (model.empty()) return Fail("no model file '" + options["--model"] + "'");
  const std::string driver = ExistingFile(options["--driver"]);
  if (driver.empty()) return Fail("no driver library '" + options["--driver"] + "'");
  std::string ui = options["--ui"];
  // The default UI library sits in the driver's folder. The driver path is absolute, so it holds a
  // '/'.
  if (ui.empty()) ui = driver.substr(0, driver.find_last_of('/') + 1) + "libpxlui.so";
  std::string help = options["--help-file"];
  if (!help.empty() && ExistingFile(help).empty()) return Fail("no help file '" + help + "'");
  if (!help.empty()) help = ExistingFile(help);
  // The default driver name comes from the resolved model path, for example korvane from
  // .../korvane.ddd.
  std::string driver_name = options["--driver-name"].empty() ? BaseNameWithoutExtension(model) : options["--driver-name"];
  std::string port = options["--port"].empty() ? "FILE:" : options["--port"];

  // These UTF-16 strings must outlive both info structs, which point into their buffers.
  std::u16string name16 = Utf8ToUtf16(options["--name"]), port16 = Utf8ToUtf16(port), driver_name16 = Utf8ToUtf16(driver_name);
  std::u16string driver16 = Utf8ToUtf16(driver), model16 = Utf8ToUtf16(model), ui16 = Utf8ToUtf16(ui), help16 = Utf8ToUtf16(help);

  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = driver_name16.data();
  info.pDriverPath = driver16.data();
  info.pDataFile = model16.data();
  info.pConfigFile = ui16.data();
  info.pHelpFile = help16.data();
  // The driver is added before the printer, which names it by driver_name16.
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)))
    return Fail("cannot add the driver: " + ErrorText(GetLastError()));

  PRINTER_INFO_2W printer{};
  printer.pPrinterName = name16.data();
  printer.pPortName = port16.data();
  printer.pDriverName = driver_name16.data();
  // AddPrinterW returns an open handle. Only its success matters here, so the handle is closed at
  // once.
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  if (!h) return Fail("cannot add printer '" + options["--name"] + "': " + ErrorText(GetLastError()));
  ClosePrinter(h);
  std::printf("added printer '%s' on port %s, driver '%s' (model %s) in %s\n", options["--name"].c_str(), port.c_str(),
              driver_name.c_str(), model.c_str(), pxl::StateDir().c_str());
  return 0;
}
