// Options from the printer. The page writes a request for optprobe (the
// port, the driver folder, the model it expects and, to read the options,
// the option lines), starts optprobe from the driver folder and waits in a
// box captioned with the request's path: optprobe finds the box by that
// caption, hides it while it asks the printer and closes it when it is
// done. The answer is the request's path with ".DAT" for ".TXT": the
// printer's address, then the stapler's and the high-capacity feeder's
// answers.
//
// The exchange files are made in the user's own temp folder (owner-only)
// under a name nobody can guess, created exclusively; a file left at the
// answer's name is removed before optprobe starts and is never followed
// when read. optprobe is started with an argument vector, never through a
// shell, and watched while the box waits: when it ends without closing the
// box (killed, or crashed), the box is shown again and ended, so that the
// wait always has an end. Only an answer whose address is a host name, an
// IP address (in its decimal form) or, for the options, an IPX address is
// stored or opened.
#include "printer_query/printer_query.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "constraints/constraint_engine.h"
#include "kernel/clock.h"
#include "kernel/code_page.h"
#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "kernel/module.h"
#include "kernel/process.h"
#include "kernel/temp_file.h"
#include "kernel/utf.h"
#include "model/items.h"
#include "sheets/sheet_session.h"
#include "user/resources.h"
#include "user/shellapi.h"
#include "win/winspool.h"

