// The search dialogs, for when the search through the port failed: the
// method choice, the broadcast search with its list of printers and the
// search by a typed network address; the octet and IPX edits' rules.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "kernel/utf.h"
#include "optprobe/tool.h"

namespace optprobe {
namespace {

// What a search dialog ends with besides OK and Cancel.
constexpr INT_PTR kChoseBroadcast = 100, kChoseAddress = 101, kBack = 4000;

// Controls of the method choice (3007).
constexpr int kByBroadcast = 1004, kByAddress = 1006;
// Controls of the broadcast dialog (3004).
constexpr int kSearch = 1020, kBroadcastTcp = 1012, kBroadcastIpx = 1013, kUserAddress = 1014, kBroadcastOctet = 1015,
              kTcpList = 1007, kIpxList = 1008;
// Controls of the address dialog (3005).
constexpr int kAddressTcp = 1000, kAddressIpx = 1001, kAddressOctet = 1002, kNetworkNumber = 1006, kNodeAddress = 1007;

// What a dialog keeps while it is open: the tool, and the last valid text
// of each octet edit.
struct Open {
  // first is the control id of the first of four consecutive octet edits.
  Open(Tool* t, int first) : tool(t), first_octet(first) {}
  Tool* tool;
  int first_octet;
  // The last text each octet edit had while its value was at most 255. It is put back when a
  // larger value is typed.
  std::string valid[4];
  // Set while OctetUpdated puts text back. Setting the text raises another EN_UPDATE, and this
  // flag keeps that update from being judged again.
  bool restoring = false;
};

// The pointer is stored at WM_INITDIALOG; before that this returns whatever DWLP_USER held.
Open* OpenOf(HWND dialog) { return reinterpret_cast<Open*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// At most 63 UTF-16 units are read; longer text is cut.
std::string Text(HWND dialog, int id) {
  char16_t buffer[64] = {};
  GetDlgItemTextW(dialog, id, buffer, 64);
  return pxl::Utf16ToUtf8(buffer);
}
void SetText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextW(dialog, id, pxl::Utf8ToUtf16(text).c_str());
}
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// An empty string passes; callers test for emptiness themselves.
bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
bool AllHex(const std::string& s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}
// The number of an octet's leading digits (0 for none).
unsigned OctetValue(const std::string& s) {
  unsigned v = 0;
  // At most four leading digits are read, stopping at the first non-digit. "25x" gives 25, "2555"
  // gives 2555 and "" gives 0. Four digits stay well inside unsigned range and still show any
  // value above 255.
  for (size_t i = 0; i < s.size() && i < 4 && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + unsigned(s[i] - '0');
  return v;
}

// An update of an octet edit: a value above 255 brings back its last valid
// text, with the caret one character back, where the refused one was typed.
void OctetUpdated(HWND dialog, Open& open, int id) {
  const int index = id - open.first_octet;
  // Updates from edits outside the four octets, such as the IPX edits, are ignored here.
  if (open.restoring || index < 0 || index > 3) return;
  const std::string text = Text(dialog, id);
  // Empty or partly typed text such as "" or "2" counts as valid while typing.
  if (OctetValue(text) <= 255) {
    open.valid[index] = text;
    return;
  }
  DWORD caret = 0;
  // EM_GETSEL puts the selection start into caret.
  SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
  open.restoring = true;
  SetText(dialog, id, open.valid[index]);
  open.restoring = false;
  // Typing "6" after "25" gives "256" with the caret at 3. The text goes back to "25" and the
  // caret to 2.
  caret = caret > 0 ? caret - 1 : 0;
  SendDlgItemMessageW(dialog, id, EM_SETSEL, caret, static_cast<LPARAM>(caret));
}

void PrepareOctets(HWND dialog, Open& open, const std::string (&texts)[4]) {
  for (int i = 0; i < 4; ++i) {
    // Each octet edit takes at most three characters.
    SendDlgItemMessageW(dialog, open.first_octet + i, EM_LIMITTEXT, 3, 0);
    SetText(dialog, open.first_octet + i, texts[i]);
    open.valid[i] = texts[i];
  }
}
void EnableOctets(HWND dialog, const Open& open, bool on) {
  for (int i = 0; i < 4; ++i) Enable(dialog, open.first_octet + i, on);
}

// The four octets as typed (remembered in *kept), and the address they make
// with each read as a decimal number; false when one is empty, above 255
// or not all digits.
bool ReadOctets(HWND dialog, const Open& open, std::string (&kept)[4], std::string* address) {
  std::string joined;
  bool good = true;
  // All four texts are kept even after one fails. Once good is false, no more octets are joined
  // and *address stays as it was.
  for (int i = 0; i < 4; ++i) {
    kept[i] = Text(dialog, open.first_octet + i);
    good = good && !kept[i].empty() && kept[i].size() <= 3 && AllDigits(kept[i]) && OctetValue(kept[i]) <= 255;
    if (!good) continue;
    if (i) joined += '.';
    // Leading zeros are dropped: "010" is written as "10".
    joined += std::to_string(OctetValue(kept[i]));
  }
  if (good) *address = joined;
  return good;
}

// The same message is shown for any typed entry that makes no address.
void InvalidAddress(const Tool& tool) { MessageOf(tool, 6, 5, MB_ICONINFORMATION | MB_OK); }

// The dialog waits, disabled, while a worker step runs; then it is enabled
// again and brought to the front.
int32_t StepFrom(HWND dialog, Tool& tool, StepWork work) {
  // The dialog is disabled so a second click cannot start another step while this one runs.
  EnableWindow(dialog, FALSE);
  const int32_t state = RunWorkerStep(tool, kSearchingDialog, std::move(work));
  EnableWindow(dialog, TRUE);
  SetActiveWindow(dialog);
  return state;
}

// The printer at tool.search_address acquired and asked; kOk when the
// request was answered.
int32_t Acquire(HWND dialog, Tool& tool, int32_t protocol) {
  const Query q = QueryOf(tool);
  // The lambda holds its own copy of the query and the protocol number.
  int32_t state = StepFrom(dialog, tool, [q, protocol](StepControl& step) { return AcquirDeviceThread(q, step, protocol); });
  // The printer is asked for its options only after it was acquired. The state of that request
  // then replaces the acquire state.
  if (state == kOk) {
    EnableWindow(dialog, FALSE);
    state = KEVHasOption(tool);
    EnableWindow(dialog, TRUE);
    SetActiveWindow(dialog);
  }
  return state;
}

void TimeOut(const Tool& tool) { MessageOf(tool, 10, 9, MB_ICONERROR | MB_OK); }
void CommunicationError(const Tool& tool) { MessageOf(tool, 16, 15, MB_ICONERROR | MB_OK); }

// ---- The method choice (3007) ---------------------------------------------------

INT_PTR SearchPrinterDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The method radio buttons start from the choice the tool last kept.
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const Tool& tool = *reinterpret_cast<Open*>(lParam)->tool;
      CheckDlgButton(dialog, kByBroadcast, tool.choices.broadcast ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kByAddress, tool.choices.broadcast ? BST_UNCHECKED : BST_CHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      Tool& tool = *OpenOf(dialog)->tool;
      // OK stores the choice and ends with the code that RunSearchDialogs maps to the next dialog;
      // Cancel marks the tool cancelled.
      if (LOWORD(wParam) == IDOK) {
        tool.choices.broadcast = Checked(dialog, kByBroadcast);
        EndDialog(dialog, tool.choices.broadcast ? kChoseBroadcast : kChoseAddress);
      } else if (LOWORD(wParam) == IDCANCEL) {
        tool.state = kCancelled;
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

// ---- The broadcast search (3004) ----------------------------------------------

// The protocol's list shows; with TCP/IP the user's broadcast address may
// be given, with IPX not.
void ShowBroadcastProtocol(HWND dialog, const Open& open) {
  const Tool& tool = *open.tool;
  // In address mode TCP/IP is always shown, whatever IPX choice was kept.
  const bool ipx = tool.choices.broadcast_ipx && !tool.address_mode;
  CheckDlgButton(dialog, kBroadcastTcp, ipx ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, kBroadcastIpx, ipx ? BST_CHECKED : BST_UNCHECKED);
  ShowWindow(GetDlgItem(dialog, kTcpList), ipx ? SW_HIDE : SW_SHOW);
  ShowWindow(GetDlgItem(dialog, kIpxList), ipx ? SW_SHOW : SW_HIDE);
  Enable(dialog, kUserAddress, !ipx);
  CheckDlgButton(dialog, kUserAddress, tool.choices.user_broadcast ? BST_CHECKED : BST_UNCHECKED);
  // The octets can be edited only with TCP/IP and the user's own broadcast address ticked.
  EnableOctets(dialog, open, !ipx && tool.choices.user_broadcast);
}

void BroadcastSearch(HWND dialog, Open& open) {
  Tool& tool = *open.tool;
  const bool ipx = Checked(dialog, kBroadcastIpx);
  // This address is used when IPX is chosen or the user's own address is not ticked.
  std::string address = "255.255.255.255";
  // The typed octets are kept in the tool's choices even when they are invalid, so they show again
  // next time.
  if (!ipx && Checked(dialog, kUserAddress) && !ReadOctets(dialog, open, tool.choices.broadcast_octets, &address)) {
    InvalidAddress(tool);
    return;
  }
  tool.search_address = address;
  // The vector is shared with the step's copy of the work, so it stays alive as long as either one
  // holds it.
  auto lines = std::make_shared<std::vector<std::string>>();
  const Query q = QueryOf(tool);
  // The broadcast search numbers its protocols 0 for TCP/IP and 1 for IPX; acquiring uses 1 and 2.
  const int protocol = ipx ? 1 : 0;
  const int32_t state =
      StepFrom(dialog, tool, [q, protocol, lines](StepControl& step) { return BroadcastSearchThread(q, step, protocol, lines.get()); });
  // After a time-out or a cancel the list is left as it was.
  if (state != kTimedOut && state != kCancelled) {
    // The worker has ended: its lines go into the list here, on the
    // dialog's own thread.
    HWND list = GetDlgItem(dialog, ipx ? kIpxList : kTcpList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : *lines)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pxl::Utf8ToUtf16(line).c_str()));
  }
  // This relies on the communication failures lying numerically between kOptionsFailed and
  // kDiscoveryFailed.
  if (state >= kOptionsFailed && state <= kDiscoveryFailed) CommunicationError(tool);
  else if (state == kNoBroadcastAnswer) MessageOf(tool, 8, 7, MB_ICONERROR | MB_OK);
  else if (state == kTimedOut) TimeOut(tool);
}

void BroadcastChoose(HWND dialog, const Open& open) {
  Tool& tool = *open.tool;
  const bool ipx = Checked(dialog, kBroadcastIpx);
  HWND list = GetDlgItem(dialog, ipx ? kIpxList : kTcpList);
  const LRESULT line = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (line < 0) {
    // With no line selected, address mode shows a message pair of its own.
    MessageOf(tool, tool.address_mode ? 62 : 14, tool.address_mode ? 61 : 13, MB_ICONINFORMATION | MB_OK);
    return;
  }
  // The string is sized to the line's length; std::u16string keeps room for the NUL that
  // LB_GETTEXT writes after it.
  std::u16string text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0)), u'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
  const std::string chosen = pxl::Utf16ToUtf8(text);
  tool.search_address = chosen.substr(0, chosen.find(' '));
  const int32_t state = Acquire(dialog, tool, ipx ? 2 : 1);
  if (state == kOk) EndDialog(dialog, IDOK);
  else if (state >= kOptionsFailed && state <= kDiscoveryFailed) CommunicationError(tool);
  else if (state == kTimedOut) TimeOut(tool);
}

void InitBroadcast(HWND dialog, Open& open) {
  // In address mode IPX cannot be chosen.
  Enable(dialog, kBroadcastIpx, !open.tool->address_mode);
  PrepareOctets(dialog, open, open.tool->choices.broadcast_octets);
  ShowBroadcastProtocol(dialog, open);
}

void BroadcastClicked(HWND dialog, Open& open, int id) {
  Tool& tool = *open.tool;
  switch (id) {
    case kBroadcastTcp:
    case kBroadcastIpx:
      // Both radio buttons store whether IPX is now the choice.
      tool.choices.broadcast_ipx = id == kBroadcastIpx;
      ShowBroadcastProtocol(dialog, open);
      break;
    case kUserAddress:
      tool.choices.user_broadcast = Checked(dialog, kUserAddress);
      EnableOctets(dialog, open, tool.choices.user_broadcast);
      break;
    case kSearch: BroadcastSearch(dialog, open); break;
    case IDOK: BroadcastChoose(dialog, open); break;
    default: break;
  }
}

// What the two search dialogs share: the octet edits' rule, Cancel and
// Back; the rest is each dialog's own.
struct SearchDialog {
  // Sets up the dialog's own controls once its Open is stored.
  void (*init)(HWND dialog, Open& open);
  // Handles every button click other than Cancel and Back.
  void (*clicked)(HWND dialog, Open& open, int id);
};

INT_PTR SearchDialogProc(const SearchDialog& kind, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    Open& open = *reinterpret_cast<Open*>(lParam);
    // Each search dialog starts with no result and no finished step, so nothing from an earlier
    // one carries over.
    open.tool->state = kNoResult;
    open.tool->step_finished = false;
    kind.init(dialog, open);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  Open& open = *OpenOf(dialog);
  const int id = LOWORD(wParam);
  // Every edit's EN_UPDATE goes to OctetUpdated, which keeps only the octet edits.
  if (HIWORD(wParam) == EN_UPDATE) {
    OctetUpdated(dialog, open, id);
  } else if (HIWORD(wParam) == BN_CLICKED) {
    if (id == IDCANCEL) {
      open.tool->state = kCancelled;
      EndDialog(dialog, IDCANCEL);
    } else if (id == kBack) {
      // Back ends the dialog without touching the tool's state.
      EndDialog(dialog, kBack);
    } else {
      kind.clicked(dialog, open, id);
    }
  }
  return TRUE;
}

INT_PTR SearchByBroadcastDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The table is built once and used by every broadcast dialog.
  static const SearchDialog kBroadcast{InitBroadcast, BroadcastClicked};
  return SearchDialogProc(kBroadcast, dialog, msg, wParam, lParam);
}

