// The colour matching page of the colour sheet (template 507): how a job's
// colours are matched to the printer's: not at all, by the built-in white
// point and gamma, or by colour profiles the user chooses, one for text and
// graphics and one for images (the same one, a file of its own, or none).
//
// The page has no control table: it reads and writes the sheet's working
// settings itself and tells the sheet of each change. A profile is checked
// whenever it is chosen, picked or shown while profiles are in use; one that
// fails leaves the settings with a message, so they never name a profile
// the job could not use.

#include <string>

#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "kernel/code_page.h"
#include "kernel/os_version.h"
#include "model/conversions.h"
#include "pages/own_dialogs.h"
#include "pages/page_rules.h"

namespace {

constexpr ITEMID kMode = 308, kWhitePoint = 309, kGamma = 310, kProfileOn = 311, kImageProfileOn = 312,
                 kImageSameProfile = 313, kImageProfile = 314, kProfile = 315, kCorrection = 333;
constexpr LONG kNoMatching = 0, kBuiltIn = 1, kProfiles = 2;
// Corrections of their own: the page's choices do not apply under them.
constexpr LONG kSystemMatching = 3, kPrinterCorrection = 4;

constexpr int kModeRadios[] = {1190, 1191, 1192};  // modes 0, 1, 2
constexpr int kBuiltInControls[] = {1193, 1194, 1196, 1195};
constexpr int kProfileControls[] = {1076, 1081, 1000, 1078, 1082, 1001};
constexpr int kWhitePointCombo = 1196, kGammaCombo = 1195;
constexpr int kProfileCombo = 1081, kProfileBrowse = 1000, kImageCombo = 1082, kImageBrowse = 1001;
constexpr int kDefaults = 1090;

// The lines of the profile combos.
constexpr int kNoProfileLine = 0, kFileLine = 1;                       // text and graphics
constexpr int kNoImageProfileLine = 0, kSameLine = 1, kImageFileLine = 2;  // images

constexpr UINT IDS_NO_PROFILE = 79, IDS_SAME_PROFILE = 80, IDS_PATH_TOO_LONG = 380, IDS_CANNOT_OPEN = 381,
               IDS_CHECK_FILE = 382, IDS_BROWSE_TITLE = 386, IDS_NOT_USABLE = 388;

// A profile path as the job reads it: in the ANSI code page, with its NUL,
// in 129 bytes; the file dialog's buffer as the setting's field holds it.
constexpr int kPathBytes = 129;
constexpr DWORD kFileChars = 258;

constexpr DWORD kHelpTopic = 13700;
constexpr DWORD kHelp[] = {1190, 23700, 1191, 23700, 1192, 23700, 1193, 23700, 1196, 23700, 1194, 23700,
                           1195, 23700, 1076, 23700, 1081, 23700, 1000, 23700, 1078, 23700, 1082, 23700,
                           1001, 23700, 1090, 9003, 0, 0};

LONG Get(const PAGECALL& c, ITEMID item) { return ReadNumber(item, c.pdm, c.ppd); }
void Set(const PAGECALL& c, ITEMID item, LONG value) { WriteNumber(item, c.pdm, c.ppd, value); }
void SetPath(const PAGECALL& c, ITEMID item, const std::u16string& path) {
  const ITEMVALUE v = ItemText(path.c_str());
  SetItemValueChecked(item, c.pdm, c.ppd, -1, ITEMTYPE_WTEXT, &v);
}

void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }

// ---- Profiles -----------------------------------------------------------------

enum class ProfileFault { kNone, kTooLong, kCannotOpen, kNotUsable };

ProfileFault CheckProfile(const std::u16string& path) {
  if (WideToMultiByteCount(CP_ACP, path.c_str(), nullptr, 0) >= kPathBytes) return ProfileFault::kTooLong;
  const LONG answer = CheckIccProfile(path.c_str());
  if (answer == 0) return ProfileFault::kNone;
  return answer == -2 ? ProfileFault::kCannotOpen : ProfileFault::kNotUsable;
}

void TellProfileFault(HWND page, ProfileFault fault, const std::u16string& path) {
  switch (fault) {
    case ProfileFault::kNone: return;
    case ProfileFault::kTooLong: ShowOwnWarning(page, ResourceText(IDS_PATH_TOO_LONG)); return;
    case ProfileFault::kCannotOpen:
      ShowOwnWarning(page, ResourceText(IDS_CANNOT_OPEN) + ResourceText(IDS_CHECK_FILE) + u"\n" + path);
      return;
    case ProfileFault::kNotUsable: ShowOwnWarning(page, ResourceText(IDS_NOT_USABLE)); return;
  }
}

