// The file and colour dialogs: nobody sees them, so each takes its answer
// from the test's handler or queue, and Cancel when nobody is there. The
// answer goes into the caller's record as the real dialogs write it.
#include <algorithm>
#include <deque>
#include <mutex>

#include "commctrl/commdlg.h"
#include "kernel/file.h"

namespace pxl::commctrl {
namespace {

// The last error of the calling thread, read back by CommDlgExtendedError. Each dialog call sets
// it to 0 on entry, so FALSE with 0 means Cancel and FALSE with a code means the call failed.
thread_local DWORD t_error = 0;

// Records the error for this thread and answers FALSE, so each failure path is a single return.
BOOL Fail(DWORD error) {
  t_error = error;
  return FALSE;
}

// Answers asked of a handler or taken from a queue, and a log of the calls.
template <class Call, class Answer>
class Answers {
 public:
  // A handler set with SetHandler takes precedence over the queue, and queued answers are used
  // only while no handler is set. An empty queue gives Answer{}, which the dialogs below treat as
  // Cancel when it tests false. The handler is copied under the lock and called after the lock is
  // released, so it may itself queue answers or read the log without blocking on the same mutex.
  Answer Ask(const Call& call, bool log) {
    std::function<Answer(const Call&)> handler;
    Answer answer{};
    {
      std::lock_guard guard(lock_);
      if (log) log_.push_back(call);
      handler = handler_;
      if (!handler && !queue_.empty()) {
        answer = queue_.front();
        queue_.pop_front();
      }
    }
    return handler ? handler(call) : answer;
  }
  void SetHandler(std::function<Answer(const Call&)> handler) {
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
  }
  // Replaces any answers not yet taken; it does not append to them.
  void Queue(std::vector<Answer> answers) {
    std::lock_guard guard(lock_);
    queue_.assign(answers.begin(), answers.end());
  }
  std::vector<Call> Log() {
    std::lock_guard guard(lock_);
    return log_;
  }
  void Clear() {
    std::lock_guard guard(lock_);
    handler_ = nullptr;
    queue_.clear();
    log_.clear();
  }

 private:
  std::mutex lock_;
  std::function<Answer(const Call&)> handler_;
  std::deque<Answer> queue_;
  std::vector<Call> log_;
};

// Created on first use and never deleted, so the store is never destroyed, even during static
// destruction.
Answers<FileDialogCall, FileAnswer>& Files() {
  static auto* a = new Answers<FileDialogCall, FileAnswer>;
  return *a;
}
Answers<ColourDialogCall, ColourAnswer>& Colours() {
  static auto* a = new Answers<ColourDialogCall, ColourAnswer>;
  return *a;
}

// The number of answers one GetOpenFileNameW asks for. A path the flags reject keeps the dialog
// open and asks again, so a handler that keeps giving unacceptable paths ends in FALSE after 8
// tries.
constexpr int kMaxQuestions = 8;

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The description and pattern pairs of a filter, up to its double NUL.
std::vector<std::pair<std::u16string, std::u16string>> Filters(LPCWSTR filter) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  // Example: u"Text\0*.txt\0All\0*.*\0\0" gives {Text, *.txt} and {All, *.*}, and the loop stops
  // at the empty description. A description followed directly by the double NUL is kept with an
  // empty pattern, and the loop stops there.
  for (LPCWSTR p = filter; p && *p;) {
    std::u16string description(p);
    p += description.size() + 1;
    std::u16string pattern(p);
    const bool last = pattern.empty();  // a description at the double NUL
    out.emplace_back(std::move(description), std::move(pattern));
    if (last) break;
    p += out.back().second.size() + 1;
  }
  return out;
}

// For u"C:\\docs\\a.txt" the name starts at 8, just after the last separator. A path without a
// separator has its name at 0.
std::size_t NameOffset(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// With `folder` the path must be a directory; otherwise anything that has attributes counts.
bool Exists(const std::u16string& path, bool folder) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return !folder || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the dialog takes the path as the user gave it.
bool Acceptable(const std::u16string& path, DWORD flags) {
  // A path ending in a separator has no name and is refused. Either flag requires the folder to
  // exist, but the folder is checked only when the separator lies past the first character.
  const std::size_t name = NameOffset(path);
  if (name >= path.size()) return false;
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && name > 1 && !Exists(path.substr(0, name - 1), true))
    return false;
  return !(flags & OFN_FILEMUSTEXIST) || Exists(path, false);
}

}  // namespace