// ---- The search by address (3005) ---------------------------------------------

WNDPROC OriginalIpxAProc = nullptr;
// The edits' own window procedures, saved when InitAddress replaces them. Both address dialogs
// share these, and each new one overwrites them.
WNDPROC OriginalIpxBProc = nullptr;

// What the IPX edits take: digits, "a" to "f" ("A" to "F" as the lower-case
// letters), Backspace and Ctrl+V; any other character is refused.
LRESULT FilterIpx(WNDPROC original, HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) {
    const WPARAM c = wParam;
    // "A" to "F" are passed on as lower case; digits, lower-case hex, Backspace and Ctrl+V (0x16)
    // pass unchanged.
    if (c >= 'A' && c <= 'F') wParam = c - 'A' + 'a';
    else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == VK_BACK || c == 0x16)) return 0;
  }
  return CallWindowProcW(original, edit, msg, wParam, lParam);
}
LRESULT NewIpxAProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  return FilterIpx(OriginalIpxAProc, edit, msg, wParam, lParam);
}
LRESULT NewIpxBProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  return FilterIpx(OriginalIpxBProc, edit, msg, wParam, lParam);
}

void ShowAddressProtocol(HWND dialog, const Open& open) {
  const Tool& tool = *open.tool;
  // In address mode TCP/IP is always used.
  const bool ipx = tool.choices.address_ipx && !tool.address_mode;
  CheckDlgButton(dialog, kAddressTcp, ipx ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, kAddressIpx, ipx ? BST_CHECKED : BST_UNCHECKED);
  EnableOctets(dialog, open, !ipx);
  Enable(dialog, kNetworkNumber, ipx);
  Enable(dialog, kNodeAddress, ipx);
}

