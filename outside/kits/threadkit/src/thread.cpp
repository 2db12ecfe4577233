#include "threadkit/thread.h"

#include <system_error>

using NVrcResult::ECode;

NVrcResult::ECode CVrcThread::_initialize(IVrcRunnable* runnable, Type type) {
  if (initialized_) return NVrcResult::eAlreadySet;
  runnable_ = runnable;
  type_ = type;
  initialized_ = true;
  return NVrcResult::eOk;
}

void CVrcThread::release() { delete this; }

void CVrcThread::run() {
  if (runnable_ != nullptr) runnable_->run();
}

void CVrcThread::body() {
  if (runnable_ != nullptr) {
    runnable_->run();
  } else {
    run();
  }
  running_.store(0, std::memory_order_release);
  if (type_ == eDestroySelf) delete this;
}

ECode CVrcThread::start() {
  if (!initialized_) return NVrcResult::eThreadNotInitialized;
  if (started_) return NVrcResult::eAlreadySet;
  started_ = true;
  running_.store(1, std::memory_order_release);
  // A self-destroying thread may end and delete this object before the
  // constructor of its std::thread has returned here (a stop that came
  // before the start ends it at once): decide everything first and touch no
  // member once it runs.
  const bool self_destroying = type_ == eDestroySelf;
  try {
    std::thread t([this] { body(); });
    if (self_destroying) {
      t.detach();
    } else {
      thread_ = std::move(t);
    }
  } catch (const std::system_error&) {
    running_.store(0);
    started_ = false;
    return NVrcResult::eOutOfMemory;
  }
  return NVrcResult::eOk;
}

ECode CVrcThread::suspend() { return NVrcResult::eNotSupported; }
ECode CVrcThread::resume() { return NVrcResult::eNotSupported; }

ECode CVrcThread::stop() {
  cancel_.store(true, std::memory_order_release);
  return NVrcResult::eOk;
}

int CVrcThread::get_status() const { return running_.load(std::memory_order_acquire); }
IVrcRunnable* CVrcThread::get_runnable() const { return runnable_; }
IVrcThread::Type CVrcThread::get_destroy_type() const { return type_; }

CVrcThread::~CVrcThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      cancel_.store(true, std::memory_order_release);
      thread_.join();
    }
  }
}
