// The job's identity as the printer reads it in the PJL header: owner, host
// and user ID from their sources in turn, each falling back to its default
// text, cut to its field, and unable to add a line whatever it holds; and
// the user's stored credentials, which reach the job and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "job/job_identity.h"
#include "kernel/code_page.h"
#include "job_identity_fixture.h"
#include "model/item_ids.h"
#include "model/printer_record.h"
#include "registry/platform_control.h"

namespace rendertest {
namespace {

using pxltest::pclxl::Job;

// Each case sets the sources; the header's UNAME, HNAME and UID lines must
// read as given (null: no such line).
TEST_F(IdentityTest, TheHeaderNamesTheJobsOwnerHostAndUserId) {
  const std::string longName(300, 'n');
  struct Case {
    const char* what;
    std::function<void(IdentityTest*)> set;
    std::function<void(PDEV*)> printer;
    const char* user;
    const char* host;
    const char* userId;
  };
  const Case cases[] = {
      {"the spooler's owner", [](IdentityTest*) { pxl::spooler::SetJobOwnerName(u"alice"); }, nullptr, "alice",
       "WKS01", "alice"},
      {"no owner: the machine's default user",
       [](IdentityTest* t) {
         pxl::spooler::SetJobOwnerName(u"");
         t->SetWinlogonUser(u"frontdesk");
       },
       nullptr, "frontdesk", "WKS01", "frontdesk"},
      {"no owner, no default user: the process's user once it is not SYSTEM",
       [](IdentityTest*) {
         pxl::spooler::SetJobOwnerName(u"");
         pxl::ScriptUserNames({u"SYSTEM", u"bob", u"SYSTEM", u"bob"});
       },
       nullptr, "bob", "WKS01", "bob"},
      {"the process stays SYSTEM: taken after three tries",
       [](IdentityTest*) {
         pxl::spooler::SetJobOwnerName(u"");
         pxl::ScriptUserNames({u"SYSTEM", u"SYSTEM", u"SYSTEM", u"SYSTEM", u"SYSTEM", u"SYSTEM", u"carol"});
       },
       nullptr, "SYSTEM", "WKS01", "SYSTEM"},
      {"every source fails: the default texts",
       [](IdentityTest*) {
         pxl::FailCall(pxl::PlatformCall::kGetJob, ERROR_ACCESS_DENIED, 0, 0);
         pxl::ScriptUserNames({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
         pxl::SetComputerName(std::nullopt);
       },
       nullptr, "UnknownUser", "UIS_EDT_INITL_HOSTNAME_DEFAULT", "Unknown UserID"},
      {"the printer's host name", [](IdentityTest*) { pxl::spooler::SetJobOwnerName(u"alice"); },
       [](PDEV* p) {
         SetPrinterItem(p, kItemHostMode, 1);
         SetText(nullptr, p->pPrinterData, kItemHostName, u"print-gw");
       },
       "alice", "print-gw", "alice"},
      {"no host mode: no host", [](IdentityTest*) { pxl::spooler::SetJobOwnerName(u"alice"); },
       [](PDEV* p) { SetPrinterItem(p, kItemHostMode, 2); }, "alice", nullptr, "alice"},
      {"the stored user of authentication mode 1", [](IdentityTest*) { pxl::spooler::SetJobOwnerName(u"alice"); },
       [](PDEV* p) {
         SetPrinterItem(p, kItemAuthMode, 1);
         SetText(nullptr, p->pPrinterData, kItemStoredUserName, u"acct-7");
       },
       "acct-7", "WKS01", "alice"},
      {"no user under authentication mode 2", [](IdentityTest*) { pxl::spooler::SetJobOwnerName(u"alice"); },
       [](PDEV* p) { SetPrinterItem(p, kItemAuthMode, 2); }, nullptr, "WKS01", "alice"},
      {"a long owner is cut to its field",
       [&](IdentityTest*) { pxl::spooler::SetJobOwnerName(std::u16string(longName.begin(), longName.end())); },
       nullptr, nullptr, "WKS01", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(this);
    pxltest::pjl::Lines header = Header(OnPrinter(c.printer));
    auto expect = [&](const char* key, const char* value) {
      if (value) {
        EXPECT_EQ(header.Comment(key), value) << key;
      } else {
        EXPECT_FALSE(header.Comment(key).has_value()) << key;
      }
    };
    if (std::string(c.what).find("long owner") != std::string::npos) {
      EXPECT_EQ(header.Comment("UNAME"), longName.substr(0, 255));
      EXPECT_EQ(header.Comment("UID"), longName.substr(0, 255));
    } else {
      expect("UNAME", c.user);
      expect("UID", c.userId);
    }
    expect("HNAME", c.host);
    pxl::ClearFailures();
    pxl::spooler::SetJobOwnerName(std::nullopt);
    pxl::ScriptUserNames({});
    pxl::SetComputerName(u"WKS01");
    SetWinlogonUser(u"");
  }
}

// Outside names with line ends, UELs and quotes: the header keeps its lines
// and its strict form, the names their place.
TEST_F(IdentityTest, HostileNamesStayInsideTheirLines) {
  pxl::spooler::SetJobOwnerName(u"plain");
  const size_t plainLines = Header(Run{}).size();
  pxl::spooler::SetJobOwnerName(u"ev\r\nil\x1b%-12345X@PJL SET COPIES=9\"");
  pxl::SetComputerName(u"h\n@PJL\"x");  // a computer name has at most 15 characters
  pxltest::pjl::Lines header = Header(Run{});
  EXPECT_EQ(header.size(), plainLines);
  EXPECT_FALSE(header.Set("COPIES").has_value());
  EXPECT_EQ(header.Comment("UNAME"), "ev__il_%-12345X@PJL SET COPIES=9\"");
  EXPECT_EQ(header.Comment("UID"), "ev__il_%-12345X@PJL SET COPIES=9\"");
  EXPECT_EQ(header.Comment("HNAME"), "h_@PJL\"x");
  EXPECT_EQ(header.JobAttr("@JOAU"), "@ev__il_%-12345X@PJL SET COPIES=9");
}

// The user's stored credentials (kept protected in the user's registry)
// reach the header's authentication line and nowhere else: not the stream's
// comments, and no block of memory the driver frees.
class CredentialTest : public IdentityTest {
 protected:
  void SetUp() override {
    IdentityTest::SetUp();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
    DRVDEVMODE dm{};
    PRINTERDATA pd{};
    DefaultSettings(&dm, &pd);
    SetText(nullptr, &pd, kItemStoredUserName, u"acct-7");
    SetText(nullptr, &pd, kItemLoginPassword, kLogin);
    SetText(nullptr, &pd, kItemUserPassword, kUserPassword);
    ASSERT_TRUE(SavePrinterData(admin, &pd));
    ClosePrinter(admin);
    pxl::spooler::SetJobOwnerName(u"alice");
    Freed().store(0);
    pxl::heap::SetFreeObserver(&Observe);
  }

  static constexpr char16_t kLogin[] = u"Login-Secret-91";
  static constexpr char16_t kUserPassword[] = u"User-Secret-42";

  static std::atomic<int>& Freed() {
    static std::atomic<int> count{0};
    return count;
  }
  // Counts freed blocks that still hold a secret, as wide or ANSI text.
  static void Observe(const void* block, size_t bytes) {
    std::string_view memory(static_cast<const char*>(block), bytes);
    for (const char16_t* secret : {kLogin, kUserPassword}) {
      std::u16string wide(secret);
      std::string narrow(wide.begin(), wide.end());
      std::string_view wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
      if (memory.find(wideBytes) != std::string_view::npos || memory.find(narrow) != std::string_view::npos) {
        ++Freed();
      }
    }
  }
};

TEST_F(CredentialTest, StoredPasswordsReachOnlyTheAuthenticationLine) {
  struct Case {
    WORD mode;
    const char* user;
    const char* password;
  };
  for (const Case& c : {Case{0, "@alice\\WKS01", "Login-Secret-91"}, Case{1, "@acct-7", "User-Secret-42"}}) {
    SCOPED_TRACE(c.mode);
    std::string bytes = Print(OnPrinter([&](PDEV* p) { SetPrinterItem(p, kItemAuthMode, c.mode); }));
    Job job = pxltest::pclxl::DecodeJob(bytes);
    EXPECT_EQ(job.header.JobAttr("@JOAU"), c.user);
    EXPECT_EQ(job.header.JobAttr("@JOAP"), c.password);
    size_t first = bytes.find(c.password);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(c.password, first + 1), std::string::npos) << "once, in the header";
    for (const auto& op : job.xl.ops()) {
      if (op.name == "Comment") {
        EXPECT_EQ(op.Text("CommentData").find("Secret"), std::string::npos);
      }
    }
  }
  pxl::heap::SetFreeObserver(nullptr);
  EXPECT_EQ(Freed().load(), 0) << "a freed block still held a password";
}

// A password that cannot be unprotected is not sent, and a previous value
// of the copy is not sent in its place.
TEST_F(CredentialTest, AnUnreadableStoreSendsAnEmptyPassword) {
  pxl::FailCall(pxl::PlatformCall::kCryptUnprotect, ERROR_ACCESS_DENIED, 0, 0);
  pxltest::pjl::Lines header = Header(OnPrinter([](PDEV* p) {
    SetPrinterItem(p, kItemAuthMode, 0);
    SetText(nullptr, p->pPrinterData, kItemLoginPassword, u"stale");
  }));
  EXPECT_EQ(header.JobAttr("@JOAP"), "");
}

// The document name goes to the header's field cut at a whole character,
// and to the monitor whole when it fits the monitor's record; a name too
// long for the record must stay too long for the monitor, also when a
// double-byte character straddles the limit, however little of it is
// converted.
TEST(JobDocumentName, TheMonitorRefusesExactlyTheNamesTooLongForItsRecord) {
  auto times = [](const auto& piece, size_t n) {
    std::remove_cvref_t<decltype(piece)> out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::u16string a = u"a", kana = u"\u3042";
  const std::string ka = "\x82\xa0";
  struct Case {
    const char* what;
    UINT codePage;
    std::u16string name;
    std::string field;
    std::optional<std::string> monitor;  // the text registered; none: refused
  };
  const Case cases[] = {
      {"short", 1252, u"Report", "Report", "Report"},
      {"one byte below the limit", 1252, times(a, 259), times(std::string("a"), 259), times(std::string("a"), 259)},
      {"at the limit", 1252, times(a, 260), times(std::string("a"), 259), std::nullopt},
      {"50,000 characters", 1252, times(a, 50000), times(std::string("a"), 259), std::nullopt},
      {"double-byte, one byte below the limit", 932, times(kana, 129) + a, times(ka, 129) + "a",
       times(ka, 129) + "a"},
      {"double-byte, at the limit", 932, times(kana, 130), times(ka, 129), std::nullopt},
      {"a double-byte character across the limit", 932, a + times(kana, 130), "a" + times(ka, 129), std::nullopt},
      {"double-byte, 50,000 characters", 932, a + times(kana, 50000), "a" + times(ka, 129), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::ScopedAnsiCodePage page(c.codePage);
    char field[WENDLE_DOCUMENT_LIMIT];
    std::string monitor;
    GetJobDocumentName(c.name.c_str(), field, &monitor);
    EXPECT_EQ(std::string(field), c.field);
    if (c.monitor) {
      EXPECT_EQ(monitor, *c.monitor);
    } else {
      HANDLE session = nullptr;
      char id[JOBCLIENTID_BYTES];
      EXPECT_EQ(CreateWendleJob(&session, id, "p", monitor.c_str(), "t", "r", "u"), WENDLE_TEXT_TOO_LONG);
    }
  }
}

}  // namespace
}  // namespace rendertest