// The address the dialog's entries make; false (and the message) when they
// make none.
bool TypedAddress(HWND dialog, const Open& open, Tool& tool, int32_t* protocol) {
  // TCP/IP is protocol 1 and the address is written straight into tool.search_address, but only
  // when the octets are valid.
  if (!Checked(dialog, kAddressIpx)) {
    *protocol = 1;
    return ReadOctets(dialog, open, tool.choices.address_octets, &tool.search_address);
  }
  *protocol = 2;
  std::string network = Text(dialog, kNetworkNumber), node = Text(dialog, kNodeAddress);
  for (std::string* s : {&network, &node})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The entries are kept, lower-cased, before they are checked, so they show again next time.
  tool.choices.ipx_network = network;
  tool.choices.ipx_node = node;
  // The network number needs exactly 8 hex digits and the node 12. "0000ABCD" with "00AA00BB00CC"
  // gives "0000abcd:00aa00bb00cc".
  if (network.size() != 8 || node.size() != 12 || !AllHex(network) || !AllHex(node)) return false;
  tool.search_address = network + ":" + node;
  return true;
}

void AddressChoose(HWND dialog, const Open& open) {
  Tool& tool = *open.tool;
  int32_t protocol = 1;
  if (!TypedAddress(dialog, open, tool, &protocol)) {
    InvalidAddress(tool);
    return;
  }
  const int32_t state = Acquire(dialog, tool, protocol);
  switch (state) {
    case kOk: EndDialog(dialog, IDOK); break;
    // Any state not listed shows no message, and the dialog stays open.
    case kNoAcceptedPrinter: MessageOf(tool, 4, 3, MB_ICONERROR | MB_OK); break;
    case kDiscoveryFailed:
    case kOptionsFailed:
    case kSelectFailed: CommunicationError(tool); break;
    case kTimedOut: TimeOut(tool); break;
    default: break;
  }
}

