#include "trap_receiver.h"

#include <new>
#include <string>

#include "client_entry_handler.h"
#include "filters.h"
#include "write_locked.h"

using NVrcResult::ECode;

ECode CVrtTrapSessionLink::open(int transport, uint16_t port) {
  if (session_ != nullptr) return NVrcResult::eAlreadySet;
  ECode rc = NVrcResult::eOk;
  IVrsSnmpTrapSession* session = vrs_create_snmp_trap_session(transport, port, &rc);
  if (session == nullptr) return rc;
  if ((rc = session->start()) != NVrcResult::eOk) {
    session->release();
    return rc;
  }
  session_ = session;
  started_ = true;
  return NVrcResult::eOk;
}

ECode CVrtTrapSessionLink::listen(IVrsSnmpTrapListener* listener) {
  if (session_ == nullptr) return NVrcResult::eHandlerNotSet;
  ECode rc = session_->add_listener(listener);
  if (rc == NVrcResult::eOk) listener_ = listener;
  return rc;
}

uint16_t CVrtTrapSessionLink::local_port() const {
  IVrcAddress* local = nullptr;
  if (session_ == nullptr || session_->get_local_address(&local) != NVrcResult::eOk) return 0;
  uint16_t port = local->get_port();
  local->release();
  return port;
}

ECode CVrtTrapSessionLink::local_address_toward(const IVrcAddress* printer, IVrcAddress** out) const {
  if (session_ == nullptr) return NVrcResult::eHandlerNotSet;
  return session_->get_local_address_toward(printer, out);
}

void CVrtTrapSessionLink::close() {
  if (session_ == nullptr) return;
  // The listener goes first: once remove_listener returns no delivery runs
  // or will run, and only then may the session (which destroys itself
  // after a stop) go.
  if (listener_ != nullptr) session_->remove_listener(listener_);
  if (started_) {
    session_->stop();
  } else {
    session_->release();
  }
  session_ = nullptr;
  listener_ = nullptr;
}

void CVrtTrapReceiver::on_packet(IVrsSnmpPacket* packet) {
  lock_.read_lock();
  if (has_children() && mib() != nullptr) {
    IVraTrapName* name = nullptr;
    std::string identifier;
    if (mib()->get_trap_name(packet, &name, &identifier) == NVrcResult::eOk) {
      on_trap(name, identifier.c_str());
      name->release();
    }
  }
  lock_.read_unlock();
}

ECode CVrtTrapReceiver::init(CVrtTrapEntry* entry) {
  const IVrcAddress* printer = entry != nullptr ? entry->printer_address() : nullptr;
  if (printer == nullptr) return NVrcResult::eBadArgument;
  ECode rc = link_.open(printer->get_transport(), entry->target->get_port());
  if (rc == NVrcResult::eOk) rc = CVrtTrapHandler::init(entry);
  // Traps are taken only once the node is whole.
  if (rc == NVrcResult::eOk) rc = link_.listen(this);
  return rc;
}

// Registrations and removals are serialised by the manager, so the tree is
// read here without a lock; it is changed only under the receiver's write
// lock, which deliveries hold the read side of, and only for the moment
// of the change: the printers are asked with no lock of the tree held.
ECode CVrtTrapReceiver::add(CVrtTrapEntry* entry) {
  if (entry == nullptr) return NVrcResult::eBadArgument;
  if (IVrtTrapHandler* child = find_child(entry)) return child->add(entry);
  return add_new_child(entry);
}

ECode CVrtTrapReceiver::add_new_child(CVrtTrapEntry* entry) {
  if (!has_children()) return NVrcResult::eHandlerNotSet;
  ECode rc = NVrcResult::eOk;
  {
    CVrtWriteLocked locked(lock_);
    rc = reserve_child();
  }
  if (rc != NVrcResult::eOk) return rc;
  IVrtTrapHandler* handler = create_child(entry, &rc);
  if (handler == nullptr) return rc;
  // Not in the tree yet: the printer's rows are made with no lock held.
  if ((rc = handler->add(entry)) != NVrcResult::eOk) {
    handler->release();
    return rc;
  }
  CVrtWriteLocked locked(lock_);
  children().push_back(handler);  // room was reserved above
  return NVrcResult::eOk;
}

ECode CVrtTrapReceiver::remove(const IVrtTrapClient* client) {
  size_t at = remove_from_children(client);
  if (at >= child_count()) return NVrcResult::eNotRegistered;
  if (children()[at]->child_count() > 0) return NVrcResult::eOk;
  IVrtTrapHandler* emptied = nullptr;
  {
    CVrtWriteLocked locked(lock_);
    emptied = take_child(at);
  }
  // Its keep-alive ends and its client row goes at the printer.
  emptied->release();
  return NVrcResult::eOk;
}

CVrtTrapReceiver::~CVrtTrapReceiver() { link_.close(); }

IVrtTrapHandler* CVrtTrapReceiver::create_child(CVrtTrapEntry* entry, ECode* err) {
  return vrt_make_node<CVrtClientEntryHandler>(entry, err, [&](CVrtClientEntryHandler* handler) {
    // The row is indexed by the address the printer sends its traps to: on
    // a socket bound to every interface, the host's address on the route
    // to the printer.
    IVrcAddress* local = nullptr;
    ECode rc = link_.local_address_toward(entry->printer_address(), &local);
    if (rc == NVrcResult::eOk) rc = handler->set_row_index(local);
    handler->set_tree_lock(&lock_);
    if (local != nullptr) local->release();
    return rc;
  });
}

ECode CVrtTrapReceiver::create_filter(CVrtTrapEntry* entry) {
  const IVrcAddress* printer = entry != nullptr ? entry->printer_address() : nullptr;
  if (printer == nullptr) return NVrcResult::eBadArgument;
  auto* filter = new (std::nothrow) CVrtPortFilter();
  if (filter == nullptr) return NVrcResult::eOutOfMemory;
  filter->init(printer->get_transport(), link_.local_port());
  set_filter(filter);
  return NVrcResult::eOk;
}
