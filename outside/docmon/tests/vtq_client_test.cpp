// The client stand-in as a driver meets it: which entry points each build
// exports, and a session's calls as its log records them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "docmon/vtq_api.h"
#include "kernel/module.h"
#include "testing/docmon.h"
#include "testing/state_dir.h"

namespace {

using ::testing::ElementsAre;
using namespace pxltest::docmon;

// Builds the library path for a build name and widens it byte by byte to UTF-16 for LoadLibraryW;
// it returns null when loading fails, which each caller asserts against.
HMODULE Load(const char* build) {
  std::string path = LibraryPath(build);
  return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
}

template <class F>
F Bind(HMODULE lib, const char* name) {
  // Null when the build does not export name; the result is not checked before it is called.
  return reinterpret_cast<F>(GetProcAddress(lib, name));
}

TEST(DocmonClient, EachBuildExportsItsEntryPoints) {
  struct Case {
    const char* build;
    std::vector<int> missing;  // 1-based table positions
  };
  // kWhole must export all 17 names, kRequiredOnly must lack positions 15 to 17, and kIncomplete
  // must lack only position 3.
  for (const Case& c : {Case{kWhole, {}}, Case{kRequiredOnly, {15, 16, 17}}, Case{kIncomplete, {3}}}) {
    SCOPED_TRACE(c.build);
    HMODULE lib = Load(c.build);
    ASSERT_NE(lib, nullptr);
    for (int i = 1; i <= 17; ++i) {
      // For kIncomplete at i = 3, wanted is false, so the export must be absent.
      bool wanted = std::find(c.missing.begin(), c.missing.end(), i) == c.missing.end();
      EXPECT_EQ(GetProcAddress(lib, VTQ_ENTRY_NAMES[i - 1]) != nullptr, wanted) << VTQ_ENTRY_NAMES[i - 1];
    }
    FreeLibrary(lib);
  }
}

class DocmonSession : public ::testing::Test {
 protected:
  // Clears the variables the tests set so they do not carry over into the next test.
  void TearDown() override {
    unsetenv("PXL_DOCMON_FAIL");
    unsetenv("PXL_DOCMON_CLIENT_ID");
  }
  std::vector<Call> Log() { return ReadLog(state_.path() + "/docmon.log"); }
  pxltest::ScopedStateDir state_;
};

TEST_F(DocmonSession, LogsEveryCallWithTheRecordItWasGiven) {
  HMODULE lib = Load(kWhole);
  ASSERT_NE(lib, nullptr);
  auto init = Bind<PFN_VtqInitializeWendle>(lib, "VtqInitializeWendle");
  auto clientId = Bind<PFN_VtqCreateClientId>(lib, "VtqCreateClientId");
  auto jobId = Bind<PFN_VtqCreateJobId>(lib, "VtqCreateJobId");
  auto setData = Bind<PFN_VtqSetVtqDataEx>(lib, "VtqSetVtqDataEx");
  auto exec = Bind<PFN_VtqExecWendle>(lib, "VtqExecWendle");
  auto uninit = Bind<PFN_VtqUnInitializeWendle>(lib, "VtqUnInitializeWendle");
  // The session handle the later calls use; uninit's log entry shows it as session 1.
  HANDLE session = init(0);
  ASSERT_NE(session, nullptr);
  char buffer[VTQ_ID_BUFFER_BYTES] = {};
  ASSERT_TRUE(clientId(session, buffer));
  EXPECT_STREQ(buffer, "WDL01");
  ASSERT_TRUE(jobId(session, buffer));
  EXPECT_STREQ(buffer, "J0001");
  // The destination follows the job header inside one record, and dwFirstDestination gives its
  // offset from the start of the job.
  VTQJOBRECORD record{};
  record.job.cbSize = sizeof record.job;
  record.job.cDestinations = 1;
  record.job.dwFirstDestination = sizeof record.job;
  std::strcpy(record.destination.szDocName, "doc");
  ASSERT_TRUE(setData(session, &record.job));
  record.job.dwFirstDestination = 4;  // not where the entry is: refused
  EXPECT_FALSE(setData(session, &record.job));
  setenv("PXL_DOCMON_FAIL", "exec", 1);
  EXPECT_FALSE(exec(session));
  EXPECT_TRUE(uninit(session));
  FreeLibrary(lib);

  std::vector<Call> calls = Log();
  EXPECT_THAT(Names(calls), ElementsAre("VtqInitializeWendle", "VtqCreateClientId", "VtqCreateJobId",
                                        "VtqSetVtqDataEx", "VtqSetVtqDataEx", "VtqExecWendle",
                                        "VtqUnInitializeWendle"));
  // The first VtqSetVtqDataEx entry logs 1412 bytes, and only the first 596 must match the record
  // as it was passed.
  ASSERT_EQ(calls[3].bytes.size(), 600u + 812u);
  EXPECT_EQ(std::memcmp(calls[3].bytes.data(), &record, 596), 0);
  EXPECT_EQ(calls[3].result, "1");
  EXPECT_EQ(calls[4].result, "0");
  EXPECT_EQ(calls[5].result, "0");
  EXPECT_EQ(calls[6].fields.at("session"), "1");
}

// An id longer than the part of the buffer a caller reads still ends
// inside the buffer the interface promises.
TEST_F(DocmonSession, AnOverlongIdStaysInsideTheIdBuffer) {
  std::string longId(400, 'x');
  // The id is set before loading and is far longer than the test expects to read back.
  setenv("PXL_DOCMON_CLIENT_ID", longId.c_str(), 1);
  HMODULE lib = Load(kWhole);
  ASSERT_NE(lib, nullptr);
  HANDLE session = Bind<PFN_VtqInitializeWendle>(lib, "VtqInitializeWendle")(0);
  std::vector<char> buffer(VTQ_ID_BUFFER_BYTES, '\0');
  ASSERT_TRUE(Bind<PFN_VtqCreateClientId>(lib, "VtqCreateClientId")(session, buffer.data()));
  // The id must fill the buffer with the terminator in the last byte.
  EXPECT_EQ(std::strlen(buffer.data()), VTQ_ID_BUFFER_BYTES - 1);
  Bind<PFN_VtqUnInitializeWendle>(lib, "VtqUnInitializeWendle")(session);
  FreeLibrary(lib);
}

}  // namespace
