// The search dialogs as a user meets them after the search through the port
// failed (a local port, Yes to the question): the octet and IPX edits'
// rules, the checks of OK and Search with their messages, the choices kept
// for the run, address mode, and a broadcast that comes back too late.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/utf.h"
#include "tool_fixture.h"
#include "user/window_picture.h"

namespace search_dialogs {
namespace {

using namespace optprobe;

constexpr int kByBroadcast = 1004, kByAddress = 1006;
constexpr int kSearch = 1020, kTcp = 1012, kIpx = 1013, kUserAddress = 1014, kTcpList = 1007, kIpxList = 1008;
constexpr int kAddressTcp = 1000, kAddressIpx = 1001, kNetwork = 1006, kNode = 1007, kBack = 4000;

const std::string kInvalid = "Searching for a Printer|Invalid network address.|64";

class SearchDialogs : public test::ToolTest {
 protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    Plugin("mode=fixture\n"
           "device 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1.1 Sample printer\n"
           "device 0000000a:00001b2c3d4e 1.3.6.1.4.1.32473.93.1.8.6.1.1 IPX printer\n"
           "option 0x4000000\n");
    // Yes to the question of the port; OK to every message.
    pxl::user::SetMessageBoxHandler([](const pxl::user::MessageBoxCall& box) {
      return (box.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
  }
  // The job on a local port; the dialogs do what the scripts say.
  int Run(bool address_mode = false) {
    return RunRequest(address_mode ? std::vector<std::string>{} : std::vector<std::string>{"VmqOptionTypeOFinisherStaple"},
                      address_mode, "LPT1:");
  }
  static void Choose(int method) {
    pxl::user::ScriptDialog(kMethodDialog, [method](HWND dialog) {
      EXPECT_TRUE(pxl::user::Click(dialog, method)) << pxl::user::LastRefusal();
      EXPECT_TRUE(pxl::user::Click(dialog, IDOK));
    });
  }
  // The boxes after the port's question.
  std::vector<std::string> Messages() const {
    std::vector<std::string> all = Boxes();
    if (!all.empty()) all.erase(all.begin());
    return all;
  }
  // A picture of the dialog to look at, beside the build's other pictures.
  static void Picture(HWND dialog) {
    std::string error;
    EXPECT_TRUE(pxl::user::WriteWindowPng(
        dialog, std::string(PXL_BINARY_DIR) + "/optprobe-dialog-" + std::to_string(pxl::user::DialogTemplateId(dialog)) +
                    ".png", &error))
        << error;
  }
  static std::string Text(HWND dialog, int id) { return pxl::Utf16ToUtf8(pxl::user::WindowText(GetDlgItem(dialog, id))); }
  static DWORD Caret(HWND dialog, int id) {
    DWORD caret = 0;
    SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    return caret;
  }
};

// An octet edit takes three digits at the most and keeps its last valid
// text: a digit that makes the value greater than 255 is refused, with the
// caret back where it was typed.
TEST_F(SearchDialogs, OctetEditsKeepTheirLastValidText) {
  struct Case {
    const char* typed;
    const char* shown;
    DWORD caret;
  } cases[] = {{"256", "25", 2}, {"300", "30", 2}, {"253", "253", 3}, {"2a5", "25", 2}, {"0255", "025", 3}};
  for (const auto& [dialog_id, method, edit] :
       {std::tuple{kBroadcastDialog, kByBroadcast, 1015}, std::tuple{kAddressDialog, kByAddress, 1002}}) {
    SCOPED_TRACE(dialog_id);
    Choose(method);
    pxl::user::ScriptDialog(dialog_id, [&, edit = edit](HWND dialog) {
      if (GetDlgItem(dialog, kUserAddress)) {
        ASSERT_TRUE(pxl::user::Click(dialog, kUserAddress));
      }
      for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetDlgItemTextW(dialog, edit, u"");
        ASSERT_TRUE(pxl::user::Type(dialog, edit, pxl::Utf8ToUtf16(c.typed))) << pxl::user::LastRefusal();
        EXPECT_EQ(Text(dialog, edit), c.shown);
        EXPECT_EQ(Caret(dialog, edit), c.caret);
      }
      pxl::user::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(), 1);
  }
}

// The IPX edits take hexadecimal digits (capitals as small letters),
// Backspace and Ctrl+V; a pasted text is checked at OK only, as is the
// length of each.
TEST_F(SearchDialogs, IpxEditsTakeHexadecimalDigitsAndAreCheckedAtOk) {
  Choose(kByAddress);
  pxl::user::ScriptDialog(kAddressDialog, [&](HWND dialog) {
    Picture(dialog);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kNetwork))) << "TCP/IP first";
    ASSERT_TRUE(pxl::user::Click(dialog, kAddressIpx));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1002)));
    ASSERT_TRUE(pxl::user::Type(dialog, kNetwork, u"0A1Bg-G 9"));
    EXPECT_EQ(Text(dialog, kNetwork), "0a1b9");
    ASSERT_TRUE(pxl::user::Type(dialog, kNetwork, u"\b\bF2cd3e"));
    EXPECT_EQ(Text(dialog, kNetwork), "0a1f2cd3") << "eight at the most";
    ASSERT_TRUE(pxl::user::Type(dialog, kNode, u"00001B2C3D4E5"));
    EXPECT_EQ(Text(dialog, kNode), "00001b2c3d4e") << "twelve at the most";
    // Ctrl+V pastes into that same edit; its text is checked at OK.
    SetDlgItemTextW(dialog, kNetwork, u"");
    pxl::user::SetClipboardText(u"12Z4");
    ASSERT_TRUE(pxl::user::Type(dialog, kNetwork, u"\x16"));
    EXPECT_EQ(Text(dialog, kNetwork), "12Z4");
    EXPECT_EQ(Text(dialog, kNode), "00001b2c3d4e");
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
    EXPECT_EQ(Messages(), std::vector<std::string>{kInvalid});
    // Seven digits are too few.
    SetDlgItemTextW(dialog, kNetwork, u"");
    ASSERT_TRUE(pxl::user::Type(dialog, kNetwork, u"000000a"));
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
    EXPECT_EQ(Messages(), (std::vector<std::string>{kInvalid, kInvalid}));
    SetDlgItemTextW(dialog, kNetwork, u"");
    ASSERT_TRUE(pxl::user::Type(dialog, kNetwork, u"0000000A"));
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read("REQ.DAT"), "0000000a:00001b2c3d4e\n1");
  EXPECT_TRUE(Called("InitDevice 0000000a:00001b2c3d4e 1.3.6.1.4.1.32473.93.1.8.7.1.1 2"));
  pxl::user::SetClipboardText(u"");
}

