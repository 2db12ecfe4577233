// A client-entry handler: one printer under a receiver. It keeps the
// listener's row in the printer's client table (renewed by its keep-alive)
// and holds a trap-identifier handler per wanted prefix.
//
// Two locks guard it. Its own keeps its keep-alive out while its rows and
// prefixes change; the tree's lock (its receiver's) is what deliveries
// hold, and it is taken only for the moment the handler changes what they
// walk, never while the printer is asked anything: a printer that does not
// answer holds up no delivery. The own lock is always taken first.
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
  // Files the entry under the handler for its prefix, making one (and
  // subscribing it at the printer before it joins the tree) when needed.
  // -304 when the entry's client type differs from the handler's.
  NVrcResult::ECode add(CVrtTrapEntry* entry) override;
  // Removes one entry of the client; a prefix handler left empty leaves the
  // tree first, then its subscription row goes unless a sibling still
  // subscribes the same prefix. The keep-alive ends with the last prefix.
  // -302 when none had it.
  NVrcResult::ECode remove(const IVrtTrapClient* client) override;
  // Destroys the client row at the printer.
  ~CVrtClientEntryHandler() override;
  IVrtTrapHandler* create_child(CVrtTrapEntry* entry, NVrcResult::ECode* err) override;
  NVrcResult::ECode create_filter(CVrtTrapEntry* entry) override;

  // The client row's index, from the listener's address as the printer
  // sees it (-300 without one).
  NVrcResult::ECode set_row_index(const IVrcAddress* local);
  // The lock that deliveries through this handler hold (its receiver's).
  void set_tree_lock(CVrcReadWriteLock* lock) { tree_lock_ = lock; }
  // The client row (created when missing), then every prefix's
  // subscription, and the joining prefix's (one not in the tree yet) when
  // given; the first error ends the renewal. The row is read again after
  // the subscriptions: when it went meanwhile (or has another client id),
  // the rows just made under the old id are removed and the renewal starts
  // over. -300 without a printer, MIB access or prefix handlers.
  NVrcResult::ECode register_entries(CVrtTrapOidHandler* joining = nullptr);

  const IVraAgent* printer() const { return printer_; }
  const char* row_index() const { return has_row_index_ ? row_index_.c_str() : nullptr; }
  int client_type() const { return client_type_; }
  CVrcReadWriteLock& lock() { return lock_; }

 private:
  NVrcResult::ECode add_new_prefix(CVrtTrapEntry* entry);
  void forget_prefix(CVrtTrapOidHandler* child, const CVrtTrapEntry* entry);
  bool prefix_shared(const CVrtTrapOidHandler& child) const;
  // Whether one of the prefix handlers holds an entry of the client (read
  // without a lock: only the registering thread changes the entries).
  bool holds(const IVrtTrapClient* client) const;
  // Each prefix's subscription (the joining one last) under the client id.
  NVrcResult::ECode subscribe_all(long client_id, CVrtTrapOidHandler* joining);
  // Removes the subscription rows this renewal made under the client id.
  void drop_made_rows(long client_id, CVrtTrapOidHandler* joining);
  void stop_keep_alive();

  IVraAgent* printer_ = nullptr;
  bool has_row_index_ = false;
  bool registered_ = false;  // the client row was read or made at least once
  std::string row_index_;
  CVrtClientEntryKicker* kicker_ = nullptr;
  CVrcReadWriteLock lock_;
  CVrcReadWriteLock detached_;  // the tree's lock until a receiver gives its own
  CVrcReadWriteLock* tree_lock_ = &detached_;
  int client_type_ = 2;
};
