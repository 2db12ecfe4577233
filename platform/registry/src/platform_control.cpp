/*
 * Holds process-wide switches that tests use to steer the platform calls, all behind one mutex in
 * a lazily built Control. An administrator override replaces the environment answer until it is
 * reset. FailCall arms a failure for one call kind, and TakeFailure consumes it on each such call.
 * FailNthWrite starts a write counter that TakeWriteFailure advances and that refuses only the nth
 * write; ClearFailures disarms both but keeps the administrator override.
 */
#include "registry/platform_control.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace pxl {
namespace {

struct Failure {
  bool armed = false;
  DWORD error = 0;
  // skip counts the calls let through before failing starts; times counts the failures before the
  // entry disarms itself.
  unsigned skip = 0;
  unsigned times = 0;  // 0: unlimited
};

struct WriteFailure {
  bool counting = false;
  unsigned nth = 0;  // 0: none refused
  unsigned counted = 0;
  DWORD error = 0;
};

struct Control {
  std::mutex lock;
  std::optional<bool> administrator;
  std::array<Failure, static_cast<std::size_t>(PlatformCall::kCount)> failures{};
  WriteFailure writes;
};

Control& TheControl() {
  static Control control;
  return control;
}

}  // namespace

bool UserIsAdministrator() {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.administrator) return *c.administrator;
  // Without an override the user counts as administrator unless the variable is exactly "0"; unset
  // or any other text means yes.
  const char* env = std::getenv("PXL_USER_IS_ADMIN");
  return !(env && std::strcmp(env, "0") == 0);
}

void SetUserIsAdministrator(bool administrator) {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  c.administrator = administrator;
}

void ResetUserIsAdministrator() {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  c.administrator.reset();
}

void FailCall(PlatformCall call, DWORD error, unsigned skip, unsigned times) {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  c.failures[static_cast<std::size_t>(call)] = Failure{true, error, skip, times};
}

void ClearFailures() {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  c.failures.fill(Failure{});
  c.writes = WriteFailure{};
}

// Trace with skip 2 and times 1: the first two calls pass, the third gets the error and disarms
// the entry; with times 0 it never disarms.
bool TakeFailure(PlatformCall call, DWORD* error) {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  Failure& f = c.failures[static_cast<std::size_t>(call)];
  if (!f.armed) return false;
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  *error = f.error;
  if (f.times > 0 && --f.times == 0) f.armed = false;
  return true;
}

void FailNthWrite(unsigned nth, DWORD error) {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  c.writes = WriteFailure{true, nth, 0, error};
}

unsigned CountedWrites() {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.writes.counted;
}

bool TakeWriteFailure(DWORD* error) {
  Control& c = TheControl();
  std::lock_guard<std::mutex> guard(c.lock);
  WriteFailure& w = c.writes;
  if (!w.counting) return false;
  // The count starts at 1, so nth 0 never matches; after the nth call the count keeps rising and
  // no later write fails.
  if (++w.counted != w.nth) return false;
  *error = w.error;
  return true;
}

}  // namespace pxl
