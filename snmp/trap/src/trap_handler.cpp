/*
 * Base behaviour of every node in the trap-routing tree. init attaches the process-wide MIB
 * access, makes the child list and builds the filter, stopping at the first failure. A trap
 * reaches a node's children only when that node's filter accepts it, and find_child uses each
 * child's covers to pick where a registration belongs. In the base, adding, removing, subscribing
 * and making children or filters return eNodeNotSupported; the receiver and trap-identifier nodes
 * override them.
 */
#include "trap_handler.h"

#include <new>

using NVrcResult::ECode;

void CVrtTrapHandler::release() { delete this; }

// The filter is built last, once the MIB and child list exist; on failure, whatever was already
// made is freed by the destructor when the node is released.
ECode CVrtTrapHandler::init(CVrtTrapEntry* entry) {
  ECode rc = attach_mib();
  if (rc == NVrcResult::eOk) rc = create_child_list();
  if (rc == NVrcResult::eOk) rc = create_filter(entry);
  return rc;
}

// A null name is dropped; otherwise this node's own filter gates the trap before any child sees
// it.
void CVrtTrapHandler::on_trap(const IVraTrapName* name, const char* identifier) {
  if (name != nullptr && accepts(name, identifier)) dispatch(name, identifier);
}

ECode CVrtTrapHandler::add(CVrtTrapEntry*) { return NVrcResult::eNodeNotSupported; }
ECode CVrtTrapHandler::remove(const IVrtTrapClient*) { return NVrcResult::eNodeNotSupported; }

// A node without a filter claims no entry.
bool CVrtTrapHandler::covers(const CVrtTrapEntry* entry) const {
  return filter_ != nullptr && entry != nullptr && filter_->covers(entry);
}

ECode CVrtTrapHandler::subscribe(const IVraAgent*, int) { return NVrcResult::eNodeNotSupported; }
ECode CVrtTrapHandler::unsubscribe(const IVraAgent*, int) { return NVrcResult::eNodeNotSupported; }

size_t CVrtTrapHandler::child_count() const { return children_ != nullptr ? children_->size() : 0; }

// Children are owned: each is released before the list is freed.
CVrtTrapHandler::~CVrtTrapHandler() {
  if (filter_ != nullptr) filter_->release();
  if (children_ != nullptr) {
    for (IVrtTrapHandler* child : *children_) child->release();
    delete children_;
  }
}

// The filter gets the sender address taken from the trap name together with the identifier text.
bool CVrtTrapHandler::accepts(const IVraTrapName* name, const char* identifier) const {
  return filter_ != nullptr && name != nullptr && filter_->accepts(name->get_sender(), identifier);
}

void CVrtTrapHandler::dispatch(const IVraTrapName* name, const char* identifier) {
  if (children_ == nullptr) return;
  for (IVrtTrapHandler* child : *children_) child->on_trap(name, identifier);
}

// The first child in list order whose covers holds wins; null when there is no list or no match.
IVrtTrapHandler* CVrtTrapHandler::find_child(const CVrtTrapEntry* entry) const {
  if (children_ == nullptr) return nullptr;
  for (IVrtTrapHandler* child : *children_) {
    if (child->covers(entry)) return child;
  }
  return nullptr;
}

IVrtTrapHandler* CVrtTrapHandler::create_child(CVrtTrapEntry*, ECode* err) {
  vrc_set_result(err, NVrcResult::eNodeNotSupported);
  return nullptr;
}

ECode CVrtTrapHandler::create_filter(CVrtTrapEntry*) { return NVrcResult::eNodeNotSupported; }

// Only one list per node: a second call returns eAlreadySet and leaves the existing list alone.
ECode CVrtTrapHandler::create_child_list() {
  if (children_ != nullptr) return NVrcResult::eAlreadySet;
  children_ = new (std::nothrow) std::vector<IVrtTrapHandler*>();
  return children_ != nullptr ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
}

// The MIB access is shared by the whole process and not owned here; the destructor never releases
// it.
ECode CVrtTrapHandler::attach_mib() {
  if (mib_ != nullptr) return NVrcResult::eAlreadySet;
  return CVrtMibAccess::instance(&mib_);
}

// Setting the same filter again keeps it; a different one releases the old filter first.
void CVrtTrapHandler::set_filter(IVrtTrapFilter* filter) {
  if (filter_ != nullptr && filter_ != filter) filter_->release();
  filter_ = filter;
}

// Reserving size plus one makes the next push_back unable to throw; with 3 children the capacity
// becomes at least 4.
ECode CVrtTrapHandler::reserve_child() {
  if (children_ == nullptr) return NVrcResult::eAlreadySet;
  try {
    children_->reserve(children_->size() + 1);
  } catch (const std::bad_alloc&) {
    return NVrcResult::eOutOfMemory;
  }
  return NVrcResult::eOk;
}

// No bounds check: the list must exist and position must be below its size.
IVrtTrapHandler* CVrtTrapHandler::take_child(size_t position) {
  IVrtTrapHandler* child = (*children_)[position];
  children_->erase(children_->begin() + static_cast<std::ptrdiff_t>(position));
  return child;
}

// Stops at the first child whose remove succeeds, so one call removes one entry; with children A,
// B, C where only B succeeds, the result is 1.
size_t CVrtTrapHandler::remove_from_children(const IVrtTrapClient* client) {
  if (children_ == nullptr) return 0;
  for (size_t i = 0; i < children_->size(); ++i) {
    if ((*children_)[i]->remove(client) == NVrcResult::eOk) return i;
  }
  return children_->size();
}