namespace {

constexpr int kReadOptions = 12150, kWebPage = 12155;
constexpr UINT IDS_PROGRAM = 12203, IDS_CANNOT_ASK = 12204, IDS_CANNOT_ASK_CAPTION = 12205, IDS_WAITING = 12206;
// The program ended without an answer and without saying why; an IPX
// address has no web page.
constexpr UINT IDS_NOT_READ = 12210, IDS_NO_IPX_PAGE = 12211;
// The driver names (strings 12207 and 12209) of the two printers whose
// options are asked for as the 6100's; every other printer (the driver of
// string 12208 among them) is asked for as the 7100, and so is every
// address request.
constexpr UINT IDS_DRIVER_6100 = 12207, IDS_DRIVER_6100B = 12209;
// The model optprobe is asked for.
constexpr char kModel6100[] = "1.3.6.1.4.1.32473.93.1.8.6.1.1";
constexpr char kModel7100[] = "1.3.6.1.4.1.32473.93.1.8.7.1.1";
// The option lines of a request for the options: the stapler and the
// high-capacity feeder (52 bytes and the NUL).
constexpr char kOptionLines[] = "\nVmqOptionTypeOFinisherStaple\nVmqOptionTypeITrayHCF\n";

// What the request, the command line and the answer hold at the most.
constexpr size_t kPortBytes = 64, kFolderChars = 272, kCommandChars = 255, kAnswerBytes = 256, kAddressChars = 32;

constexpr ITEMID kStapler = 773, kFeeder = 785, kFeederMark = 778, kReadFromPrinter = 1093, kPrinterAddress = 1094;

std::u16string ResourceString(HMODULE module, UINT id) {
  WCHAR text[512] = {};
  const int n = LoadStringW(module, id, text, 512);
  return n > 0 ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
}

// The box of a request that cannot be made: nothing is started.
LRESULT CannotAsk(PAGECALL* call) {
  HMODULE module = PageModule(call->window);
  MessageBoxW(call->window, ResourceString(module, IDS_CANNOT_ASK).c_str(),
              ResourceString(module, IDS_CANNOT_ASK_CAPTION).c_str(), MB_ICONWARNING | MB_OK);
  return 0;
}

// The printer's port and its driver's name: from the spooler, else the
// port the sheet was opened on, else "LPT1:".
void FindPort(const SHEETCONTEXT* context, std::u16string* port, std::u16string* driver) {
  DWORD needed = 0;
  const UISTATE* ui = context->ui;
  if (!GetPrinterW(ui->printer, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > 0) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(ui->printer, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      *port = info->pPortName ? info->pPortName : u"";
      *driver = info->pDriverName ? info->pDriverName : u"";
    } else {
      *port = u"LPT1:";
    }
    return;
  }
  *port = ui->portName[0] ? std::u16string(ui->portName) : std::u16string(u"LPT1:");
}

// The port as the request holds it (ANSI); false when it takes more than
// the request's 64 bytes.
bool AnsiPort(const std::u16string& port, std::string* out) {
  const int n = WideCharToMultiByte(CP_ACP, 0, port.c_str(), static_cast<int>(port.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n < 0 || static_cast<size_t>(n) > kPortBytes) return false;
  out->assign(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, port.c_str(), static_cast<int>(port.size()), out->data(), n, nullptr, nullptr);
  return true;
}

// The folder of the resource library, without its last separator.
bool DriverFolder(HMODULE module, std::u16string* folder) {
  WCHAR path[1024] = {};
  const DWORD n = GetModuleFileNameW(module, path, 1024);
  if (n == 0 || n >= 1023) return false;
  const std::u16string whole(path, n);
  const size_t cut = whole.find_last_of(u"/\\");
  if (cut == std::u16string::npos || cut == 0) return false;
  *folder = whole.substr(0, cut);
  return folder->size() <= kFolderChars;
}

// A new request file, made exclusively under a name nobody can guess in
// the user's own temp folder: "AC", the local time (hhmmss), sixteen random
// hexadecimal digits, ".TXT". Its open descriptor, or -1.
int CreateRequest(std::string* path) {
  WCHAR temp[260] = {};
  const DWORD n = GetTempPathW(260, temp);
  if (n == 0 || n >= 260) return -1;
  const std::string folder = pxl::PathToUtf8(temp);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return -1;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    char name[64];
    int at = std::snprintf(name, sizeof name, "AC%02u%02u%02u-", now.wHour, now.wMinute, now.wSecond);
    for (unsigned char b : random) at += std::snprintf(name + at, sizeof name - static_cast<size_t>(at), "%02x", b);
    std::snprintf(name + at, sizeof name - static_cast<size_t>(at), ".TXT");
    *path = folder + (folder.back() == '/' ? "" : "/") + name;
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
    if (n <= 0) return false;
    put += static_cast<size_t>(n);
  }
  return true;
}

// Watches the program the sheet started while the waiting box is open.
// When the program ends, a message comes to a hidden window of the sheet's
// thread (the box's modal loop delivers it); if the box is still there then,
// nobody will close it: it is shown again and closed, and the wait ends.
class ProgramWatch {
 public:
  ProgramWatch(HANDLE process, std::u16string caption) : caption_(std::move(caption)) {
    // A window of a system class, with this module's procedure put in for
    // as long as the watch lasts: no class of this library is left behind.
    window_ = CreateWindowExW(0, WC_STATIC, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!window_) return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    if (!RegisterWaitForSingleObject(&wait_, process, &Ended, window_, INFINITE, WT_EXECUTEONLYONCE)) wait_ = nullptr;
  }
  ~ProgramWatch() {
    // No call comes after this; a message already posted goes with the window.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    if (window_) DestroyWindow(window_);
  }
  ProgramWatch(const ProgramWatch&) = delete;
  ProgramWatch& operator=(const ProgramWatch&) = delete;
  // Whether the program ended while the box still waited.
  bool ended_the_wait() const { return ended_the_wait_; }

 private:
  static constexpr UINT kProgramEnded = WM_APP + 0x2C1;
  static void Ended(PVOID window, BOOLEAN) { PostMessageW(static_cast<HWND>(window), kProgramEnded, 0, 0); }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ProgramWatch*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == kProgramEnded && self) {
      if (HWND box = FindWindowW(nullptr, self->caption_.c_str())) {
        ShowWindow(box, SW_SHOW);
        PostMessageW(box, WM_CLOSE, 0, 0);
        self->ended_the_wait_ = true;
      }
      return 0;
    }
    return self && self->previous_ ? CallWindowProcW(self->previous_, hwnd, msg, wParam, lParam)
                                   : DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  std::u16string caption_;
  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
  HANDLE wait_ = nullptr;
  bool ended_the_wait_ = false;
};

