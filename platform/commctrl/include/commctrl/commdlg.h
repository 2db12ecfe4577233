// The common dialogs the system's pages open: choosing a file to open and
// choosing a colour. Headless, nobody sees them: each is answered by the
// test's handler, the queued answers, or, when nobody is there, Cancel
// (FALSE with CommDlgExtendedError 0), as a user who closes it. Records and
// numbers are the Windows ones.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "user/winuser.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of description and pattern, each ended by NUL, then a NUL
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;  // in: the initial name; out: the chosen path
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
// The record of older callers, without the last three members.
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = offsetof(OPENFILENAMEW, pvReserved);

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;  // in with CC_RGBINIT: the colour first chosen; out: the chosen colour
  COLORREF* lpCustColors;  // 16 custom colours, kept by the caller
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;
inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
inline constexpr DWORD CC_SHOWHELP = 0x00000008;
inline constexpr DWORD CC_ENABLEHOOK = 0x00000010;
inline constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

// CommDlgExtendedError's answers.
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile (nFileOffset at its name,
// nFileExtension at its extension, 0 without one; lpstrDefExt added to a
// name without an extension; the name alone in lpstrFileTitle when given).
// A path longer than nMaxFile - 1 gives FALSE with FNERR_BUFFERTOOSMALL
// and the size it needs in the first character of lpstrFile. With
// OFN_FILEMUSTEXIST (or OFN_PATHMUSTEXIST) a file (or folder) that is not
// there is not taken: the dialog goes on asking, and the next answer counts.
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
// TRUE with the chosen colour in rgbResult; FALSE for Cancel. A record
// without its custom colours fails (CDERR_INITIALIZATION).
BOOL ChooseColorW(LPCHOOSECOLORW cc);
// Why the last common dialog of this thread answered FALSE; 0 for Cancel.
DWORD CommDlgExtendedError();

namespace pxl::commctrl {

// What a file dialog was opened with.
struct FileDialogCall {
  HWND owner;
  std::u16string title;
  std::vector<std::pair<std::u16string, std::u16string>> filters;  // description, pattern
  std::u16string initial_dir;
  std::u16string initial_file;
  std::u16string default_ext;
  DWORD max_file;
  DWORD flags;
};
// A path, or nothing for Cancel.
using FileAnswer = std::optional<std::u16string>;
// Called for each file dialog instead of the queue; called again while the
// dialog goes on asking (at most 8 times, then it is cancelled).
void SetFileDialogHandler(std::function<FileAnswer(const FileDialogCall&)> handler);
// Queues answers for the next file dialogs (or the next questions of one).
void ScriptFileDialogAnswers(std::vector<FileAnswer> answers);
std::vector<FileDialogCall> FileDialogLog();

struct ColourDialogCall {
  HWND owner;
  COLORREF initial;  // with CC_RGBINIT, else black
  DWORD flags;
};
using ColourAnswer = std::optional<COLORREF>;
void SetColourDialogHandler(std::function<ColourAnswer(const ColourDialogCall&)> handler);
void ScriptColourDialogAnswers(std::vector<ColourAnswer> answers);
std::vector<ColourDialogCall> ColourDialogLog();

// Forgets the handlers, queued answers and logs of both dialogs.
void ClearCommonDialogs();

}  // namespace pxl::commctrl
