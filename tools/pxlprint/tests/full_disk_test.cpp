// A job on a disk that is full: the state folder (the spooler's database,
// the temp spool files) and the job's output on a small file system of
// their own, filled so that the job runs out of room at its start, among
// its pages and at its end; and an output that takes no byte (/dev/full).
// Each ends in an error that says the disk is full, with nothing left that
// a later job trips over: once there is room, the next job prints as one
// printed alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host_run.h"
#include "printed_job.h"
#include "small_disk.h"
#include "testing/state_dir.h"

namespace pxlprint {
namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The names in a folder but its own two, `.` and `..`.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

TEST(FullDisk, AJobOnAFullDiskSaysSoAndLeavesNothingTheNextJobTripsOver) {
  pxltest::ScopedStateDir state;
  const std::string mount = state.path() + "/disk";
  ASSERT_EQ(::mkdir(mount.c_str(), 0700), 0);
  SmallDisk disk(mount, 16 << 20);
  ASSERT_TRUE(disk.mounted()) << "unshare could not mount a small disk";
  const std::string document = state.path() + "/busy.doc", onDisk = disk.path() + "/busy.pxl";
  WriteBusyDocument(document);
  // The host runs beside the disk, with its state folder on it.
  auto print = [&](const std::string& output) {
    HostRun run;
    run.status = disk.Run("PXL_STATE_DIR=" + disk.path() + " " + PXLPRINT_PATH + " --document " + document +
                          " --output " + output + " >" + state.path() + "/run.txt 2>&1");
    run.out = ReadFile(state.path() + "/run.txt");
    return run;
  };
  const HostRun alone = print(onDisk);
  ASSERT_EQ(alone.status, 0) << alone.out;
  const std::string job = ReadFile(disk.Outside("busy.pxl"));
  const std::vector<std::string> expected = PrintedJob(job);

  struct Case {
    const char* what;
    bool fill;
    size_t left;  // bytes left free on the disk
    std::string output;
    std::string says;  // how the host's error begins (its last line: the
                       // driver's questions come before it)
  };
  const Case cases[] = {
      {"no room to start the job", true, 0, onDisk, "pxlprint: cannot start the document"},
      // The pages go through a temp spool file on their way to the output.
      {"room for the job's start, not for its pictures", true, job.size() / 2, onDisk, "pxlprint: line "},
      {"room for its pages, not for its output", true, job.size() * 3 / 2, onDisk, "pxlprint: the job failed"},
      {"an output that takes no byte", false, 0, "/dev/full", "pxlprint: page "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(disk.Outside("busy.pxl").c_str());
    if (c.fill) {
      ASSERT_TRUE(disk.FillLeaving(c.left));
    } else {
      disk.Empty();
    }
    const HostRun failed = print(c.output);
    EXPECT_EQ(failed.status, 1) << failed.out;
    const std::string error = failed.out.substr(failed.out.rfind('\n', failed.out.size() - 2) + 1);
    EXPECT_THAT(error, StartsWith(c.says)) << failed.out;
    EXPECT_THAT(error, EndsWith(": the disk is full\n")) << failed.out;
    // Nothing of it is left: no output, no working file, no temp spool file.
    std::vector<std::string> left = Names(disk.Outside(""));
    std::erase_if(left, [](const std::string& name) {
      return name == ".filler" || name == "system.db" || name == "system.db-wal" || name == "system.db-shm" ||
             name == "Qzzrtfnt.tmp" || name == "mutex" || name == "temp";
    });
    EXPECT_THAT(left, IsEmpty());
    EXPECT_THAT(Names(disk.Outside("temp")), IsEmpty());
    struct stat device {};
    EXPECT_TRUE(::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode)) << "/dev/full is still the device";
    // With room again, the next job prints whole.
    disk.Empty();
    const HostRun next = print(onDisk);
    ASSERT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(PrintedJob(ReadFile(disk.Outside("busy.pxl"))), expected);
  }
}

}  // namespace
}  // namespace pxlprint