// Whether the program was ended by a signal (killed, or crashed): then it
// said nothing about why there is no answer.
bool EndedBySignal(HANDLE process) {
  DWORD code = 0;
  return GetExitCodeProcess(process, &code) && code != STILL_ACTIVE && code >= EXIT_CODE_SIGNAL_BASE;
}

// The answer's first bytes (at most 256) when a regular file is at its
// name; the name is taken away whatever was there.
bool ReadAnswer(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool read_one = false;
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      char buffer[kAnswerBytes];
      size_t got = 0;
      while (got < sizeof buffer) {
        const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      bytes->assign(buffer, got);
      read_one = true;
    }
    close(fd);
  }
  unlink(path.c_str());
  return read_one;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The decimal form of four numbers 0-255 of one to three digits joined by
// dots ("127.077.001.002" is 127.77.1.2, as the port's reader takes it);
// false for anything else.
bool DecimalIPv4(std::string_view s, std::string* out) {
  std::string decimal;
  for (int part = 0; part < 4; ++part) {
    const size_t dot = part < 3 ? s.find('.') : s.size();
    if (dot == std::string_view::npos) return false;
    const std::string_view digits = s.substr(0, dot);
    if (digits.size() > 3 || !AllDigits(digits)) return false;
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    if (value > 255) return false;
    char number[16];
    std::snprintf(number, sizeof number, "%s%d", part ? "." : "", value);
    decimal += number;
    s.remove_prefix(dot == s.size() ? dot : dot + 1);
  }
  *out = decimal;
  return true;
}

// A label a URL parser reads as a number: decimal digits, or "0x" and
// hexadecimal digits.
bool IsNumberLabel(std::string_view label) {
  if (AllDigits(label)) return true;
  if (label.size() < 2 || label[0] != '0' || (label[1] != 'x' && label[1] != 'X')) return false;
  for (char c : label.substr(2))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// 8 hexadecimal digits, ":", 12 hexadecimal digits, in lower case.
bool IpxAddress(std::string_view s, std::string* out) {
  if (s.size() != 21 || s[8] != ':') return false;
  std::string lower(s);
  for (size_t i = 0; i < lower.size(); ++i) {
    if (i == 8) continue;
    if (!std::isxdigit(static_cast<unsigned char>(lower[i]))) return false;
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
  }
  *out = lower;
  return true;
}

LRESULT Refresh(PAGECALL* call, CONTROLROW* row, const std::vector<WORD>& items) {
  WORD* changed = nullptr;
  if (!items.empty()) {
    changed = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, (items.size() + 1) * sizeof(WORD)));
    if (changed != nullptr) {
      std::copy(items.begin(), items.end(), changed);
      changed[items.size()] = 0;
    }
  }
  return NotifySettingsChanged(row, changed, call);
}

