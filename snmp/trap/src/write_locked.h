// The write side of a read/write lock, held for a scope.
#pragma once

#include "basekit/locks.h"

class CVrtWriteLocked {
 public:
  explicit CVrtWriteLocked(CVrcReadWriteLock& lock) : lock_(lock) { lock_.write_lock(); }
  ~CVrtWriteLocked() { lock_.write_unlock(); }
  CVrtWriteLocked(const CVrtWriteLocked&) = delete;
  CVrtWriteLocked& operator=(const CVrtWriteLocked&) = delete;

 private:
  CVrcReadWriteLock& lock_;
};
