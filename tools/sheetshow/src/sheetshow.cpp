// sheetshow: opens the document or device property sheet of a printer as an
// application or the printer folder would, plays a script of user actions
// (the script language of pxl::script::Player), and writes each page and
// each dialog it met as a PNG picture, and the resulting settings.
//
//   sheetshow --printer NAME [--device] [--script FILE] --output DIR
//
// Each box and dialog met is printed with its answer, each sheet with the
// page it opened on and each end with what the sheet or dialog chose; a
// line that cannot be done is told with its number and why, and the run
// then exits 1.
//
// Written: DIR/page-N.png for every page the script opened, as it looks
// when the script ends the sheet (or runs out), each page's window painted
// as it is, with nothing shown, left or activated for it; DIR/dialog-K-ID.png
// for the K-th dialog met (of template ID) as it looks when it ends;
// DIR/sheet-K-page-N.png for the pages of a nested sheet; and for the
// document sheet DIR/devmode.bin (the DEVMODE out) and DIR/settings.txt
// (every DEVMODE setting by its item number).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <iostream>

#include "commctrl/commctrl.h"
#include "kernel/utf.h"
#include "model/drvdevmode.h"
#include "model/items.h"
#include "script/player.h"
#include "win/winspool.h"

namespace {

const char kUsage[] =
    "usage: sheetshow --printer NAME [--device] [--script FILE] --output DIR\n"
    "Opens the printer's document sheet (its printer sheet with --device), plays the\n"
    "script and writes every page the script opened and every dialog it met as a PNG into\n"
    "DIR, and for the document sheet the settings out (devmode.bin, settings.txt).\n"
    "A sheet or dialog the script leaves open is cancelled; a box, file or colour dialog\n"
    "with no answer given gets its default (its default button, Cancel). A line that\n"
    "cannot be done is told with its number and why, and the run exits 1.\n"
    "optprobe, started by the sheets' options buttons, plays the script named by\n"
    "OPTPROBE_SCRIPT in its own dialogs (its pictures into OPTPROBE_PICTURES).\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "sheetshow: %s\n", message.c_str());
  return 1;
}

bool WriteSettings(const std::string& dir, const std::vector<BYTE>& devmode) {
  std::ofstream bin(dir + "/devmode.bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
  std::ofstream txt(dir + "/settings.txt");
  const auto* dm = reinterpret_cast<const DRVDEVMODE*>(devmode.data());
  for (ITEMID id = 1; id <= ITEMID_LAST; ++id) {
    const ITEMDEF* def = LookupItem(id);
    if (def == nullptr || def->record != ItemRecord::Devmode) continue;
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    if (GetItemValue(id, dm, nullptr, &type, &size, &v) != ITEM_OK) continue;
    txt << id << " = ";
    if (type == ITEMTYPE_WTEXT) {
      txt << '"' << pxl::Utf16ToUtf8(v.psz != nullptr ? v.psz : u"") << '"';
    } else if (def->access == ItemAccess::AnsiText) {
      txt << '"' << (v.pszA != nullptr ? v.pszA : "") << '"';
    } else if (type == ITEMTYPE_I16) {
      txt << v.s;
    } else if (type == ITEMTYPE_U16) {
      txt << v.w;
    } else if (type == ITEMTYPE_I32) {
      txt << v.l;
    } else {
      txt << v.dw;
    }
    txt << '\n';
  }
  return bin.good() && txt.good();
}

}  // namespace

int main(int argc, char** argv) {
  std::string printer, script_file, output;
  bool device = false;
  std::vector<std::string> script;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(pxl::script::kScriptLanguage, stdout);
      return 0;
    }
    if (arg == "--device") {
      device = true;
      continue;
    }
    if (i + 1 >= argc) return Fail(arg + " needs a value\n" + kUsage);
    std::string value = argv[++i];
    if (arg == "--printer") printer = value;
    else if (arg == "--script") script_file = value;
    else if (arg == "--output") output = value;
    else return Fail("unknown argument '" + arg + "'\n" + kUsage);
  }
  if (printer.empty() || output.empty()) return Fail(std::string("--printer and --output are needed\n") + kUsage);
  std::error_code made;
  std::filesystem::create_directories(output, made);
  if (made) return Fail("cannot make the folder " + output);
  if (!script_file.empty()) {
    std::ifstream in(script_file);
    if (!in) return Fail("cannot read the script " + script_file);
    for (std::string line; std::getline(in, line);) script.push_back(line);
  }
  InitCommonControls();
  std::u16string name = pxl::Utf8ToUtf16(printer);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &h, &defaults)) {
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    if (!OpenPrinterW(name.data(), &h, &defaults)) return Fail("no printer " + printer);
  }
  pxl::script::Player player(std::move(script), pxl::script::PlayerOptions{output, "", ""}, std::cout);
  int status = 0;
  if (device) {
    BOOL r = PrinterPropertiesW(nullptr, h);
    std::printf("device sheet: %s\n", r ? "OK" : "Cancel or not shown");
  } else {
    std::vector<BYTE> devmode(DRVDEVMODE_SIZE, 0);
    LONG r = DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                 nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
    if (r < 0) {
      status = Fail("the document sheet could not be shown");
    } else {
      std::printf("document sheet: %s\n", r == IDOK ? "OK" : "Cancel");
      // Cancel leaves the DEVMODE out as it was; the settings are then the
      // printer's current ones.
      if (r != IDOK)
        DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                            DM_OUT_BUFFER);
      if (!WriteSettings(output, devmode)) status = Fail("cannot write the settings into " + output);
    }
  }
  ClosePrinter(h);
  player.Finish();
  std::cout.flush();
  for (const std::string& e : player.errors()) std::fprintf(stderr, "sheetshow: %s\n", e.c_str());
  return status != 0 || !player.errors().empty() ? 1 : 0;
}