// Applies the answer to the options request: the address, the stapler's
// byte and the high-capacity feeder's byte (bytes that were not read are no
// answer). Items written for the refresh.
std::vector<WORD> ApplyOptions(PAGECALL* call, const std::u16string& address, const std::string& rest) {
  std::vector<WORD> written;
  ITEMVALUE text = ItemText(address.c_str());
  if (SetItemValueChecked(kPrinterAddress, call->pdm, call->ppd, -1, ITEMTYPE_WTEXT, &text))
    written.push_back(kPrinterAddress);
  const bool stapler = ReadNumber(kStapler, call->pdm, call->ppd) != 0;
  if (!rest.empty() && ((rest[0] == '1' && !stapler) || (rest[0] == '0' && stapler))) {
    WriteNumber(kStapler, call->pdm, call->ppd, stapler ? 0 : 1);
    written.push_back(kStapler);
  }
  const bool feeder = ReadNumber(kFeeder, call->pdm, call->ppd) != 0;
  if (rest.size() > 1 && ((rest[1] == '1' && !feeder) || (rest[1] == '0' && feeder))) {
    // The feeder and its companion option change together.
    WriteNumber(kFeeder, call->pdm, call->ppd, feeder ? 0 : 1);
    WriteNumber(kFeederMark, call->pdm, call->ppd, ReadNumber(kFeederMark, call->pdm, call->ppd) != 0 ? 0 : 1);
    written.push_back(kFeeder);
    written.push_back(kFeederMark);
  }
  WriteNumber(kReadFromPrinter, call->pdm, call->ppd, 1);
  written.push_back(kReadFromPrinter);
  return written;
}

}  // namespace

