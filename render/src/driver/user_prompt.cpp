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
    {IDS_UNKNOWN_USER, u"UnknownUser"},
    {IDS_DEFAULT_HOST, u"UIS_EDT_INITL_HOSTNAME_DEFAULT"},
    {IDS_UNKNOWN_TRAY, u"UnknownTray"},
    {IDS_UNKNOWN_USER_ID, u"Unknown UserID"},
};

// MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) as the platform layer exports it.
constexpr char kMessageBoxSymbol[] = "_Z11MessageBoxWP6HWND__PKDsS2_j";

// `unanswered` stands for the user when there is none: no message box in
// the process, or one that cannot be shown (it answers 0).
int AskOkCancel(const std::u16string& text, int unanswered) {
  MessageBoxFn show = FindMessageBox();
  if (show == nullptr) return unanswered;
  int answer = show(nullptr, text.c_str(), DriverString(IDS_WARNING),
                    MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
  return answer == 0 ? unanswered : answer;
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
  // Nobody can free the disk: the job ends rather than waits.
  return AskOkCancel(text, IDCANCEL);
}

int ShowProfileWarning(LPCWSTR profile) {
  std::u16string text = DriverString(IDS_PROFILE_UNUSABLE);
  text += profile ? profile : u"";
  text += DriverString(IDS_CONTINUE_WITHOUT_COLOR);
  // An unattended job prints, without colour matching.
  return AskOkCancel(text, IDOK);
}
