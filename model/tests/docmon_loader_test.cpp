// The document-monitor client loader: where it looks, what it binds, and
// that every load is given back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "docmon_fixture.h"
#include "kernel/os_version.h"
#include "win/winreg.h"

namespace docmontest {
namespace {

using ::testing::ElementsAre;
using namespace pxltest::docmon;

// Three client builds are installed in turn into the same state folder. For each one the test
// checks whether the load works, how many table entries get bound and whether the optional
// VtqDataEx entry is present. It then checks that the load is fully given back before the next
// build replaces it. The whole build binds 17 entries, three more than the 14 of the required-only
// build. The incomplete build refuses the load and leaves nothing bound.
TEST_F(DocmonTest, EachClientBuildBindsWhatItHas) {
  struct Case {
    const char* build;
    bool loads;
    int bound;
    bool hasEx;
  };
  for (const Case& c : {Case{kWhole, true, 17, true}, Case{kRequiredOnly, true, 14, false},
                        Case{kIncomplete, false, 0, false}}) {
    SCOPED_TRACE(c.build);
    ASSERT_TRUE(InstallInto(state_.path(), c.build));
    HANDLE session = VtqLoadWendle(0);
    EXPECT_EQ(session != nullptr, c.loads);
    WENDLESTATE s = GetWendleState();
    EXPECT_EQ(s.boundEntries, c.bound);
    EXPECT_EQ(s.hasVtqDataEx, c.hasEx);
    EXPECT_EQ(WendleHasVtqDataEx(), c.hasEx);
    EXPECT_EQ(s.loads, c.loads ? 1 : 0);
    // Only a session that opened is unloaded. A failed load must leave no count, no module and no
    // entries behind, and the next line checks exactly that.
    if (session) {
      EXPECT_TRUE(VtqUnloadWendle(session));
    }
    ExpectNothingLoaded();
  }
}

// Loads are counted. Two loads share one bound table, so ending the first only drops the count
// from 2 to 1, and the library and all 17 entries stay in place for the second.
TEST_F(DocmonTest, TheTableStaysBoundUntilTheLastConnectionEnds) {
  ASSERT_TRUE(InstallInto(state_.path()));
  HANDLE first = VtqLoadWendle(0);
  HANDLE second = VtqLoadWendle(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetWendleState().loads, 2);
  EXPECT_TRUE(VtqUnloadWendle(first));
  WENDLESTATE s = GetWendleState();
  EXPECT_EQ(s.loads, 1);
  EXPECT_EQ(s.boundEntries, 17);
  EXPECT_NE(s.module, nullptr);
  char id[VTQ_ID_BUFFER_BYTES] = {};
  EXPECT_TRUE(WendleCreateClientId(second, id));
  EXPECT_TRUE(VtqUnloadWendle(second));
  ExpectNothingLoaded();
  // After the last unload the table is empty, so a call through the stale handle fails without
  // reaching the client. The log below therefore shows only one VtqCreateClientId.
  EXPECT_FALSE(WendleCreateClientId(second, id)) << "nothing is called once the table is empty";
  EXPECT_THAT(Names(Log()), ElementsAre("VtqInitializeWendle", "VtqInitializeWendle", "VtqUnInitializeWendle",
                                        "VtqCreateClientId", "VtqUnInitializeWendle"));
}

TEST_F(DocmonTest, AnUnknownSystemNeverLoadsTheClient) {
  ASSERT_TRUE(InstallInto(state_.path()));
  struct Case {
    pxl::OsVersion version;
    int kind;
  };
  // The platform and version decide the kind. NT and 9x platforms map to their own kinds. Win32s,
  // and an NT version whose last field is true, both map to unknown.
  const Case cases[] = {{{VER_PLATFORM_WIN32_NT, 5, 1, 2600, false}, WENDLE_OS_NT},
                        {{VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, false}, WENDLE_OS_9X},
                        {{VER_PLATFORM_WIN32s, 3, 1, 0, false}, WENDLE_OS_UNKNOWN},
                        {{VER_PLATFORM_WIN32_NT, 5, 1, 2600, true}, WENDLE_OS_UNKNOWN}};
  for (const Case& c : cases) {
    // SetOsVersion returns the version it replaced, and the end of each case puts that back so
    // later cases and tests see the real one.
    pxl::OsVersion previous = pxl::SetOsVersion(c.version);
    EXPECT_EQ(CheckWendleOsKind(), c.kind);
    // Either known kind reports WENDLE_OS_9X as the installed result, and the unknown kind reports
    // 0.
    EXPECT_EQ(CheckWendleInstalled(c.kind), c.kind == WENDLE_OS_UNKNOWN ? 0 : WENDLE_OS_9X);
    HANDLE session = VtqLoadWendle(0);
    EXPECT_EQ(session != nullptr, c.kind != WENDLE_OS_UNKNOWN);
    if (session) VtqUnloadWendle(session);
    pxl::SetOsVersion(previous);
  }
  // Only the NT and 9x cases load, so the log holds two initialize/uninitialize pairs.
  EXPECT_EQ(Log().size(), 4u) << "two connections, each begun and ended";
}

// Every way the registry can fail to name a client, and where a library
// name that is not absolute is looked for.
TEST_F(DocmonTest, TheRegistryMustNameAnInstalledFileAndALibraryByPath) {
  // The client folder holds a non-empty installed file and a copy of the whole client build, so
  // relative library names have a real file to resolve to.
  const std::string folder = state_.path() + "/client";
  std::filesystem::create_directories(folder);
  const std::string installed = folder + "/wendle.ini";
  std::ofstream(installed) << "x";
  std::filesystem::copy_file(LibraryPath(kWhole), folder + "/libvtqapi.so");
  struct Case {
    const char* what;
    std::string library, installedFile;
    bool found;
    std::string loadedFrom;  // empty: not loaded
  };
  const Case cases[] = {
      {"no key", "", "", false, ""},
      {"no library value", "", installed, false, ""},
      {"no installed file value", LibraryPath(kWhole), "", false, ""},
      {"the installed file is missing", LibraryPath(kWhole), folder + "/gone.ini", false, ""},
      {"the installed file is a folder", LibraryPath(kWhole), folder, false, ""},
      {"an absolute library", LibraryPath(kWhole), installed, true, LibraryPath(kWhole)},
      {"a name beside the installed file", "libvtqapi.so", installed, true, folder + "/libvtqapi.so"},
      {"Windows separators", "..\\client\\libvtqapi.so", installed, true, folder + "/../client/libvtqapi.so"},
      // The library folder holds a client of this name too (on the search
      // path of the process): it must not be the one loaded.
      {"a bare name not beside the installed file", "libvtqapi_required.so", installed, true, ""},
      {"a relative installed file", "libvtqapi.so", "client/wendle.ini", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no key. A case with both values empty stays uninstalled, which is the
    // "no key" case.
    Uninstall();
    if (!c.library.empty() || !c.installedFile.empty()) {
      ASSERT_TRUE(Install(c.library, c.installedFile));
    }
    std::string library;
    // The registry read can succeed while the load still fails, as in the bare-name case. That is
    // why found and loadedFrom are checked separately.
    EXPECT_EQ(ReadWendleRegistry(&library), c.found);
    HANDLE session = VtqLoadWendle(0);
    EXPECT_EQ(session != nullptr, !c.loadedFrom.empty());
    if (session) {
      WCHAR path[512];
      // The module handle kept in the loader state names the file that was actually mapped.
      // Comparing its path shows which candidate the loader chose, for example that backslashes
      // were turned into slashes and resolved against the installed file's folder.
      ASSERT_GT(GetModuleFileNameW(GetWendleState().module, path, 512), 0u);
      EXPECT_EQ(pxl::PathToUtf8(path), c.loadedFrom);
      VtqUnloadWendle(session);
    }
    ExpectNothingLoaded();
  }
}

// Reading the key needs no write rights, so a user who may not change the
// machine's settings finds the client too.
TEST_F(DocmonTest, AnOrdinaryUserFindsTheClient) {
  ASSERT_TRUE(InstallInto(state_.path()));
  pxl::SetUserIsAdministrator(false);
  HKEY key = nullptr;
  // The user must be refused write rights first, which proves that the registry read and the probe
  // below succeed with read rights alone.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key),
            ERROR_ACCESS_DENIED)
      << "the machine tree refuses write rights to this user";
  EXPECT_TRUE(ReadWendleRegistry());
  EXPECT_TRUE(ProbeDocumentMonitor());
}

TEST_F(DocmonTest, AProbeGivesBackItsLoadWhateverTheClientAnswers) {
  ASSERT_TRUE(InstallInto(state_.path()));
  EXPECT_TRUE(ProbeDocumentMonitor());
  ExpectNothingLoaded();
  setenv("PXL_DOCMON_FAIL", "init", 1);
  EXPECT_FALSE(ProbeDocumentMonitor());
  ExpectNothingLoaded();
  setenv("PXL_DOCMON_FAIL", "uninit", 1);
  EXPECT_FALSE(ProbeDocumentMonitor());
  ExpectNothingLoaded();
  unsetenv("PXL_DOCMON_FAIL");
  Uninstall();
  EXPECT_FALSE(ProbeDocumentMonitor());
  // A successful probe and a failed uninitialize each log a pair. A failed initialize logs only
  // its initialize, because no connection began. With no client installed, nothing is logged at
  // all.
  EXPECT_THAT(Names(Log()), ElementsAre("VtqInitializeWendle", "VtqUnInitializeWendle", "VtqInitializeWendle",
                                        "VtqInitializeWendle", "VtqUnInitializeWendle"));
}

// A connection that never began holds no load, so ending "no connection"
// cannot take the load of another one that is open.
TEST_F(DocmonTest, EndingNoConnectionLeavesAnOpenOneAlone) {
  ASSERT_TRUE(InstallInto(state_.path()));
  HANDLE open = VtqLoadWendle(0);
  ASSERT_NE(open, nullptr);
  setenv("PXL_DOCMON_FAIL", "init", 1);
  // While initialize fails, a second load and a probe both fail, and ending a null handle returns
  // false. The count of the open connection must stay at 1 through all of these.
  EXPECT_EQ(VtqLoadWendle(0), nullptr);
  EXPECT_FALSE(ProbeDocumentMonitor());
  EXPECT_FALSE(VtqUnloadWendle(nullptr));
  EXPECT_EQ(GetWendleState().loads, 1);
  unsetenv("PXL_DOCMON_FAIL");
  char id[VTQ_ID_BUFFER_BYTES] = {};
  // The open connection still reaches the client afterwards, which shows its table was never
  // unbound.
  EXPECT_TRUE(WendleCreateJobId(open, id));
  EXPECT_TRUE(VtqUnloadWendle(open));
}

}  // namespace
}  // namespace docmontest