// Search and OK of the broadcast dialog check what they are given, and
// report a search that found nothing.
TEST_F(SearchDialogs, TheBroadcastDialogChecksItsEntries) {
  Plugin(Read("optplug.ini") + "discover 255.255.1.255 0 0\n");
  Choose(kByBroadcast);
  pxl::user::ScriptDialog(kBroadcastDialog, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1015))) << "the broadcast address is the general one";
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Retrieving Printer Information|To retrieve configuration information, please select a "
                              "printer.|64"});
    // The user's own broadcast address: every octet needed.
    ASSERT_TRUE(pxl::user::Click(dialog, kUserAddress));
    SetDlgItemTextW(dialog, 1017, u"");
    ASSERT_TRUE(pxl::user::Click(dialog, kSearch));
    EXPECT_EQ(Messages().back(), kInvalid);
    EXPECT_FALSE(Called("FindDeviceSNMP"));
    // Typed with leading zeros: read as decimal numbers. Nobody answers.
    ASSERT_TRUE(pxl::user::Type(dialog, 1017, u"001"));
    ASSERT_TRUE(pxl::user::Click(dialog, kSearch));
    EXPECT_TRUE(Called("FindDeviceSNMP 255.255.1.255 1 -> 0 0"));
    EXPECT_EQ(Messages().back(), "Searching for Printers|PXL Production 7100 (B) printer cannot be found on the "
                                 "network.|16");
    // The general broadcast finds the printer of the model; each
    // protocol's list offers the printers of its own kind of address.
    ASSERT_TRUE(pxl::user::Click(dialog, kUserAddress));
    ASSERT_TRUE(pxl::user::Click(dialog, kSearch));
    EXPECT_EQ(pxl::user::ItemTexts(GetDlgItem(dialog, kTcpList)),
              std::vector<std::u16string>{u"127.0.0.2      Sample printer"});
    ASSERT_TRUE(pxl::user::Choose(dialog, kTcpList, 0));
    Picture(dialog);
    ASSERT_TRUE(pxl::user::Click(dialog, kIpx));
    ASSERT_TRUE(pxl::user::Click(dialog, kSearch));
    EXPECT_EQ(pxl::user::ItemTexts(GetDlgItem(dialog, kIpxList)),
              std::vector<std::u16string>{u"0000000a:00001b2c3d4e      IPX printer"});
    ASSERT_TRUE(pxl::user::Choose(dialog, kIpxList, 0));
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read("REQ.DAT"), "0000000a:00001b2c3d4e\n1");
  EXPECT_TRUE(Called("InitDevice 0000000a:00001b2c3d4e 1.3.6.1.4.1.32473.93.1.8.7.1.1 2"));
  EXPECT_EQ(Messages().size(), 3u);
}

