#include "client_entry_handler.h"

#include <algorithm>
#include <new>

#include "client_index.h"
#include "filters.h"
#include "trap_oid_handler.h"
#include "write_locked.h"

using NVrcResult::ECode;

namespace {

// How often one renewal starts over when the printer drops the client row
// under it; a printer that keeps doing so fails the renewal (logged), and
// the next one tries again.
constexpr int kRenewalAttempts = 3;

}  // namespace

void CVrtClientEntryHandler::release() {
  // The keep-alive renews under this handler's read lock, so it is ended
  // before anything here takes the write side (and before the row goes).
  stop_keep_alive();
  delete this;
}

void CVrtClientEntryHandler::stop_keep_alive() {
  if (kicker_ != nullptr) {
    kicker_->stop();
    kicker_ = nullptr;
  }
}

ECode CVrtClientEntryHandler::add(CVrtTrapEntry* entry) {
  CVrtWriteLocked locked(lock_);
  if (entry == nullptr) return NVrcResult::eBadArgument;
  int type = entry->target != nullptr ? entry->target->get_client_type() : 2;
  if (type != client_type_) return NVrcResult::eClientTypeMismatch;
  if (IVrtTrapHandler* child = find_child(entry)) {
    CVrtWriteLocked tree(*tree_lock_);
    return child->add(entry);
  }
  return add_new_prefix(entry);
}

ECode CVrtClientEntryHandler::add_new_prefix(CVrtTrapEntry* entry) {
  ECode rc = NVrcResult::eOk;
  {
    CVrtWriteLocked tree(*tree_lock_);
    rc = reserve_child();
  }
  if (rc != NVrcResult::eOk) return rc;
  auto* child = static_cast<CVrtTrapOidHandler*>(create_child(entry, &rc));
  if (child == nullptr) return rc;
  // The new prefix is subscribed before it joins the tree: by a renewal of
  // every row when the keep-alive runs, by the keep-alive's first renewal
  // when it is new.
  if (kicker_ != nullptr) {
    rc = register_entries(child);
  } else if ((kicker_ = new (std::nothrow) CVrtClientEntryKicker(this)) == nullptr) {
    rc = NVrcResult::eOutOfMemory;
  } else if ((rc = kicker_->start(child)) != NVrcResult::eOk) {
    // No thread was made, so stopping it waits for nothing.
    stop_keep_alive();
  }
  if (rc != NVrcResult::eOk) {
    forget_prefix(child, entry);
    return rc;
  }
  CVrtWriteLocked tree(*tree_lock_);
  children().push_back(child);  // room was reserved above
  return NVrcResult::eOk;
}

// A prefix handler made for an entry whose registration failed: the entry
// goes back to the caller, the handler is released.
void CVrtClientEntryHandler::forget_prefix(CVrtTrapOidHandler* child, const CVrtTrapEntry* entry) {
  child->take_back(entry);
  child->release();
}

bool CVrtClientEntryHandler::holds(const IVrtTrapClient* client) const {
  if (!has_children()) return false;
  return std::any_of(children().begin(), children().end(), [client](const IVrtTrapHandler* child) {
    return static_cast<const CVrtTrapOidHandler*>(child)->holds(client);
  });
}

bool CVrtClientEntryHandler::prefix_shared(const CVrtTrapOidHandler& child) const {
  for (const IVrtTrapHandler* sibling : children()) {
    if (static_cast<const CVrtTrapOidHandler*>(sibling)->same_subscription(child)) return true;
  }
  return false;
}

ECode CVrtClientEntryHandler::remove(const IVrtTrapClient* client) {
  // Another printer's client is not looked for under this handler's lock,
  // which a renewal may hold while this printer is slow to answer.
  if (!holds(client)) return NVrcResult::eNotRegistered;
  CVrtTrapOidHandler* emptied = nullptr;
  {
    CVrtWriteLocked locked(lock_);
    {
      CVrtWriteLocked tree(*tree_lock_);
      size_t at = remove_from_children(client);
      if (at >= child_count()) return NVrcResult::eNotRegistered;
      if (children()[at]->child_count() > 0) return NVrcResult::eOk;
      emptied = static_cast<CVrtTrapOidHandler*>(take_child(at));
    }
    // With the last prefix gone the whole client row goes (the receiver
    // releases this handler); otherwise only this prefix's subscription,
    // unless a sibling registered for the same prefix still needs that row.
    if (!children().empty() && !prefix_shared(*emptied)) {
      long client_id = 0;
      if (mib() != nullptr && mib()->register_entry(*this, &client_id) == NVrcResult::eOk) {
        emptied->unsubscribe(printer_, static_cast<int>(client_id));
      }
    }
  }
  emptied->release();
  // Nothing is left to renew.
  if (children().empty()) stop_keep_alive();
  return NVrcResult::eOk;
}

