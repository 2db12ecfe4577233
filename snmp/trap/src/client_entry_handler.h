// A client-entry handler: one printer under a receiver. It keeps the
// listener's row in the printer's client table (renewed by its keep-alive)
// and holds a trap-identifier handler per wanted prefix.
#pragma once

#include <string>

#include "basekit/locks.h"
#include "kicker.h"
#include "trap_handler.h"

class CVrtTrapOidHandler;

class CVrtClientEntryHandler final : public CVrtTrapHandler {
 public:
  CVrtClientEntryHandler() = default;

  // Ends the keep-alive first, then destroys the handler.
  void release() override;
  // Under the handler's write lock: files the entry under the handler for
  // its prefix, making one (and subscribing it) when needed. -304 when the
  // entry's client type differs from the handler's.
  NVrcResult::ECode add(CVrtTrapEntry* entry) override;
  // Under the handler's write lock: removes one entry of the client; a
  // prefix handler left empty goes, with its subscription row unless a
  // sibling still subscribes the same prefix. -302 when none had it.
  NVrcResult::ECode remove(const IVrtTrapClient* client) override;
  // Destroys the client row at the printer.
  ~CVrtClientEntryHandler() override;
  IVrtTrapHandler* create_child(CVrtTrapEntry* entry, NVrcResult::ECode* err) override;
  NVrcResult::ECode create_filter(CVrtTrapEntry* entry) override;

  // The client row's index, from the listener's address as the printer
  // sees it (-300 without one).
  NVrcResult::ECode set_row_index(const IVrcAddress* local);
  // The client row (created when missing), then every prefix's
  // subscription; the first error ends the renewal. -300 without a
  // printer, MIB access or prefix handlers.
  NVrcResult::ECode register_entries();

  const IVraAgent* printer() const { return printer_; }
  const char* row_index() const { return has_row_index_ ? row_index_.c_str() : nullptr; }
  int client_type() const { return client_type_; }
  CVrcReadWriteLock& lock() { return lock_; }

 private:
  NVrcResult::ECode add_locked(CVrtTrapEntry* entry);
  NVrcResult::ECode add_new_prefix(CVrtTrapEntry* entry);
  void forget_prefix(CVrtTrapOidHandler* child, const CVrtTrapEntry* entry);
  bool prefix_shared(const CVrtTrapOidHandler& child) const;

  IVraAgent* printer_ = nullptr;
  bool has_row_index_ = false;
  bool registered_ = false;  // the client row was read or made at least once
  std::string row_index_;
  CVrtClientEntryKicker* kicker_ = nullptr;
  CVrcReadWriteLock lock_;
  int client_type_ = 2;
};
