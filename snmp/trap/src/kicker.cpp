#include "kicker.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "client_entry_handler.h"
#include "kernel/clock.h"
#include "log.h"
#include "trapwatch/tuning.h"

using NVrcResult::ECode;

namespace {

constexpr std::chrono::milliseconds kDefaultRenewalPeriod{30000};
std::atomic<std::chrono::milliseconds::rep> g_renewal_period_ms{kDefaultRenewalPeriod.count()};
// The wait between renewals is made of slices this long, after each of
// which the tick count is read again (and a stop is seen at once).
constexpr ULONGLONG kSliceMs = 500;
std::atomic<uint64_t> g_renewals{0};

constexpr const char kStartActivity[] = "Start ClientEntry Kicker";
constexpr const char kKickActivity[] = "Kick ClientEntry Register";
constexpr const char kRenewalFailedActivity[] = "Regist Client Entry";
constexpr const char kStopActivity[] = "Stop ClientEntry Kicker";

}  // namespace

std::chrono::milliseconds vrt_set_renewal_period(std::chrono::milliseconds period) {
  return std::chrono::milliseconds(g_renewal_period_ms.exchange(period.count()));
}

uint64_t vrt_renewals_finished() { return g_renewals.load(); }

ECode CVrtClientEntryKicker::start(CVrtTrapOidHandler* joining) {
  if (handler_ == nullptr || thread_.joinable()) return NVrcResult::eAlreadySet;
  ECode rc = handler_->register_entries(joining);
  if (rc != NVrcResult::eOk) return rc;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    vrt_log_info(kStartActivity, 0);
    return NVrcResult::eOutOfMemory;
  }
  uint32_t id = 0;
  {
    // The thread names itself first thing; the start line carries its id.
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return thread_id_ != 0; });
    id = thread_id_;
  }
  vrt_log_info(kStartActivity, id);
  return NVrcResult::eOk;
}

void CVrtClientEntryKicker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  thread_id_ = vrt_thread_id();
  wake_.notify_all();
  for (;;) {
    // The next renewal comes one period after the previous one ended; a
    // stop ends the wait at once.
    const ULONGLONG due = GetTickCount64() + static_cast<ULONGLONG>(g_renewal_period_ms.load());
    for (ULONGLONG now = GetTickCount64(); now < due; now = GetTickCount64()) {
      const auto slice = std::chrono::milliseconds(std::min(kSliceMs, due - now));
      if (wake_.wait_for(lock, slice, [this] { return stop_; })) return;
    }
    if (stop_) return;
    uint32_t id = thread_id_;
    lock.unlock();
    vrt_log_info(kKickActivity, id);
    handler_->lock().read_lock();
    ECode rc = handler_->register_entries();
    handler_->lock().read_unlock();
    if (rc != NVrcResult::eOk) vrt_log_error(kRenewalFailedActivity, rc, id);
    g_renewals.fetch_add(1);
    lock.lock();
  }
}

void CVrtClientEntryKicker::stop() { delete this; }

CVrtClientEntryKicker::~CVrtClientEntryKicker() {
  if (!thread_.joinable()) return;
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    id = thread_id_;
  }
  wake_.notify_all();
  thread_.join();
  vrt_log_info(kStopActivity, id);
}