CVrtClientEntryHandler::~CVrtClientEntryHandler() {
  if (kicker_ != nullptr) kicker_->stop();
  if (registered_) mib()->unregister_entry(*this);
  if (printer_ != nullptr) printer_->release();
}

IVrtTrapHandler* CVrtClientEntryHandler::create_child(CVrtTrapEntry* entry, ECode* err) {
  return vrt_make_node<CVrtTrapOidHandler>(entry, err, [entry](CVrtTrapOidHandler* child) { return child->add(entry); });
}

ECode CVrtClientEntryHandler::create_filter(CVrtTrapEntry* entry) {
  auto* filter = new (std::nothrow) CVrtClientTypeFilter();
  if (filter == nullptr) return NVrcResult::eOutOfMemory;
  ECode rc = filter->init_from(entry);
  IVraAgent* printer = nullptr;
  if (rc == NVrcResult::eOk) rc = entry->target->get_printer()->clone(&printer);
  if (rc != NVrcResult::eOk) {
    filter->release();
    return rc;
  }
  client_type_ = filter->client_type();
  set_filter(filter);
  if (printer_ != nullptr) printer_->release();
  printer_ = printer;
  return NVrcResult::eOk;
}

ECode CVrtClientEntryHandler::set_row_index(const IVrcAddress* local) {
  std::string index;
  ECode rc = vrt_make_client_index(local, &index);
  if (rc != NVrcResult::eOk) return rc;
  row_index_.swap(index);
  has_row_index_ = true;
  return NVrcResult::eOk;
}

ECode CVrtClientEntryHandler::register_entries(CVrtTrapOidHandler* joining) {
  if (printer_ == nullptr || mib() == nullptr || !has_children() || (children().empty() && joining == nullptr)) {
    return NVrcResult::eHandlerNotSet;
  }
  long client_id = 0;
  ECode rc = mib()->register_entry(*this, &client_id);
  for (int attempt = 1; rc == NVrcResult::eOk; ++attempt) {
    registered_ = true;
    rc = subscribe_all(client_id, joining);
    // A printer that does not answer is not asked once more, nor is the
    // row read again when the printer stops answering after the writes.
    if (rc == NVrcResult::eTimeout) return rc;
    // The subscriptions hold only while the row they name is still the
    // client's: a row the printer dropped meanwhile (a restart) took its
    // client id along, and what was just made under that id is nobody's.
    long now = 0;
    ECode read = mib()->read_client_id(*this, &now);
    if ((read == NVrcResult::eOk && now == client_id) || read == NVrcResult::eTimeout) return rc;
    drop_made_rows(client_id, joining);
    if (attempt == kRenewalAttempts) return read != NVrcResult::eOk ? read : NVrcResult::eMibSetFailed;
    if (read == NVrcResult::eOk) {
      client_id = now;
    } else {
      rc = mib()->register_entry(*this, &client_id);
    }
  }
  return rc;
}

ECode CVrtClientEntryHandler::subscribe_all(long client_id, CVrtTrapOidHandler* joining) {
  for (IVrtTrapHandler* child : children()) static_cast<CVrtTrapOidHandler*>(child)->forget_made_row();
  if (joining != nullptr) joining->forget_made_row();
  ECode rc = NVrcResult::eOk;
  for (size_t i = 0; rc == NVrcResult::eOk && i < children().size(); ++i) {
    rc = children()[i]->subscribe(printer_, static_cast<int>(client_id));
  }
  if (rc == NVrcResult::eOk && joining != nullptr) rc = joining->subscribe(printer_, static_cast<int>(client_id));
  return rc;
}

void CVrtClientEntryHandler::drop_made_rows(long client_id, CVrtTrapOidHandler* joining) {
  auto drop = [&](IVrtTrapHandler* child) {
    auto* prefix = static_cast<CVrtTrapOidHandler*>(child);
    // Best effort: a row that cannot be removed now is no worse than before.
    if (prefix->made_row()) prefix->unsubscribe(printer_, static_cast<int>(client_id));
  };
  for (IVrtTrapHandler* child : children()) drop(child);
  if (joining != nullptr) drop(joining);
}