void InitAddress(HWND dialog, Open& open) {
  const Tool& tool = *open.tool;
  Enable(dialog, kAddressIpx, !tool.address_mode);
  PrepareOctets(dialog, open, tool.choices.address_octets);
  SendDlgItemMessageW(dialog, kNetworkNumber, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageW(dialog, kNodeAddress, EM_LIMITTEXT, 12, 0);
  SetText(dialog, kNetworkNumber, tool.choices.ipx_network);
  SetText(dialog, kNodeAddress, tool.choices.ipx_node);
  // Each edit's window procedure is replaced by a filter that passes the allowed keys on to the
  // saved one.
  OriginalIpxAProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      GetDlgItem(dialog, kNetworkNumber), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NewIpxAProc)));
  OriginalIpxBProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      GetDlgItem(dialog, kNodeAddress), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NewIpxBProc)));
  ShowAddressProtocol(dialog, open);
}

void AddressClicked(HWND dialog, Open& open, int id) {
  switch (id) {
    case kAddressTcp:
    case kAddressIpx:
      // A click is acted on only when it left that radio button checked.
      if (Checked(dialog, id)) {
        open.tool->choices.address_ipx = id == kAddressIpx;
        ShowAddressProtocol(dialog, open);
      }
      break;
    case IDOK: AddressChoose(dialog, open); break;
    default: break;
  }
}

