// A receiver: the root of the tree for one transport and local port. It
// owns the trap session that listens there and is that session's listener.
#pragma once

#include "basekit/locks.h"
#include "snmpeng/trap_session.h"
#include "trap_handler.h"

// The trap session of a receiver, made for the first registration's
// transport and port, started, with the receiver as its only listener.
class CVrtTrapSessionLink {
 public:
  CVrtTrapSessionLink() = default;
  CVrtTrapSessionLink(const CVrtTrapSessionLink&) = delete;
  CVrtTrapSessionLink& operator=(const CVrtTrapSessionLink&) = delete;
  ~CVrtTrapSessionLink() { close(); }

  NVrcResult::ECode open(int transport, uint16_t port);
  NVrcResult::ECode listen(IVrsSnmpTrapListener* listener);
  // The port the session is bound to (the system's choice for port 0).
  uint16_t local_port() const;
  // This host's address on the route to the printer, with the session's port.
  NVrcResult::ECode local_address_toward(const IVrcAddress* printer, IVrcAddress** out) const;
  // Removes the listener, which waits for a delivery in progress, and then
  // stops the session, which ends and destroys itself. Must not be called
  // with the receiver's lock held: a delivery waits for its read side.
  void close();

 private:
  IVrsSnmpTrapSession* session_ = nullptr;
  IVrsSnmpTrapListener* listener_ = nullptr;
  bool started_ = false;
};

class IVrtTrapReceiver : public IVrsSnmpTrapListener {
 public:
  virtual NVrcResult::ECode add_new_child(CVrtTrapEntry* entry) = 0;

 protected:
  ~IVrtTrapReceiver() = default;
};

class CVrtTrapReceiver final : public CVrtTrapHandler, public IVrtTrapReceiver {
 public:
  CVrtTrapReceiver() = default;

  // Names the trap and hands it down the tree under the read lock.
  void on_packet(IVrsSnmpPacket* packet) override;
  // A client-entry handler for a printer new to this receiver.
  NVrcResult::ECode add_new_child(CVrtTrapEntry* entry) override;

  // Opens the session for the entry's transport and port, then the node.
  NVrcResult::ECode init(CVrtTrapEntry* entry) override;
  // The entry goes to the handler of its printer, made when the printer is
  // new here (and put in the tree once its rows are made).
  NVrcResult::ECode add(CVrtTrapEntry* entry) override;
  // One entry of the client goes; a printer's handler left empty leaves
  // the tree, then is released.
  NVrcResult::ECode remove(const IVrtTrapClient* client) override;
  ~CVrtTrapReceiver() override;
  IVrtTrapHandler* create_child(CVrtTrapEntry* entry, NVrcResult::ECode* err) override;
  NVrcResult::ECode create_filter(CVrtTrapEntry* entry) override;

 private:
  CVrtTrapSessionLink link_;
  CVrcReadWriteLock lock_;
};
