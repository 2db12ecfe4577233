// The job type dialogs, opened when the job type becomes 2 (dialog 20,
// template 12360: a stored job with a user name and a pass code), 3 (21,
// 12380: a proof with a user name) or 4 (22, 12400: a job printed at a set
// time). Each names its job, shows a note on the job type and checks its
// entries before OK closes it.

#include <string>

#include "commctrl/prsht.h"
#include "pages/pages.h"
#include "user/resources.h"

namespace {

constexpr ITEMID kJobNameSource = 429;
constexpr LONG kNamedJob = 1;  // the job takes the name of item 430

// What a dialog shows and checks: its note and the controls of its entries
// (0: the dialog has none).
struct JOBDIALOG {
  UINT note;
  int user;
  int jobName;
  int passCode;
  int confirmation;
};
constexpr JOBDIALOG kStoredJob{12374, 12362, 12366, 12368, 12370};
constexpr JOBDIALOG kProofJob{12390, 12382, 12386, 0, 0};
constexpr JOBDIALOG kTimedJob{12414, 0, 12410, 0, 0};

constexpr UINT IDS_NO_USER = 12391, IDS_NO_USER_CAPTION = 12392;
constexpr UINT IDS_CODES_DIFFER = 12393, IDS_CODES_DIFFER_CAPTION = 12394;
constexpr UINT IDS_NO_JOB_NAME = 12395, IDS_NO_JOB_NAME_CAPTION = 12396;
constexpr int kNoteLength = 512;

std::u16string ControlText(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

bool Blank(const std::u16string& text) { return text.find_first_not_of(u' ') == std::u16string::npos; }

// Tells the user what is missing and puts the focus where it goes; 1 keeps
// the dialog open.
LRESULT Refuse(PAGECALL* call, UINT text, UINT caption, int focus) {
  WCHAR message[512] = {}, title[128] = {};
  LoadStringW(PageModule(call->window), text, message, 512);
  LoadStringW(PageModule(call->window), caption, title, 128);
  MessageBoxW(call->window, message, title, MB_ICONWARNING);
  SetFocus(GetDlgItem(call->window, focus));
  return 1;
}

// The entries as typed, before OK closes the dialog: a user name that is not
// blank, the job's own name when it is to have one, the pass code typed the
// same twice.
LRESULT CheckEntries(PAGECALL* call, const JOBDIALOG& d) {
  if (!call->changesAllowed) return 0;
  if (d.user != 0 && Blank(ControlText(call->window, d.user)))
    return Refuse(call, IDS_NO_USER, IDS_NO_USER_CAPTION, d.user);
  if (ReadNumber(kJobNameSource, call->pdm, call->ppd) == kNamedJob && ControlText(call->window, d.jobName).empty())
    return Refuse(call, IDS_NO_JOB_NAME, IDS_NO_JOB_NAME_CAPTION, d.jobName);
  if (d.passCode != 0 && ControlText(call->window, d.passCode) != ControlText(call->window, d.confirmation))
    return Refuse(call, IDS_CODES_DIFFER, IDS_CODES_DIFFER_CAPTION, d.confirmation);
  return 0;
}

bool IsNotify(LPARAM lParam, UINT code) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return hdr != nullptr && hdr->code == code;
}

// The note edit: a read-only text on the job type, shown whenever the
// dialog is drawn anew; it never writes its binding. The dialog's entries are
// checked as the dialog is left with OK (the only time its rows are told the
// dialog is left).
LRESULT JobNote(PAGECALL* call, UINT message, LPARAM lParam, CONTROLROW* row, const JOBDIALOG& d) {
  if (call == nullptr) return 0;
  if (message == WM_NOTIFY && IsNotify(lParam, PSN_KILLACTIVE)) return CheckEntries(call, d);
  if (message == WM_INITDIALOG || message == UM_REFRESH || message == UM_BEFORERESTORE ||
      (message == WM_NOTIFY && IsNotify(lParam, PSN_SETACTIVE))) {
    WCHAR note[kNoteLength + 1] = {};
    LoadStringW(PageModule(call->window), d.note, note, kNoteLength + 1);
    SetDlgItemTextW(call->window, row->entry->id, note);
  }
  return 0;
}

LRESULT StoredJobNoteProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  return JobNote(call, message, lParam, row, kStoredJob);
}
LRESULT ProofJobNoteProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  return JobNote(call, message, lParam, row, kProofJob);
}
LRESULT TimedJobNoteProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  return JobNote(call, message, lParam, row, kTimedJob);
}

