// dialogpng: opens a dialog template of a resource library as the user
// interface would and writes what its windows paint as a PNG picture.
//
//   dialogpng --template ID --output FILE.png [--library FILE.so]
//   dialogpng --list [--library FILE.so]
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commctrl/commctrl.h"
#include "kernel/module.h"
#include "kernel/utf.h"
#include "user/resources.h"
#include "user/window_picture.h"

namespace {

const char kUsage[] =
    "usage: dialogpng --template ID --output FILE.png [--library FILE.so]\n"
    "       dialogpng --list [--library FILE.so]\n"
    "Writes the dialog template ID of the resource library (default: libpxlres.so\n"
    "of this build) as a PNG picture, or lists the library's dialog templates.\n"
    "The controls paint as they do in a running sheet, pictures included; items\n"
    "their page draws (owner-drawn lists, previews) are left to that page: sheetshow\n"
    "shows them.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "dialogpng: %s\n", message.c_str());
  return 1;
}

std::string DefaultLibrary() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string dir = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("./x");
  return dir.substr(0, dir.find_last_of('/')) + "/../lib/libpxlres.so";
}

// The template's own procedure: the dialog starts as it would, with the
// focus on its first control, and nothing else happens.
INT_PTR ShowOnly(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

}  // namespace

int main(int argc, char** argv) {
  std::string library = DefaultLibrary(), output;
  long id = -1;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--list") {
      list = true;
      continue;
    }
    if (i + 1 >= argc) return Fail(arg + " needs a value\n" + kUsage);
    std::string value = argv[++i];
    if (arg == "--template") {
      char* end = nullptr;
      id = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || id < 1 || id > 0xFFFF) return Fail("the template id must be a number 1-65535");
    } else if (arg == "--output") {
      output = value;
    } else if (arg == "--library") {
      library = value;
    } else {
      return Fail("unknown argument '" + arg + "'\n" + kUsage);
    }
  }
  HMODULE module = LoadLibraryW(pxl::Utf8ToUtf16(library).c_str());
  if (!module) return Fail("cannot load the resource library " + library);
  if (list) {
    for (const PxlResourceEntry* e = pxl::user::ResourceDirectory(module); e && e->data; ++e) {
      if (!e->type_name && e->type == 5) std::printf("%u\n", e->name);
    }
    return 0;
  }
  if (id < 0 || output.empty()) return Fail("--template and --output are needed\n" + std::string(kUsage));
  InitCommonControls();
  LPCWSTR name = MAKEINTRESOURCEW(static_cast<WORD>(id));
  if (!FindResourceW(module, name, RT_DIALOG)) return Fail("the library has no dialog template " + std::to_string(id));
  // A page (a child template) is shown on a frame of its own, of its size.
  HWND frame = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND dialog = CreateDialogParamW(module, name, frame, ShowOnly, 0);
  if (!dialog) return Fail("the template " + std::to_string(id) + " cannot be made into windows");
  if (GetParent(dialog) == frame) {
    RECT r;
    GetWindowRect(dialog, &r);
    MoveWindow(frame, 0, 0, r.right, r.bottom, FALSE);
  }
  ShowWindow(dialog, SW_SHOW);
  std::string error;
  const bool ok = pxl::user::WriteWindowPng(dialog, output, &error);
  DestroyWindow(frame);
  if (!ok) return Fail(error);
  std::printf("wrote %s\n", output.c_str());
  return 0;
}
