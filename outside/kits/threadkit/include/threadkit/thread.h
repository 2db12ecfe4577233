// Thread objects. A thread runs its runnable, or its own run operation when
// it was given none. Destroy type 1: the object deletes itself when its run
// ends (after a stop or of its own accord), so the creator must not touch it
// once it may have ended. Destroy type 0: the owner releases it; releasing
// waits for the run to end.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "basekit/result.h"

class IVrcRunnable {
 public:
  virtual void run() = 0;

 protected:
  ~IVrcRunnable() = default;
};

class IVrcThread {
 public:
  enum Type : int32_t { eDestroyByOwner = 0, eDestroySelf = 1 };

  virtual void release() = 0;
  virtual void run() = 0;
  virtual NVrcResult::ECode start() = 0;
  virtual NVrcResult::ECode suspend() = 0;
  virtual NVrcResult::ECode resume() = 0;
  virtual NVrcResult::ECode stop() = 0;
  // 0 when the thread is not running, 1 while it runs.
  virtual int get_status() const = 0;
  virtual IVrcRunnable* get_runnable() const = 0;
  virtual Type get_destroy_type() const = 0;

 protected:
  ~IVrcThread() = default;
};

class CVrcThread : public virtual IVrcThread {
 public:
  // Runnable NULL: the thread runs this object's run. -7 when called twice.
  NVrcResult::ECode _initialize(IVrcRunnable* runnable, Type type);

  void release() override;
  void run() override;
  // -1 before _initialize, -7 when already started, -3 when no thread can be made.
  NVrcResult::ECode start() override;
  // No portable equivalent: -5.
  NVrcResult::ECode suspend() override;
  NVrcResult::ECode resume() override;
  // Asks the running thread to end; it sees is_cancelation() become true.
  NVrcResult::ECode stop() override;
  int get_status() const override;
  IVrcRunnable* get_runnable() const override;
  Type get_destroy_type() const override;
  virtual ~CVrcThread();

  CVrcThread(const CVrcThread&) = delete;
  CVrcThread& operator=(const CVrcThread&) = delete;

 protected:
  CVrcThread() = default;
  bool is_cancelation() const { return cancel_.load(std::memory_order_acquire); }

 private:
  void body();

  IVrcRunnable* runnable_ = nullptr;
  Type type_ = eDestroyByOwner;
  bool initialized_ = false;
  bool started_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<int> running_{0};
  std::thread thread_;
};
