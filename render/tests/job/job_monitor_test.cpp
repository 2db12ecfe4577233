// The job and the document-monitor client: registered at the first page
// with the job record the client keeps, its JOBCLIENTID in the header, run
// at the end of the document or only released when the job was aborted or
// failed, and every load of the client given back on every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "job/job_identity.h"
#include "kernel/module.h"
#include "job_identity_fixture.h"
#include "model/docmon_loader.h"
#include "model/item_ids.h"
#include "testing/docmon_install.h"

namespace rendertest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace pxltest::docmon;

// The time the test clock reports; the entry's timestamp field in the monitor record is compared
// with it.
constexpr uint32_t kFrozenSeconds = 1773479107;  // the test clock, 2026-03-14 09:05:07 UTC

// Copies four bytes from offset at in host byte order; memcpy allows an unaligned offset, and the
// caller must keep at + 4 within the buffer.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Reads a fixed-size text field, stopping at the first zero or after field bytes, so a field
// filled to its end without a terminator still reads whole.
std::string Str(const std::vector<uint8_t>& b, size_t at, size_t field) {
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, field));
}
// True when every byte in [from, to) is zero; an empty range gives true.
bool Zero(const std::vector<uint8_t>& b, size_t from, size_t to) {
  return std::all_of(b.begin() + long(from), b.begin() + long(to), [](uint8_t x) { return x == 0; });
}

// The size passed counts the terminating zero, so an empty id is stored as one byte.
void SetSavedClientId(DRVDEVMODE* dm, const char* id) {
  ITEMVALUE v{};
  v.pszA = id;
  ASSERT_EQ(SetItemValue(kItemSavedClientId, dm, nullptr, ITEMTYPE_WTEXT, LONG(std::strlen(id) + 1), &v), ITEM_OK);
}
// A null text pointer reads as an empty string, which is how a used-up saved id shows.
std::string SavedClientId(DRVDEVMODE* dm) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  EXPECT_EQ(GetItemValue(kItemSavedClientId, dm, nullptr, &type, &size, &v), ITEM_OK);
  return v.pszA ? std::string(v.pszA) : std::string();
}

// Installs the monitor client into the state folder before each test and checks at teardown that
// every load of it, its bound entries and the process's module count are back where they began.
class MonitorTest : public IdentityTest {
 protected:
  void SetUp() override {
    IdentityTest::SetUp();
    // The installed client logs its calls to docmon.log in this folder, which Log reads.
    ASSERT_TRUE(InstallInto(state_.path()));
    pxl::spooler::SetJobOwnerName(u"alice");
    // Taken after the install, so ExpectBalanced compares only against modules loaded by the
    // test's own jobs.
    modules_ = pxl::module::LiveModules();
  }
  void TearDown() override {
    ExpectBalanced();
    IdentityTest::TearDown();
  }
  // A job with the monitor on for the printer and for the job.
  static Run Monitored() {
    // Both switches are needed: the saved-id test shows that with the printer's switch off, the
    // job's switch alone does not call the monitor.
    Run run;
    run.job = [](DRVDEVMODE* dm) { SetNumber(dm, nullptr, kItemMonitorThisJob, 1); };
    run.printer = [](PDEV* p) { SetPrinterItem(p, kItemMonitorEnabled, 1); };
    return run;
  }
  std::vector<Call> Log() { return ReadLog(state_.path() + "/docmon.log"); }

 public:
  const std::string& StateFolder() const { return state_.path(); }

 protected:
  // Removes the log so that Log in the next case holds only that case's calls; a missing file is
  // ignored.
  void ClearLog() { std::remove((state_.path() + "/docmon.log").c_str()); }
  // Every load of the client was given back.
  void ExpectBalanced() {
    // Loads and bound entries of the loader both fall to zero only once every session has been
    // released.
    WENDLESTATE s = GetWendleState();
    EXPECT_EQ(s.loads, 0);
    EXPECT_EQ(s.boundEntries, 0);
    EXPECT_EQ(pxl::module::LiveModules(), modules_);
  }
  size_t modules_ = 0;
};

