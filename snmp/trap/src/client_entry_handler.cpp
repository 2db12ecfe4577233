#include "client_entry_handler.h"

#include <new>

#include "client_index.h"
#include "filters.h"
#include "trap_oid_handler.h"
#include "write_locked.h"

using NVrcResult::ECode;

void CVrtClientEntryHandler::release() {
  // The keep-alive renews under this handler's read lock, so it is ended
  // before anything here takes the write side (and before the row goes).
  if (kicker_ != nullptr) {
    kicker_->stop();
    kicker_ = nullptr;
  }
  delete this;
}

ECode CVrtClientEntryHandler::add(CVrtTrapEntry* entry) {
  CVrtWriteLocked locked(lock_);
  return add_locked(entry);
}

ECode CVrtClientEntryHandler::add_locked(CVrtTrapEntry* entry) {
  if (entry == nullptr) return NVrcResult::eBadArgument;
  int type = entry->target != nullptr ? entry->target->get_client_type() : 2;
  if (type != client_type_) return NVrcResult::eClientTypeMismatch;
  if (IVrtTrapHandler* child = find_child(entry)) return child->add(entry);
  return add_new_prefix(entry);
}

ECode CVrtClientEntryHandler::add_new_prefix(CVrtTrapEntry* entry) {
  ECode rc = NVrcResult::eOk;
  auto* child = static_cast<CVrtTrapOidHandler*>(create_child(entry, &rc));
  if (child == nullptr) return rc;
  if ((rc = append_child(child)) != NVrcResult::eOk) {
    forget_prefix(child, entry);
    return rc;
  }
  // The new prefix is subscribed now: by a renewal of every row when the
  // keep-alive runs, by the keep-alive's first renewal when it is new.
  if (kicker_ != nullptr) {
    rc = register_entries();
  } else if ((kicker_ = new (std::nothrow) CVrtClientEntryKicker(this)) == nullptr) {
    rc = NVrcResult::eOutOfMemory;
  } else if ((rc = kicker_->start()) != NVrcResult::eOk) {
    // No thread was made, so stopping it waits for nothing.
    kicker_->stop();
    kicker_ = nullptr;
  }
  if (rc != NVrcResult::eOk) {
    children().pop_back();
    forget_prefix(child, entry);
  }
  return rc;
}

// A prefix handler made for an entry whose registration failed: the entry
// goes back to the caller, the handler is released.
void CVrtClientEntryHandler::forget_prefix(CVrtTrapOidHandler* child, const CVrtTrapEntry* entry) {
  child->take_back(entry);
  child->release();
}

bool CVrtClientEntryHandler::prefix_shared(const CVrtTrapOidHandler& child) const {
  for (const IVrtTrapHandler* sibling : children()) {
    if (static_cast<const CVrtTrapOidHandler*>(sibling)->same_subscription(child)) return true;
  }
  return false;
}

ECode CVrtClientEntryHandler::remove(const IVrtTrapClient* client) {
  CVrtWriteLocked locked(lock_);
  size_t at = remove_from_children(client);
  if (at >= child_count()) return NVrcResult::eNotRegistered;
  auto* child = static_cast<CVrtTrapOidHandler*>(children()[at]);
  if (child->child_count() > 0) return NVrcResult::eOk;
  children().erase(children().begin() + static_cast<std::ptrdiff_t>(at));
  // With the last prefix gone the whole client row goes (the receiver
  // releases this handler); otherwise only this prefix's subscription,
  // unless a sibling registered for the same prefix still needs that row.
  if (!children().empty() && !prefix_shared(*child)) {
    long client_id = 0;
    if (mib() != nullptr && mib()->register_entry(*this, &client_id) == NVrcResult::eOk) {
      child->unsubscribe(printer_, static_cast<int>(client_id));
    }
  }
  child->release();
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

ECode CVrtClientEntryHandler::register_entries() {
  if (printer_ == nullptr || mib() == nullptr || !has_children() || children().empty()) {
    return NVrcResult::eHandlerNotSet;
  }
  long client_id = 0;
  ECode rc = mib()->register_entry(*this, &client_id);
  if (rc == NVrcResult::eOk) registered_ = true;
  for (size_t i = 0; rc == NVrcResult::eOk && i < children().size(); ++i) {
    rc = children()[i]->subscribe(printer_, static_cast<int>(client_id));
  }
  return rc;
}
