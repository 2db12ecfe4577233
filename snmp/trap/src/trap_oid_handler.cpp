/*
 * Leaf of the trap tree: it keeps the registration entries for one identifier prefix and owns each
 * until it is removed or taken back. Delivery asks the trap name for a fresh notification per
 * entry and hands it to that entry's client. The prefix is copied from the prefix filter built in
 * create_filter; combined with a client id it gives a cached subscription index, used to create or
 * destroy the row at a printer through the shared MIB access. A leaf has no children, so
 * create_child always refuses.
 */
#include "trap_oid_handler.h"

#include <algorithm>
#include <new>

#include "client_index.h"
#include "filters.h"

using NVrcResult::ECode;

// No check for an entry of the same client already held; on success the handler owns the entry.
ECode CVrtTrapOidHandler::add(CVrtTrapEntry* entry) {
  if (entry == nullptr) return NVrcResult::eBadArgument;
  if (entries_ == nullptr) return NVrcResult::eAlreadySet;
  try {
    entries_->push_back(entry);
  } catch (const std::bad_alloc&) {
    return NVrcResult::eOutOfMemory;
  }
  return NVrcResult::eOk;
}

// Only the first entry of the client goes and it is deleted; a client holding two entries needs
// two calls.
ECode CVrtTrapOidHandler::remove(const IVrtTrapClient* client) {
  if (entries_ == nullptr) return NVrcResult::eNotRegistered;
  for (auto at = entries_->begin(); at != entries_->end(); ++at) {
    if ((*at)->client != client) continue;
    delete *at;
    entries_->erase(at);
    return NVrcResult::eOk;
  }
  return NVrcResult::eNotRegistered;
}

bool CVrtTrapOidHandler::holds(const IVrtTrapClient* client) const {
  return entries_ != nullptr && std::any_of(entries_->begin(), entries_->end(),
                                            [client](const CVrtTrapEntry* entry) { return entry->client == client; });
}

// Matches by pointer and erases every occurrence without deleting, so ownership goes back to the
// caller.
void CVrtTrapOidHandler::take_back(const CVrtTrapEntry* entry) {
  if (entries_ == nullptr) return;
  entries_->erase(std::remove(entries_->begin(), entries_->end(), entry), entries_->end());
}

// The index is rebuilt only when no id is cached, the id differs or the cached index is empty;
// calls with 5, then 5, then 7 build, reuse, then rebuild.
std::string CVrtTrapOidHandler::subscription_index(int client_id) {
  if (!has_client_id_ || client_id_ != client_id || index_.empty()) {
    client_id_ = client_id;
    has_client_id_ = true;
    index_ = vrt_make_subscription_index(client_id, prefix_);
  }
  return index_;
}

// Both handlers must have a prefix; two handlers without one never match.
bool CVrtTrapOidHandler::same_subscription(const CVrtTrapOidHandler& other) const {
  return has_prefix_ && other.has_prefix_ && prefix_ == other.prefix_;
}

ECode CVrtTrapOidHandler::subscribe(const IVraAgent* printer, int client_id) {
  // Cleared first, so a failure before the printer is asked reports that no row was made.
  made_row_ = false;
  std::string index;
  ECode rc = index_for(client_id, &index);
  return rc == NVrcResult::eOk ? mib()->subscribe_row(printer, index.c_str(), &made_row_) : rc;
}

ECode CVrtTrapOidHandler::unsubscribe(const IVraAgent* printer, int client_id) {
  std::string index;
  ECode rc = index_for(client_id, &index);
  return rc == NVrcResult::eOk ? mib()->unsubscribe_row(printer, index.c_str()) : rc;
}

// eHandlerNotSet before attach_mib has succeeded; an allocation failure while building the index
// becomes eOutOfMemory.
ECode CVrtTrapOidHandler::index_for(int client_id, std::string* index) {
  if (mib() == nullptr) return NVrcResult::eHandlerNotSet;
  try {
    *index = subscription_index(client_id);
  } catch (const std::bad_alloc&) {
    return NVrcResult::eOutOfMemory;
  }
  return NVrcResult::eOk;
}

CVrtTrapOidHandler::~CVrtTrapOidHandler() {
  // Entries left at release (the process ending) go with the handler.
  if (entries_ != nullptr) {
    for (CVrtTrapEntry* entry : *entries_) delete entry;
    delete entries_;
  }
}

// Only the name is used; an entry whose notification cannot be made is skipped, and the others
// still get theirs.
void CVrtTrapOidHandler::dispatch(const IVraTrapName* name, const char*) {
  if (entries_ == nullptr) return;
  for (CVrtTrapEntry* entry : *entries_) {
    IVraNotification* notification = nullptr;
    if (name->new_notification(&notification) == NVrcResult::eOk && notification != nullptr) {
      entry->client->notify(notification);
    }
  }
}

IVrtTrapHandler* CVrtTrapOidHandler::create_child(CVrtTrapEntry*, ECode* err) {
  vrc_set_result(err, NVrcResult::eNodeNotSupported);
  return nullptr;
}

// The prefix is copied into the handler before the filter is installed; on any failure the filter
// is released and the node keeps no filter.
ECode CVrtTrapOidHandler::create_filter(CVrtTrapEntry* entry) {
  CVrtOidPrefixFilter* filter = new (std::nothrow) CVrtOidPrefixFilter();
  if (filter == nullptr) return NVrcResult::eOutOfMemory;
  ECode rc = filter->init_from(entry);
  if (rc == NVrcResult::eOk) rc = set_prefix(filter->prefix().c_str());
  if (rc != NVrcResult::eOk) {
    filter->release();
    return rc;
  }
  set_filter(filter);
  return NVrcResult::eOk;
}

// Unlike the base, a second call replaces the list and deletes its entries; the new list is
// allocated first, so a failed allocation keeps the old one.
ECode CVrtTrapOidHandler::create_child_list() {
  auto* entries = new (std::nothrow) std::vector<CVrtTrapEntry*>();
  if (entries == nullptr) return NVrcResult::eOutOfMemory;
  if (entries_ != nullptr) {
    for (CVrtTrapEntry* entry : *entries_) delete entry;
    delete entries_;
  }
  entries_ = entries;
  return NVrcResult::eOk;
}

// has_prefix_ is raised only after the copy succeeds, so a failed copy leaves the prefix settable
// again.
ECode CVrtTrapOidHandler::set_prefix(const char* prefix) {
  if (prefix == nullptr) return NVrcResult::eBadArgument;
  if (has_prefix_) return NVrcResult::eAlreadySet;
  try {
    prefix_ = prefix;
  } catch (const std::bad_alloc&) {
    return NVrcResult::eOutOfMemory;
  }
  has_prefix_ = true;
  return NVrcResult::eOk;
}