TEST_F(MonitorTest, ARegisteredJobCarriesItsClientIdAndTheRecordAsLaidOut) {
  Run run = Monitored();
  run.document = u"Quarterly report";
  std::string bytes = Print(run);
  pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
  // The client id and the job id joined by a dot, as the 40-character case later shows.
  EXPECT_EQ(job.header.Comment("JOBCLIENTID"), "WDL01.J0001");
  std::vector<Call> calls = Log();
  ASSERT_THAT(Names(calls), ElementsAre("VtqInitializeWendle", "VtqCreateClientId", "VtqCreateJobId",
                                        "VtqSetVtqDataEx", "VtqExecWendle", "VtqUnInitializeWendle"));
  EXPECT_EQ(calls[0].fields.at("argument"), "0");
  // The record passed to VtqSetVtqDataEx: a 600-byte header followed by one 812-byte entry.
  const std::vector<uint8_t>& r = calls[3].bytes;
  ASSERT_EQ(r.size(), 600u + 812u);
  EXPECT_EQ(U32(r, 0), 600u);
  EXPECT_EQ(U32(r, 4), 1u);
  EXPECT_EQ(U32(r, 8), 3u);
  EXPECT_EQ(U32(r, 12), 11u);
  EXPECT_EQ(Str(r, 16, 260), "IP_127.0.0.1");
  EXPECT_EQ(Str(r, 276, 256), "Render Test Printer");
  EXPECT_EQ(Str(r, 532, 64), "alice");
  EXPECT_EQ(U32(r, 596), 600u) << "the first entry, as its offset from the record's start";
  // The entry starts right after the header, at the offset the header's last field holds.
  const size_t e = 600;
  EXPECT_EQ(U32(r, e + 0), 812u);
  EXPECT_EQ(U32(r, e + 4), 0u);
  EXPECT_EQ(U32(r, e + 8), kFrozenSeconds);
  EXPECT_EQ(Str(r, e + 12, 260), "IP_127.0.0.1");
  EXPECT_EQ(Str(r, e + 272, 64), "J0001");
  EXPECT_EQ(Str(r, e + 336, 260), "Quarterly report");
  // From the end of the 260-byte document field (336 + 260 = 596) up to the tray text at 732.
  EXPECT_TRUE(Zero(r, e + 596, e + 732)) << "the empty fields";
  EXPECT_EQ(Str(r, e + 732, 80), "Side Tray");
  // Side Tray has 9 characters, so bytes e + 741 to e + 812 must all be zero.
  EXPECT_TRUE(Zero(r, e + 732 + 9, e + 812)) << "texts in zero-filled fields";
}

// A normal end runs the job once; an aborted document or a failed write only releases it, and
// every path ends with VtqUnInitializeWendle and a cleared hWendleJob.
TEST_F(MonitorTest, TheJobIsRunAtTheEndOrOnlyReleased) {
  struct Case {
    const char* what;
    FLONG flags;
    bool failWrite;
    bool run;
  };
  for (const Case& c : {Case{"ended", 0, false, true}, Case{"aborted", ED_ABORTDOC, false, false},
                        Case{"write failed", 0, true, false}}) {
    SCOPED_TRACE(c.what);
    ClearLog();
    Run run = Monitored();
    run.endFlags = c.flags;
    if (c.failWrite) run.afterPage = [](PDEV* p) { PdevSetWriteFailed(p); };
    run.afterEnd = [](PDEV* p) { EXPECT_EQ(p->hWendleJob, nullptr); };
    Print(run);
    // The document reports its end as successful unless writing failed.
    EXPECT_EQ(ended_ != FALSE, !c.failWrite);
    std::vector<std::string> names = Names(Log());
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "VtqExecWendle"), c.run ? 1 : 0);
    EXPECT_EQ(names.back(), "VtqUnInitializeWendle");
    ExpectBalanced();
  }
}

