// sheetshow: opens the document or device property sheet of a printer as an
// application or the printer folder would, plays a script of user actions,
// and writes each page as a PNG picture and the resulting settings.
//
//   sheetshow --printer NAME [--device] [--script FILE] --output DIR
//
// Script lines (blank lines and lines starting with # are skipped):
//   page N             make page N (from 0) the current page
//   click ID           click control ID of the current page
//   type ID TEXT       type TEXT into control ID
//   choose ID INDEX    choose entry INDEX of list or combo ID
//   open ID            click button ID of the current page, which opens a
//                      dialog; the lines up to "close" (click, type, choose)
//                      act on that dialog
//   close [ok]         write the dialog as DIR/dialog-ID.png and end it
//                      with Cancel (or OK)
//   ok | cancel        press OK or Cancel (the sheet ends)
// A script that does not end the sheet is ended with Cancel.
//
// Written: DIR/page-N.png for every page as it looks before the script's
// end, DIR/dialog-ID.png for every dialog opened, and for the document
// sheet DIR/devmode.bin (the DEVMODE out) and DIR/settings.txt (every
// DEVMODE setting by its item number).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "kernel/utf.h"
#include "model/drvdevmode.h"
#include "model/items.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/winspool.h"

namespace {

const char kUsage[] =
    "usage: sheetshow --printer NAME [--device] [--script FILE] --output DIR\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "sheetshow: %s\n", message.c_str());
  return 1;
}

HWND CurrentPage(HWND frame) {
  return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

int PageCount(HWND frame) {
  int n = 0;
  HWND first = nullptr;
  while (pxl::commctrl::SelectPage(frame, n)) {
    HWND page = CurrentPage(frame);
    if (n > 0 && page == first) break;
    if (n == 0) first = page;
    ++n;
    if (n > 64) break;
  }
  return n;
}

struct Run {
  std::vector<std::string> script;
  std::string output;
  std::vector<std::string> errors;
  bool ended = false;
};

void WritePages(HWND frame, Run* run) {
  int count = PageCount(frame);
  for (int i = 0; i < count; ++i) {
    pxl::commctrl::SelectPage(frame, i);
    std::string path = run->output + "/page-" + std::to_string(i) + ".png";
    std::string error;
    if (!pxl::user::WriteWindowPng(CurrentPage(frame), path, &error))
      run->errors.push_back(path + ": " + error);
    else
      std::printf("wrote %s\n", path.c_str());
  }
  pxl::commctrl::SelectPage(frame, 0);
}

// A user's action on a page or dialog: click, type or choose. False when
// the verb is another or the action cannot be done.
bool Act(HWND window, const std::string& verb, std::istringstream& in) {
  int id = 0;
  if (verb == "click") return static_cast<bool>(in >> id) && pxl::user::Click(window, id);
  if (verb == "type") {
    std::string text;
    if (!(in >> id)) return false;
    std::getline(in >> std::ws, text);
    return pxl::user::Type(window, id, pxl::Utf8ToUtf16(text));
  }
  if (verb == "choose") {
    int index = 0;
    return static_cast<bool>(in >> id >> index) && pxl::user::Choose(window, id, index);
  }
  return false;
}

// "open ID": the lines up to "close" act on the dialog the button opens,
// which is then written and ended. Answers the index of the "close" line.
size_t OpenDialog(HWND page, size_t at, Run* run) {
  std::istringstream head(run->script[at]);
  std::string verb;
  int button = 0;
  head >> verb >> button;
  size_t end = at + 1;
  while (end < run->script.size() && run->script[end].rfind("close", 0) != 0) ++end;
  bool opened = false;
  pxl::user::ScriptDialog(0, [&](HWND dialog) {
    opened = true;
    for (size_t i = at + 1; i < end; ++i) {
      std::istringstream in(run->script[i]);
      std::string action;
      if (!(in >> action) || action[0] == '#') continue;
      if (!Act(dialog, action, in))
        run->errors.push_back("script line " + std::to_string(i + 1) + ": cannot " + run->script[i]);
    }
    const std::string path = run->output + "/dialog-" + std::to_string(button) + ".png";
    std::string error;
    if (!pxl::user::WriteWindowPng(dialog, path, &error)) run->errors.push_back(path + ": " + error);
    else std::printf("wrote %s\n", path.c_str());
    const bool confirm = end < run->script.size() && run->script[end].find("ok") != std::string::npos;
    pxl::user::Click(dialog, confirm ? 1092 : 1091);
  });
  if (!pxl::user::Click(page, button) || !opened)
    run->errors.push_back("script line " + std::to_string(at + 1) + ": no dialog opened by " + run->script[at]);
  pxl::user::ClearDialogScripts();
  return end;
}

void Play(HWND frame, Run* run) {
  WritePages(frame, run);
  for (size_t at = 0; at < run->script.size(); ++at) {
    const std::string& line = run->script[at];
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') continue;
    bool ok = true;
    HWND page = CurrentPage(frame);
    if (verb == "page") {
      int n = -1;
      ok = static_cast<bool>(in >> n) && pxl::commctrl::SelectPage(frame, n);
    } else if (verb == "click" || verb == "type" || verb == "choose") {
      ok = Act(page, verb, in);
    } else if (verb == "open") {
      at = OpenDialog(page, at, run);
    } else if (verb == "ok" || verb == "cancel") {
      // The pages as they stand when the user ends the sheet.
      WritePages(frame, run);
      run->ended = true;
      pxl::commctrl::PressButton(frame, verb == "ok" ? PSBTN_OK : PSBTN_CANCEL);
      return;
    } else {
      ok = false;
    }
    if (!ok) run->errors.push_back("script line " + std::to_string(at + 1) + ": cannot " + line);
  }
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
  std::string printer, script_file;
  bool device = false;
  Run run;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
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
    else if (arg == "--output") run.output = value;
    else return Fail("unknown argument '" + arg + "'\n" + kUsage);
  }
  if (printer.empty() || run.output.empty()) return Fail(std::string("--printer and --output are needed\n") + kUsage);
  std::error_code made;
  std::filesystem::create_directories(run.output, made);
  if (made) return Fail("cannot make the folder " + run.output);
  if (!script_file.empty()) {
    std::ifstream in(script_file);
    if (!in) return Fail("cannot read the script " + script_file);
    for (std::string line; std::getline(in, line);) run.script.push_back(line);
  }
  InitCommonControls();
  std::u16string name = pxl::Utf8ToUtf16(printer);
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &h, &defaults)) {
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    if (!OpenPrinterW(name.data(), &h, &defaults)) return Fail("no printer " + printer);
  }
  pxl::commctrl::ScriptPropertySheet([&run](HWND frame) { Play(frame, &run); });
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
      if (!WriteSettings(run.output, devmode)) status = Fail("cannot write the settings into " + run.output);
    }
  }
  ClosePrinter(h);
  for (const std::string& e : run.errors) std::fprintf(stderr, "sheetshow: %s\n", e.c_str());
  return status != 0 || !run.errors.empty() ? 1 : 0;
}