// The file's name, after the path's last separator.
std::u16string FileName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void AddLine(HWND combo, const std::u16string& text) {
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The text and graphics profile leaves the settings.
void DropProfile(const PAGECALL& c, ProfileFault fault, const std::u16string& path) {
  Set(c, kProfileOn, 0);
  SetPath(c, kProfile, u"");
  TellProfileFault(c.window, fault, path);
  HWND combo = GetDlgItem(c.window, kProfileCombo);
  SendMessageW(combo, CB_DELETESTRING, kFileLine, 0);
  SendMessageW(combo, CB_SETCURSEL, kNoProfileLine, 0);
}

// The image profile of its own leaves the settings: images take the text
// and graphics profile.
void DropImageProfile(const PAGECALL& c, ProfileFault fault, const std::u16string& path) {
  Set(c, kImageProfileOn, 1);
  Set(c, kImageSameProfile, 1);
  SetPath(c, kImageProfile, u"");
  TellProfileFault(c.window, fault, path);
  HWND combo = GetDlgItem(c.window, kImageCombo);
  SendMessageW(combo, CB_DELETESTRING, kImageFileLine, 0);
  SendMessageW(combo, CB_SETCURSEL, kSameLine, 0);
}

void ShowProfile(const PAGECALL& c) {
  HWND combo = GetDlgItem(c.window, kProfileCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  AddLine(combo, ResourceText(IDS_NO_PROFILE));
  const std::u16string path = SettingText(kProfile, c.pdm, c.ppd);
  if (!path.empty()) AddLine(combo, FileName(path));
  const bool on = Get(c, kProfileOn) != 0;
  if (on && Get(c, kMode) == kProfiles) {
    const ProfileFault fault = CheckProfile(path);
    if (fault != ProfileFault::kNone) return DropProfile(c, fault, path);
  }
  SendMessageW(combo, CB_SETCURSEL, on && !path.empty() ? kFileLine : kNoProfileLine, 0);
}

void ShowImageProfile(const PAGECALL& c) {
  HWND combo = GetDlgItem(c.window, kImageCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  AddLine(combo, ResourceText(IDS_NO_PROFILE));
  AddLine(combo, ResourceText(IDS_SAME_PROFILE));
  const std::u16string path = SettingText(kImageProfile, c.pdm, c.ppd);
  if (!path.empty()) AddLine(combo, FileName(path));
  int line = kNoImageProfileLine;
  if (Get(c, kImageSameProfile) != 0) {
    line = kSameLine;
  } else if (Get(c, kImageProfileOn) != 0 && !path.empty()) {
    if (Get(c, kMode) == kProfiles) {
      const ProfileFault fault = CheckProfile(path);
      if (fault != ProfileFault::kNone) return DropImageProfile(c, fault, path);
    }
    line = kImageFileLine;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
}

void ChooseProfileLine(const PAGECALL& c, LRESULT line) {
  if (line == kNoProfileLine) {
    Set(c, kProfileOn, 0);
  } else if (line == kFileLine) {
    const std::u16string path = SettingText(kProfile, c.pdm, c.ppd);
    const ProfileFault fault = CheckProfile(path);
    if (fault != ProfileFault::kNone) return DropProfile(c, fault, path);
    Set(c, kProfileOn, 1);
  }
}

void ChooseImageProfileLine(const PAGECALL& c, LRESULT line) {
  if (line == kNoImageProfileLine || line == kSameLine) {
    const LONG same = line == kSameLine ? 1 : 0;
    Set(c, kImageProfileOn, same);
    Set(c, kImageSameProfile, same);
  } else if (line == kImageFileLine) {
    const std::u16string path = SettingText(kImageProfile, c.pdm, c.ppd);
    if (path.empty()) return;
    Set(c, kImageProfileOn, 1);
    const ProfileFault fault = CheckProfile(path);
    if (fault != ProfileFault::kNone) return DropImageProfile(c, fault, path);
    Set(c, kImageSameProfile, 0);
  }
}

// The file dialog, asked again until it gives a profile the job can use or
// the user cancels it.
void BrowseProfile(const PAGECALL& c, bool images) {
  WCHAR folder[260] = {};
  GetWindowsDirectoryW(folder, 260);
  const std::u16string title = ResourceText(IDS_BROWSE_TITLE);
  static constexpr WCHAR kFilter[] = u"ICM(*.ICM)\0*.ICM\0";
  for (;;) {
    WCHAR file[kFileChars] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = c.window;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileChars;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_READONLY;
    ofn.lpstrDefExt = u"ICM";
    if (!GetOpenFileNameW(&ofn)) {
      if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) return;
      ShowOwnWarning(c.window, ResourceText(IDS_PATH_TOO_LONG));
      continue;
    }
    file[kFileChars - 1] = u'\0';
    const std::u16string path = file;
    const ProfileFault fault = CheckProfile(path);
    if (fault == ProfileFault::kTooLong) {
      ShowOwnWarning(c.window, ResourceText(IDS_PATH_TOO_LONG));
      continue;
    }
    if (fault != ProfileFault::kNone) {
      ShowOwnWarning(c.window, ResourceText(IDS_NOT_USABLE));
      continue;
    }
    if (images) {
      SetPath(c, kImageProfile, path);
      Set(c, kImageProfileOn, 1);
      Set(c, kImageSameProfile, 0);
      ShowImageProfile(c);
    } else {
      SetPath(c, kProfile, path);
      Set(c, kProfileOn, 1);
      ShowProfile(c);
    }
    return;
  }
}

// ---- The page -------------------------------------------------------------------

// The combo of the white point or the gamma: the model's choices, the
// setting's one selected.
void ShowChoices(const PAGECALL& c, int id, ITEMID item) {
  HWND combo = GetDlgItem(c.window, id);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const std::vector<MODELCHOICE> choices = ModelChoices(PageModel(c.window), item);
  for (const MODELCHOICE& choice : choices) AddLine(combo, choice.text);
  const LONG value = Get(c, item);
  const bool listed = value >= 0 && value < static_cast<LONG>(choices.size());
  SendMessageW(combo, CB_SETCURSEL, listed ? static_cast<WPARAM>(value) : static_cast<WPARAM>(-1), 0);
}

void EnableControls(const PAGECALL& c) {
  const LONG correction = Get(c, kCorrection);
  const bool usable = c.changesAllowed && correction != kSystemMatching && correction != kPrinterCorrection;
  const LONG mode = Get(c, kMode);
  for (int id : kModeRadios) Enable(c.window, id, usable);
  for (int id : kBuiltInControls) Enable(c.window, id, usable && mode == kBuiltIn);
  for (int id : kProfileControls) Enable(c.window, id, usable && mode == kProfiles);
  Enable(c.window, kDefaults, c.changesAllowed != FALSE);
}

void ShowModeRadio(const PAGECALL& c) {
  const LONG mode = Get(c, kMode);
  const int checked = mode == kBuiltIn ? kModeRadios[1] : mode == kProfiles ? kModeRadios[2] : kModeRadios[0];
  CheckRadioButton(c.window, kModeRadios[0], kModeRadios[2], checked);
}

void ShowPage(const PAGECALL& c) {
  EnableControls(c);
  ShowModeRadio(c);
  ShowChoices(c, kWhitePointCombo, kWhitePoint);
  ShowChoices(c, kGammaCombo, kGamma);
  ShowProfile(c);
  ShowImageProfile(c);
}

void ResetIcmSettings(const PAGECALL& c) {
  MODELDB* model = PageModel(c.window);
  const struct {
    ITEMID item;
    LONG fallback;
  } defaults[] = {{kMode, kNoMatching}, {kWhitePoint, 1}, {kGamma, 3}};
  for (const auto& d : defaults) {
    LONG value = d.fallback;
    ModelDefaultNumber(model, d.item, &value);
    Set(c, d.item, value);
  }
  SetPath(c, kProfile, u"");
  SetPath(c, kImageProfile, u"");
  Set(c, kProfileOn, 0);
  Set(c, kImageProfileOn, 1);
  Set(c, kImageSameProfile, 1);
  ShowPage(c);
}

// A command of the page's controls; true when it was one.
bool Command(const PAGECALL& c, int id, WORD code) {
  const auto selected = [&]() { return SendDlgItemMessageW(c.window, id, CB_GETCURSEL, 0, 0); };
  if (code == BN_CLICKED) {
    for (LONG mode = 0; mode < 3; ++mode) {
      if (id != kModeRadios[mode]) continue;
      Set(c, kMode, mode);
      ShowModeRadio(c);
      EnableControls(c);
      if (mode == kProfiles) {
        ShowProfile(c);
        ShowImageProfile(c);
      }
      return true;
    }
    if (id == kProfileBrowse || id == kImageBrowse) {
      BrowseProfile(c, id == kImageBrowse);
      return true;
    }
    if (id == kDefaults) {
      ResetIcmSettings(c);
      return true;
    }
    return false;
  }
  if (code != CBN_SELCHANGE) return false;
  switch (id) {
    case kWhitePointCombo:
    case kGammaCombo:
      if (selected() >= 0) Set(c, id == kWhitePointCombo ? kWhitePoint : kGamma, static_cast<LONG>(selected()));
      return true;
    case kProfileCombo: ChooseProfileLine(c, selected()); return true;
    case kImageCombo: ChooseImageProfileLine(c, selected()); return true;
    default: return false;
  }
}

}  // namespace

INT_PTR IcmPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr int kNoTable = -1;
  switch (message) {
    case WM_INITDIALOG: {
      NestedPageProc(window, message, wParam, lParam, kNoTable);
      PAGECALL c;
      if (InitPageCall(&c, window, kNoTable)) ShowPage(c);
      return TRUE;
    }
    case WM_NOTIFY: {
      if (NotifyCode(lParam) == PSN_HELP) return ShowOwnHelp(window, message, wParam, lParam, kHelp, kHelpTopic);
      const INT_PTR answer = NestedPageProc(window, message, wParam, lParam, kNoTable);
      PAGECALL c;
      if (NotifyCode(lParam) == PSN_SETACTIVE && InitPageCall(&c, window, kNoTable)) ShowPage(c);
      return answer;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowOwnHelp(window, message, wParam, lParam, kHelp, kHelpTopic);
    case WM_COMMAND: {
      PAGECALL c;
      if (!InitPageCall(&c, window, kNoTable) || !Command(c, LOWORD(wParam), HIWORD(wParam))) return FALSE;
      TellSheetChanged(window);
      return TRUE;
    }
    default: return FALSE;
  }
}