// The job name edit and its label are shown and usable only while the job
// is to take that name.
LRESULT ShowForNamedJob(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW* row, DWORD) {
  const bool shown = ReadNumber(kJobNameSource, call->pdm, call->ppd) == kNamedJob;
  for (int id : {row->entry->id, row->entry->labelId}) {
    HWND control = GetDlgItem(call->window, id);
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, shown ? TRUE : FALSE);
  }
  return shown ? 1 : 0;
}
const CONTROLHOOK kNamedJobHook{HOOK_REFRESH | HOOK_NOTIFY, 0, ShowForNamedJob, 0};
const HOOKRECORD kNamedJobRecord{0, &kNamedJobHook};

// ---- The tables -----------------------------------------------------------------

const BINDINGDEF kUser[] = {B(428)};
const BINDINGDEF kNameSource[] = {B(kJobNameSource)};
const BINDINGDEF kJobName[] = {B(430)};
const BINDINGDEF kPassCode[] = {B(431)};
const BINDINGDEF kNoteBinding[] = {Shown(kJobNameSource)};
const BINDINGDEF kHour[] = {B(435)};
const BINDINGDEF kMinute[] = {B(436)};

const EDITPARAMS kTextEdit{0};
// Hours and minutes: two digits beside their up-down, written as typed.
const EDITPARAMS kTimeEdit{EDIT_NUMBER | EDIT_WITH_SPIN | EDIT_LIVE, 0, 2};

// Dialog 20: a stored job.
const CONTROLENTRY kStoredJobDialog[] = {
    {12362, BIND(kUser), CTL_EDIT, nullptr, &kTextEdit, 12361, 12375, nullptr},
    {12364, BIND(kNameSource), CTL_COMBO, nullptr, &kDefaultListParams, 12363, 12378, nullptr},
    {12366, BIND(kJobName), CTL_EDIT, nullptr, &kTextEdit, 12365, 12379, &kNamedJobRecord},
    {12368, BIND(kPassCode), CTL_EDIT, nullptr, &kTextEdit, 12367, 12376, nullptr},
    {12372, BIND(kNoteBinding), CTL_EDIT, StoredJobNoteProc, nullptr, -1, -1, nullptr},
};

// Dialog 21: a proof.
const CONTROLENTRY kProofJobDialog[] = {
    {12382, BIND(kUser), CTL_EDIT, nullptr, &kTextEdit, 12381, 12375, nullptr},
    {12384, BIND(kNameSource), CTL_COMBO, nullptr, &kDefaultListParams, 12383, 12378, nullptr},
    {12386, BIND(kJobName), CTL_EDIT, nullptr, &kTextEdit, 12385, 12379, &kNamedJobRecord},
    {12388, BIND(kNoteBinding), CTL_EDIT, ProofJobNoteProc, nullptr, -1, -1, nullptr},
};

// Dialog 22: a job printed at a set time.
const CONTROLENTRY kTimedJobDialog[] = {
    {12402, BIND(kHour), CTL_EDIT, nullptr, &kTimeEdit, -1, -1, nullptr},
    {12403, BIND(kMinute), CTL_EDIT, nullptr, &kTimeEdit, -1, -1, nullptr},
    {12405, BIND(kHour), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {12406, BIND(kMinute), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {12408, BIND(kNameSource), CTL_COMBO, nullptr, &kDefaultListParams, 12407, 12378, nullptr},
    {12410, BIND(kJobName), CTL_EDIT, nullptr, &kTextEdit, 12409, 12379, &kNamedJobRecord},
    {12412, BIND(kNoteBinding), CTL_EDIT, TimedJobNoteProc, nullptr, -1, -1, nullptr},
};

const DWORD kStoredJobHelp[] = {
    12361, 21102, 12362, 21102, 12367, 21102, 12368, 21102, 12369, 21102, 12370, 21102, 12363, 21102,
    12364, 21102, 12365, 21102, 12366, 21102, 12371, 21102, 12372, 21102, 0,     0,
};
const DWORD kProofJobHelp[] = {
    12381, 21104, 12382, 21104, 12383, 21104, 12384, 21104, 12385, 21104, 12386, 21104, 12387, 21104,
    12388, 21104, 0,     0,
};
const DWORD kTimedJobHelp[] = {
    12401, 21106, 12407, 21106, 12408, 21106, 12409, 21106, 12410, 21106, 12411, 21106, 12412, 21106, 0, 0,
};

}  // namespace

const DIALOGDESC kJobType2DlgDesc{kStoredJobDialog, Rows(kStoredJobDialog), 11102, kStoredJobHelp};
const DIALOGDESC kJobType3DlgDesc{kProofJobDialog, Rows(kProofJobDialog), 11104, kProofJobHelp};
const DIALOGDESC kJobType4DlgDesc{kTimedJobDialog, Rows(kTimedJobDialog), 11106, kTimedJobHelp};