// Back returns to the method choice with the choices kept; they hold for
// every dialog opened again in the same run.
TEST_F(SearchDialogs, ChoicesAreKeptForTheRun) {
  // The method choice shows the address search as the last one used; the
  // user goes for the broadcast.
  auto address_was_last = [] {
    pxl::user::ScriptDialog(kMethodDialog, [](HWND dialog) {
      Picture(dialog);
      EXPECT_EQ(IsDlgButtonChecked(dialog, kByAddress), BST_CHECKED);
      ASSERT_TRUE(pxl::user::Click(dialog, kByBroadcast));
      ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
    });
  };
  Choose(kByAddress);
  pxl::user::ScriptDialog(kAddressDialog, [&](HWND dialog) {
    ASSERT_TRUE(pxl::user::Click(dialog, kAddressIpx));
    ASSERT_TRUE(pxl::user::Type(dialog, kNetwork, u"1234"));
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));  // too short: kept all the same
    ASSERT_TRUE(pxl::user::Click(dialog, kBack));
  });
  address_was_last();
  pxl::user::ScriptDialog(kBroadcastDialog, [&](HWND dialog) {
    ASSERT_TRUE(pxl::user::Click(dialog, kIpx));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kIpxList)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kTcpList)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kUserAddress)));
    ASSERT_TRUE(pxl::user::Click(dialog, kBack));
  });
  Choose(kByAddress);
  pxl::user::ScriptDialog(kAddressDialog, [&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kAddressIpx), BST_CHECKED);
    EXPECT_EQ(Text(dialog, kNetwork), "1234");
    ASSERT_TRUE(pxl::user::Click(dialog, kBack));
  });
  address_was_last();
  pxl::user::ScriptDialog(kBroadcastDialog, [&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kIpx), BST_CHECKED) << "IPX, as last chosen";
    ASSERT_TRUE(pxl::user::Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(Exists("REQ.DAT"));
}

// In address mode neither dialog offers IPX, and the texts speak of the
// address.
TEST_F(SearchDialogs, AddressModeOffersNoIpx) {
  Choose(kByBroadcast);
  pxl::user::ScriptDialog(kBroadcastDialog, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kIpx)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kTcp), BST_CHECKED);
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Retrieving Network Printer Address|To retrieve network printer "
                                                   "address, please select a printer.|64"});
    ASSERT_TRUE(pxl::user::Click(dialog, kBack));
  });
  Choose(kByAddress);
  pxl::user::ScriptDialog(kAddressDialog, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kAddressIpx)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kNetwork)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kNode)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kAddressTcp), BST_CHECKED);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pxl::user::Type(dialog, 1002 + i, i == 0 ? u"127" : i == 3 ? u"2" : u"0"));
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
  });
  EXPECT_EQ(Run(true), 0);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n");
}

// A broadcast that comes back only after the time-out: "Time out.", and
// the list stays as it was (the late answer never reaches it).
TEST_F(SearchDialogs, ABroadcastThatComesBackTooLateTimesOut) {
  Plugin(Read("optplug.ini") + "call FindDeviceSNMP 0 hold\n");
  settings.while_waiting = [this](int, HWND) {
    if (Held("FindDeviceSNMP") && !Exists("release-FindDeviceSNMP")) TimeOut();
  };
  Choose(kByBroadcast);
  pxl::user::ScriptDialog(kBroadcastDialog, [&](HWND dialog) {
    ASSERT_TRUE(pxl::user::Click(dialog, kSearch));
    EXPECT_FALSE(Returned("FindDeviceSNMP")) << "the dialog went on while the discovery was under way";
    EXPECT_EQ(Messages(), std::vector<std::string>{"Searching for a Printer|Time out.|16"});
    Release("FindDeviceSNMP");
    EXPECT_TRUE(pxl::user::ItemTexts(GetDlgItem(dialog, kTcpList)).empty());
    ASSERT_TRUE(pxl::user::Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(Returned("FindDeviceSNMP"));
}

}  // namespace
}  // namespace search_dialogs
