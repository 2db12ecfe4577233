#include "driver/user_prompt.h"

#include <dlfcn.h>

#include <string>

#include "render/temp_spool.h"

namespace {

struct DriverStringEntry {
  UINT id;
  LPCWSTR text;
};

constexpr DriverStringEntry kDriverStrings[] = {
    {IDS_SPOOL_WRITE_FAILED, u"Failed to write printing operation file.\n"},
    {IDS_PROFILE_UNUSABLE, u"Do not use specified ICC Profile.\n"},
    {IDS_WARNING, u"Warning"},
    {IDS_DISK_RETRY,
     u"Disk drive may not have enough space. \n Press [OK] to retry.\n Press [Cancel] to abort."},
    {IDS_CONTINUE_WITHOUT_COLOR, u"Continue printing without color correction ?"},
};

// MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) as the platform layer exports it.
constexpr char kMessageBoxSymbol[] = "_Z11MessageBoxWP6HWND__PKDsS2_j";

int AskOkCancel(const std::u16string& text) {
  MessageBoxFn show = FindMessageBox();
  if (show == nullptr) return IDCANCEL;
  return show(nullptr, text.c_str(), DriverString(IDS_WARNING),
              MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace

MessageBoxFn FindMessageBox() {
  return reinterpret_cast<MessageBoxFn>(dlsym(RTLD_DEFAULT, kMessageBoxSymbol));
}

LPCWSTR DriverString(UINT id) {
  for (const auto& entry : kDriverStrings) {
    if (entry.id == id) return entry.text;
  }
  return u"";
}

int ShowSpoolWriteError(LPCWSTR folder) {
  // The folder that is full, on a line of its own between the two texts.
  std::u16string text = DriverString(IDS_SPOOL_WRITE_FAILED);
  if (folder && *folder) {
    text += folder;
    text += u"\n";
  }
  text += DriverString(IDS_DISK_RETRY);
  return AskOkCancel(text);
}

int ShowProfileWarning(LPCWSTR profile) {
  std::u16string text = DriverString(IDS_PROFILE_UNUSABLE);
  text += profile ? profile : u"";
  text += DriverString(IDS_CONTINUE_WITHOUT_COLOR);
  return AskOkCancel(text);
}