bool PrinterHost(std::string_view text, std::string* host) {
  if (text.empty()) return false;
  std::string bare(text);
  if (bare.front() == '[' || bare.back() == ']') {
    if (bare.size() < 3 || bare.front() != '[' || bare.back() != ']') return false;
    bare = bare.substr(1, bare.size() - 2);
    in6_addr a{};
    if (inet_pton(AF_INET6, bare.c_str(), &a) != 1) return false;
    *host = bare;
    return true;
  }
  if (bare.find(':') != std::string::npos) {
    in6_addr a{};
    if (inet_pton(AF_INET6, bare.c_str(), &a) != 1) return false;
    *host = bare;
    return true;
  }
  // A name of labels (letters, digits, inner hyphens) joined by dots. One
  // whose last label is a number is an IPv4 address to a browser (which
  // reads "010" as octal and "0x7f" as hexadecimal): it must be four
  // decimal numbers, and is taken in their decimal form.
  std::string_view rest = text, last;
  while (true) {
    const size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    last = label;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (IsNumberLabel(last)) return DecimalIPv4(text, host);
  *host = std::string(text);
  return true;
}

LRESULT QueryPrinterButton(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  const int id = LOWORD(wParam);
  SHEETCONTEXT* context = call != nullptr ? PageContext(call->window) : nullptr;
  if (call == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || (id != kReadOptions && id != kWebPage) ||
      call->pdm == nullptr || call->ppd == nullptr || context == nullptr || context->ui == nullptr)
    return ButtonCtlProc(call, message, wParam, lParam, row);
  const bool options = id == kReadOptions;
  HMODULE module = PageModule(call->window);

  // 1-2. The port, the driver folder and the model; what would not fit is
  // refused before anything starts, never cut.
  std::u16string port, driver, folder;
  FindPort(context, &port, &driver);
  std::string ansi_port;
  if (!AnsiPort(port, &ansi_port) || !DriverFolder(module, &folder)) return CannotAsk(call);
  const bool model_6100 =
      options && !driver.empty() &&
      (driver == ResourceString(module, IDS_DRIVER_6100) || driver == ResourceString(module, IDS_DRIVER_6100B));
  const std::string driver_folder = pxl::PathToUtf8(folder.c_str());
  const std::string program = driver_folder + "/" + pxl::PathToUtf8(ResourceString(module, IDS_PROGRAM).c_str());

  // 3-4. The request, made exclusively under a name of its own.
  std::string request;
  const int fd = CreateRequest(&request);
  if (fd < 0) return CannotAsk(call);
  const std::u16string command = folder + u"/" + ResourceString(module, IDS_PROGRAM) + u" " +
                                 pxl::Utf8ToUtf16(request) + (options ? u"" : u" s");
  std::string bytes = ansi_port + std::string("\0\n", 2) + driver_folder + std::string("\0\n", 2) +
                      (model_6100 ? kModel6100 : kModel7100) + std::string(1, '\0');
  if (options) bytes += std::string(kOptionLines, sizeof kOptionLines);
  const bool written = command.size() <= kCommandChars && WriteAll(fd, bytes);
  close(fd);
  if (!written) {
    unlink(request.c_str());
    return CannotAsk(call);
  }
  const std::string answer_path = request.substr(0, request.size() - 3) + "DAT";
  unlink(answer_path.c_str());

  // 5. optprobe, from the driver folder.
  std::vector<std::string> arguments{request};
  if (!options) arguments.push_back("s");
  HANDLE process = pxl::StartProcess(program, arguments);
  if (!process) {
    unlink(request.c_str());
    return 0;
  }

  // 6. The wait: optprobe closes this box (a user may close it first); when
  // optprobe ends without closing it, the watch does.
  const std::u16string caption = pxl::Utf8ToUtf16(request);
  bool ended_the_wait = false;
  {
    ProgramWatch watch(process, caption);
    MessageBoxW(call->window, ResourceString(module, IDS_WAITING).c_str(), caption.c_str(), MB_OK);
    ended_the_wait = watch.ended_the_wait();
  }
  SetActiveWindow(call->parent != nullptr ? call->parent : call->window);
  // A request optprobe did not take is of no use any more.
  unlink(request.c_str());
  const bool said_nothing = ended_the_wait && EndedBySignal(process);
  CloseHandle(process);

  // 7-8. The answer: its first line is the printer's address.
  std::string answer;
  if (!ReadAnswer(answer_path, &answer)) {
    // optprobe reports its own failures; one that was killed or crashed
    // could not.
    if (said_nothing)
      MessageBoxW(call->window, ResourceString(module, IDS_NOT_READ).c_str(),
                  ResourceString(module, IDS_CANNOT_ASK_CAPTION).c_str(), MB_ICONWARNING | MB_OK);
    return 0;
  }
  const size_t lf = answer.find('\n');
  std::string address;
  bool ipx = false;
  if (answer.substr(0, lf).size() > kAddressChars) return 0;
  if (!PrinterHost(answer.substr(0, lf), &address)) {
    ipx = IpxAddress(answer.substr(0, lf), &address);
    if (!ipx) return 0;
  }
  const std::u16string wide_address = pxl::Utf8ToUtf16(address);

  if (options) {
    const std::string rest = lf == std::string::npos ? std::string() : answer.substr(lf + 1);
    Refresh(call, row, ApplyOptions(call, wide_address, rest));
    return 1;
  }
  Refresh(call, row, {});
  if (ipx) {
    MessageBoxW(call->window, ResourceString(module, IDS_NO_IPX_PAGE).c_str(),
                ResourceString(module, IDS_CANNOT_ASK_CAPTION).c_str(), MB_ICONINFORMATION | MB_OK);
    return 0;
  }
  const bool ipv6 = address.find(':') != std::string::npos;
  const std::u16string url = u"http://" + (ipv6 ? u"[" + wide_address + u"]" : wide_address);
  ShellExecuteW(call->window, u"open", url.c_str(), u"", u"", SW_SHOW);
  return 1;
}

LRESULT PrinterQueryButtonProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
    return ButtonCtlProc(call, message, wParam, lParam, row);
  QueryPrinterButton(call, message, wParam, lParam, row);
  if (row->entry->id != kReadOptions) {
    NotifySettingsChanged(row, nullptr, call);
    return 0;
  }
  // The installed options may be others now: their lists are built again
  // and the page shows them as they are. Nothing is clicked in the list for
  // it (a double-click on its first line would flip that option).
  SHEETCONTEXT* context = PageContext(call->window);
  for (ITEMID item = 769; item <= 798; ++item) RebuildSheetOptionList(context, item);
  RebuildSheetOptionList(context, 801);
  RebuildSheetOptionList(context, 800);
  RecheckPage(call);
  NotifySettingsChanged(row, nullptr, call);
  InvalidateRect(call->window, nullptr, TRUE);
  UpdateWindow(call->window);
  return 0;
}