void SetFileDialogHandler(std::function<FileAnswer(const FileDialogCall&)> handler) {
  Files().SetHandler(std::move(handler));
}
void ScriptFileDialogAnswers(std::vector<FileAnswer> answers) { Files().Queue(std::move(answers)); }
std::vector<FileDialogCall> FileDialogLog() { return Files().Log(); }
void SetColourDialogHandler(std::function<ColourAnswer(const ColourDialogCall&)> handler) {
  Colours().SetHandler(std::move(handler));
}
void ScriptColourDialogAnswers(std::vector<ColourAnswer> answers) { Colours().Queue(std::move(answers)); }
std::vector<ColourDialogCall> ColourDialogLog() { return Colours().Log(); }
void ClearCommonDialogs() {
  Files().Clear();
  Colours().Clear();
}

}  // namespace pxl::commctrl

using namespace pxl::commctrl;

DWORD CommDlgExtendedError() { return t_error; }

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  // Cleared first so that a Cancel leaves CommDlgExtendedError at 0.
  t_error = 0;
  if (!ofn) return Fail(CDERR_INITIALIZATION);
  // Both the full structure size and the version-400 size are accepted.
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)
    return Fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
  FileDialogCall call{ofn->hwndOwner, Text(ofn->lpstrTitle), Filters(ofn->lpstrFilter), Text(ofn->lpstrInitialDir),
                      {}, Text(ofn->lpstrDefExt), ofn->nMaxFile, ofn->Flags};
  // The initial file is lpstrFile up to its first NUL, reading at most nMaxFile characters.
  const WCHAR* start = ofn->lpstrFile;
  const WCHAR* end = std::find(start, start + ofn->nMaxFile, u'\0');
  call.initial_file.assign(start, end);
  // Only the first question is logged, so FileDialogLog holds one entry per dialog however many
  // answers were refused.
  for (int question = 0; question < kMaxQuestions; ++question) {
    const FileAnswer answer = Files().Ask(call, question == 0);
    if (!answer) return FALSE;
    std::u16string path = *answer;
    const std::size_t name = NameOffset(path);
    // The default extension is added only when the name part has no dot. With default_ext u"txt",
    // "C:\\a\\notes" becomes "notes.txt", while "notes.v2" stays as it is.
    if (!call.default_ext.empty() && name < path.size() && path.find(u'.', name) == std::u16string::npos)
      path += u"." + call.default_ext;
    if (!Acceptable(path, ofn->Flags)) continue;  // the dialog says so and stays open
    // The path and its NUL must fit. Otherwise the first character of lpstrFile receives the size
    // needed (capped at 0xFFFF), and the call fails with FNERR_BUFFERTOOSMALL.
    if (path.size() + 1 > ofn->nMaxFile) {
      ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
      return Fail(FNERR_BUFFERTOOSMALL);
    }
    path.copy(ofn->lpstrFile, path.size());
    ofn->lpstrFile[path.size()] = u'\0';
    const std::size_t dot = path.find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(name);
    // For "C:\\docs\\a.txt" the name offset is 8 and the extension offset is 10, the index just
    // after the dot. A dot that appears only in a folder name gives 0.
    ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= name ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
      // The title is the name part cut to nMaxFileTitle - 1 characters, followed by its NUL.
      const std::u16string title = path.substr(name, ofn->nMaxFileTitle - 1);
      title.copy(ofn->lpstrFileTitle, title.size());
      ofn->lpstrFileTitle[title.size()] = u'\0';
    }
    return TRUE;
  }
  return FALSE;
}

BOOL ChooseColorW(LPCHOOSECOLORW cc) {
  t_error = 0;
  if (!cc) return Fail(CDERR_INITIALIZATION);
  if (cc->lStructSize != sizeof(CHOOSECOLORW)) return Fail(CDERR_STRUCTSIZE);
  if (!cc->lpCustColors) return Fail(CDERR_INITIALIZATION);
  // The handler sees rgbResult as the starting colour only when CC_RGBINIT is set; otherwise it
  // sees black.
  const ColourDialogCall call{cc->hwndOwner, (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0), cc->Flags};
  const ColourAnswer answer = Colours().Ask(call, true);
  if (!answer) return FALSE;
  // The top byte of the answer is dropped, so only the three colour bytes reach rgbResult.
  cc->rgbResult = *answer & 0x00FFFFFF;
  return TRUE;
}