TEST_F(MonitorTest, AClientWithoutTheCurrentRecordGetsTheOlderOne) {
  // The kRequiredOnly install lacks the Ex entry point, so the driver falls back to VtqSetVtqData
  // and the older layout.
  ASSERT_TRUE(InstallInto(state_.path(), kRequiredOnly));
  pxltest::pjl::Lines header = Header(Monitored());
  EXPECT_EQ(header.Comment("JOBCLIENTID"), "WDL01.J0001");
  std::vector<Call> calls = Log();
  ASSERT_THAT(Names(calls), ElementsAre("VtqInitializeWendle", "VtqCreateClientId", "VtqCreateJobId",
                                        "VtqSetVtqData", "VtqExecWendle", "VtqUnInitializeWendle"));
  const std::vector<uint8_t>& r = calls[3].bytes;
  // A 532-byte header plus one 660-byte entry; this header has no size field, so its texts sit 4
  // bytes earlier than in the current record.
  ASSERT_EQ(r.size(), 1192u);
  EXPECT_EQ(U32(r, 0), 1u);
  EXPECT_EQ(U32(r, 4), 2u) << "style 3 of the current record";
  EXPECT_EQ(U32(r, 8), 11u);
  EXPECT_EQ(Str(r, 12, 260), "IP_127.0.0.1");
  EXPECT_EQ(Str(r, 272, 256), "Render Test Printer");
  EXPECT_EQ(U32(r, 528), 532u);
  const size_t e = 532;
  EXPECT_EQ(U32(r, e + 0), 660u);
  EXPECT_EQ(U32(r, e + 4), 0u);
  EXPECT_EQ(U32(r, e + 8), kFrozenSeconds);
  EXPECT_EQ(Str(r, e + 12, 260), "IP_127.0.0.1");
  EXPECT_EQ(Str(r, e + 272, 64), "J0001");
  // With no document set by the test, the record holds the run's own document name.
  EXPECT_EQ(Str(r, e + 336, 260), "Report");
  // The older entry ends with 64 zero bytes after the document field and has no tray text.
  EXPECT_TRUE(Zero(r, e + 596, e + 660));
}

// Whatever the client does wrong, the job prints without a JOBCLIENTID and
// the client's load is given back.
TEST_F(MonitorTest, AFailingClientLeavesTheJobWithoutMonitor) {
  const std::string id64(64, 'c'), id40(40, 'c'), id43(43, 'c');
  struct Case {
    const char* what;
    std::function<void(MonitorTest*)> set;
    const char16_t* document;
    std::vector<std::string> calls;
    std::optional<std::string> clientId;
  };
  // The three calls every case that gets past id creation begins with.
  const std::vector<std::string> begun = {"VtqInitializeWendle", "VtqCreateClientId", "VtqCreateJobId"};
  // Takes the vector by value, so each case gets its own extended copy of begun.
  auto with = [](std::vector<std::string> v, std::initializer_list<const char*> more) {
    for (const char* m : more) v.push_back(m);
    return v;
  };
  // At 300 characters it exceeds the 259 the monitor accepts for a document, and that case expects
  // no client call at all, not even initialisation.
  const std::u16string longDocument(300, u'd');
  const Case cases[] = {
      {"the client refuses to start", [](MonitorTest*) { setenv("PXL_DOCMON_FAIL", "init", 1); }, u"Report",
       {"VtqInitializeWendle"}, std::nullopt},
      {"no client id", [](MonitorTest*) { setenv("PXL_DOCMON_FAIL", "clientid", 1); }, u"Report",
       {"VtqInitializeWendle", "VtqCreateClientId", "VtqUnInitializeWendle"}, std::nullopt},
      {"no job id", [](MonitorTest*) { setenv("PXL_DOCMON_FAIL", "jobid", 1); }, u"Report",
       with(begun, {"VtqUnInitializeWendle"}), std::nullopt},
      {"the record refused", [](MonitorTest*) { setenv("PXL_DOCMON_FAIL", "data", 1); }, u"Report",
       with(begun, {"VtqSetVtqDataEx", "VtqUnInitializeWendle"}), std::nullopt},
      {"a client id of 64 characters", [&](MonitorTest*) { setenv("PXL_DOCMON_CLIENT_ID", id64.c_str(), 1); },
       u"Report", {"VtqInitializeWendle", "VtqCreateClientId", "VtqUnInitializeWendle"}, std::nullopt},
      {"a client id past the id buffer",
       [](MonitorTest*) { setenv("PXL_DOCMON_CLIENT_ID", std::string(400, 'c').c_str(), 1); }, u"Report",
       {"VtqInitializeWendle", "VtqCreateClientId", "VtqUnInitializeWendle"}, std::nullopt},
      {"ids of 48 characters together", [&](MonitorTest*) { setenv("PXL_DOCMON_CLIENT_ID", id43.c_str(), 1); },
       u"Report", with(begun, {"VtqUnInitializeWendle"}), std::nullopt},
      {"ids of 47 characters together: registered",
       [&](MonitorTest*) {
         // The header then carries 40 characters, a dot and J00001: 47 in all.
         setenv("PXL_DOCMON_CLIENT_ID", id40.c_str(), 1);
         setenv("PXL_DOCMON_JOB_ID", "J00001", 1);
       },
       u"Report", with(begun, {"VtqSetVtqDataEx", "VtqExecWendle", "VtqUnInitializeWendle"}),
       std::string(40, 'c') + ".J00001"},
      {"the run fails: still released", [](MonitorTest*) { setenv("PXL_DOCMON_FAIL", "exec", 1); }, u"Report",
       with(begun, {"VtqSetVtqDataEx", "VtqExecWendle", "VtqUnInitializeWendle"}), "WDL01.J0001"},
      {"a document name of 300 characters", [](MonitorTest*) {}, longDocument.c_str(), {}, std::nullopt},
      {"a client without a required entry point",
       [](MonitorTest* t) { ASSERT_TRUE(InstallInto(t->StateFolder(), kIncomplete)); }, u"Report", {},
       std::nullopt},
      {"no client installed", [](MonitorTest*) { Uninstall(); }, u"Report", {}, std::nullopt},
  };
  // Each case steers the installed client through environment variables; they are cleared and the
  // full client is reinstalled afterwards, since some cases uninstall it or install an incomplete
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    c.set(this);
    Run run = Monitored();
    run.document = c.document;
    pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(Print(run));
    // A failing client never fails the document: the page still prints and only the JOBCLIENTID
    // line goes missing.
    EXPECT_TRUE(ended_);
    EXPECT_EQ(job.xl.Pages().size(), 1u);
    EXPECT_EQ(job.header.Comment("JOBCLIENTID"), c.clientId);
    EXPECT_THAT(Names(Log()), ElementsAreArray(c.calls));
    ExpectBalanced();
    unsetenv("PXL_DOCMON_FAIL");
    unsetenv("PXL_DOCMON_CLIENT_ID");
    unsetenv("PXL_DOCMON_JOB_ID");
    ASSERT_TRUE(InstallInto(state_.path()));
  }
}