INT_PTR SearchByAddressDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  static const SearchDialog kAddress{InitAddress, AddressClicked};
  return SearchDialogProc(kAddress, dialog, msg, wParam, lParam);
}

// Runs the dialog modally. The Open lives in the caller's frame for the whole time the dialog is
// open.
INT_PTR Run(int template_id, DLGPROC procedure, Open& open) {
  return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(template_id)), nullptr, procedure,
                         reinterpret_cast<LPARAM>(&open));
}

}  // namespace

int32_t RunSearchDialogs(Tool& tool) {
  tool.state = kNoResult;
  int next = kMethodDialog;
  while (next != 0) {
    // A new Open is made for each dialog, carrying the first octet id of the dialog about to run.
    // The method dialog has no octets.
    Open open(&tool, next == kBroadcastDialog ? kBroadcastOctet : kAddressOctet);
    if (next == kMethodDialog) {
      const INT_PTR r = Run(kMethodDialog, SearchPrinterDlgProc, open);
      next = r == kChoseBroadcast ? kBroadcastDialog : r == kChoseAddress ? kAddressDialog : 0;
      // The method dialog ending without a choice or a Cancel leaves the state at kNoResult;
      // Cancel has already set kCancelled.
      if (next == 0 && r != IDCANCEL) tool.state = kNoResult;
    } else {
      const INT_PTR r = Run(next, next == kBroadcastDialog ? SearchByBroadcastDlgProc : SearchByAddressDlgProc, open);
      // Any end but Back, such as OK or Cancel, ends the loop.
      next = r == kBack ? kMethodDialog : 0;
    }
  }
  // The state is whatever the last dialog and its steps left in the tool.
  return tool.state;
}

}  // namespace optprobe
