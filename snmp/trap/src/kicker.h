// The keep-alive of a client-entry handler: a thread that renews the
// handler's client row and subscription rows at the printer once per
// renewal period, so rows lost at the printer (a restart) come back. The
// period is measured on the tick count, which a test can hold and move.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "basekit/result.h"

class CVrtClientEntryHandler;
class CVrtTrapOidHandler;

class CVrtClientEntryKicker {
 public:
  explicit CVrtClientEntryKicker(CVrtClientEntryHandler* handler) : handler_(handler) {}
  CVrtClientEntryKicker(const CVrtClientEntryKicker&) = delete;
  CVrtClientEntryKicker& operator=(const CVrtClientEntryKicker&) = delete;

  // Ends the thread (waiting for a renewal in progress) and the object.
  // Must not be called with the handler's lock held: the renewal takes it.
  virtual void stop();
  virtual ~CVrtClientEntryKicker();

  // Renews once on the caller's thread, with the joining prefix handler
  // (its error is returned), then starts the thread; -7 when already
  // started or without a handler, -3 when no thread can be made.
  NVrcResult::ECode start(CVrtTrapOidHandler* joining = nullptr);

 private:
  void run();

  CVrtClientEntryHandler* handler_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // under mutex_
  uint32_t thread_id_ = 0;
};