// With the monitor off for the job, an id an earlier registration saved in
// the settings is named once in the header and used up; the monitor is not
// called.
TEST_F(MonitorTest, ASavedClientIdIsNamedOnceWhenTheMonitorIsOffForTheJob) {
  struct Case {
    const char* what;
    const char* saved;
    WORD thisJob;
    WORD enabled;
    std::optional<std::string> header;
    std::string left;  // in the job's settings afterwards
  };
  const Case cases[] = {
      {"off for the job", "SAVED.0042", 0, 1, "SAVED.0042", ""},
      {"off for the printer, on for the job", "SAVED.0042", 1, 0, std::nullopt, "SAVED.0042"},
      {"nothing saved", "", 0, 1, std::nullopt, ""},
      {"a hostile saved id", "A\n@PJL SET COPIES=9", 0, 1, "A_@PJL SET COPIES=9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run run;
    // Captures c by reference, which holds because Header runs the job inside the same iteration.
    run.job = [&](DRVDEVMODE* dm) {
      SetNumber(dm, nullptr, kItemMonitorThisJob, c.thisJob);
      SetSavedClientId(dm, c.saved);
    };
    run.printer = [&](PDEV* p) { SetPrinterItem(p, kItemMonitorEnabled, c.enabled); };
    // A value no case expects, so a callback that never ran fails the comparison instead of
    // passing as an empty id.
    std::string left = "unread";
    run.afterEnd = [&](PDEV* p) { left = SavedClientId(&p->dmJob); };
    pxltest::pjl::Lines header = Header(run);
    // The hostile id has its line break replaced, so it cannot start a PJL line of its own.
    EXPECT_EQ(header.Comment("JOBCLIENTID"), c.header);
    EXPECT_FALSE(header.Set("COPIES").has_value());
    EXPECT_EQ(left, c.left);
  }
  // The log is not cleared between cases, so an empty log shows that no case called the client.
  EXPECT_TRUE(Log().empty());
}

TEST_F(MonitorTest, CreateWendleJobChecksItsArgumentsFirst) {
  // Each text is one below its field size in the record (260, 260, 80, 256, 64), leaving room for
  // the terminator; one more character is refused.
  const std::string port(259, 'p'), doc(259, 'd'), tray(79, 't'), printer(255, 'r'), user(63, 'u');
  struct Case {
    const char* what;
    const char *port, *doc, *tray, *printer, *user;
    int result;
  };
  const std::string port260 = port + "p", doc260 = doc + "d", tray80 = tray + "t", printer256 = printer + "r",
                    user64 = user + "u";
  const Case cases[] = {
      {"every text at its longest", port.c_str(), doc.c_str(), tray.c_str(), printer.c_str(), user.c_str(),
       WENDLE_OK},
      {"no port", nullptr, "d", "t", "r", "u", WENDLE_MISSING_ARGUMENT},
      {"no user", "p", "d", "t", "r", nullptr, WENDLE_MISSING_ARGUMENT},
      {"port", port260.c_str(), "d", "t", "r", "u", WENDLE_TEXT_TOO_LONG},
      {"document", "p", doc260.c_str(), "t", "r", "u", WENDLE_TEXT_TOO_LONG},
      {"tray", "p", "d", tray80.c_str(), "r", "u", WENDLE_TEXT_TOO_LONG},
      {"printer", "p", "d", "t", printer256.c_str(), "u", WENDLE_TEXT_TOO_LONG},
      {"user", "p", "d", "t", "r", user64.c_str(), WENDLE_TEXT_TOO_LONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting with a non-null session and a stale id shows that a refused call clears both.
    HANDLE session = reinterpret_cast<HANDLE>(1);
    char id[JOBCLIENTID_BYTES] = "stale";
    EXPECT_EQ(CreateWendleJob(&session, id, c.port, c.doc, c.tray, c.printer, c.user), c.result);
    EXPECT_EQ(session != nullptr, c.result == WENDLE_OK);
    EXPECT_EQ(id[0] != '\0', c.result == WENDLE_OK);
    // Only a successful creation holds a session; releasing it keeps the loads balanced for
    // TearDown.
    if (session) {
      EXPECT_EQ(ReleaseWendle(session), WENDLE_OK);
    }
  }
  EXPECT_EQ(RunWendleAndRelease(nullptr), WENDLE_MISSING_ARGUMENT);
  EXPECT_EQ(ReleaseWendle(nullptr), WENDLE_MISSING_ARGUMENT);
  HANDLE session = nullptr;
  char id[JOBCLIENTID_BYTES];
  // Without the client, creation fails before any load, so there is nothing to release.
  Uninstall();
  EXPECT_EQ(CreateWendleJob(&session, id, "p", "d", "t", "r", "u"), WENDLE_NOT_LOADED);
}

TEST_F(MonitorTest, ARunThatFailsStillReleasesTheSession) {
  HANDLE session = nullptr;
  char id[JOBCLIENTID_BYTES];
  ASSERT_EQ(CreateWendleJob(&session, id, "p", "d", "t", "r", "u"), WENDLE_OK);
  // Set after creation so that only the run fails; the session must still be released.
  setenv("PXL_DOCMON_FAIL", "exec", 1);
  EXPECT_EQ(RunWendleAndRelease(session), WENDLE_CLIENT_FAILED);
  EXPECT_EQ(Names(Log()).back(), "VtqUnInitializeWendle");
}

// A PDEV disabled in the middle of a job gives its session back unrun.
TEST_F(MonitorTest, ADisabledPdevReleasesItsSession) {
  // The job's switch is set in the devmode before Enable, and the printer's after it, on the PDEV
  // that results.
  DRVDEVMODE dm = Defaults();
  SetNumber(&dm, nullptr, kItemMonitorThisJob, 1);
  PDEV* pdev = Enable(&dm.dm);
  ASSERT_NE(pdev, nullptr);
  SetPrinterItem(pdev, kItemMonitorEnabled, 1);
  SURFOBJ so = StartJob(pdev);
  ASSERT_TRUE(DrvStartPage(&so));
  EXPECT_NE(pdev->hWendleJob, nullptr);
  // Starting the page registers the job, so one load is open when the PDEV is disabled without
  // ending the document.
  EXPECT_EQ(GetWendleState().loads, 1);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  // No VtqExecWendle: the session is only released, and TearDown then checks that the loads are
  // back to zero.
  EXPECT_THAT(Names(Log()), ElementsAre("VtqInitializeWendle", "VtqCreateClientId", "VtqCreateJobId",
                                        "VtqSetVtqDataEx", "VtqUnInitializeWendle"));
}

}  // namespace
}  // namespace rendertest
