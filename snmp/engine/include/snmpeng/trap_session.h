// Trap sessions: a receiver thread reads SNMP datagrams from one socket and
// decodes each into a packet whose target holds the sender's address; a
// dispatcher thread hands the packets, in arrival order, to the listeners.
//
// The session is a thread object of destroy type 1: after `stop` it ends
// within about a second and destroys itself, so the caller must not use it
// once it has called `stop`. `release` is for a session never started.
// `stop` releases the traps still queued: no listener is called for them,
// and a delivery under way is the last.
#pragma once

#include <cstdint>

#include "snmpeng/objects.h"
#include "threadkit/thread.h"

class IVrsSnmpTrapListener {
 public:
  // Called on the dispatcher thread; the packet is lent for the call.
  virtual void on_packet(IVrsSnmpPacket* packet) = 0;

 protected:
  ~IVrsSnmpTrapListener() = default;
};

// The receive buffer a session asks the kernel for, so that a burst of traps
// waits there while the receiver decodes. The kernel may grant less (its
// limit for processes that may not override it); get_receive_buffer tells.
inline constexpr int kVrsTrapReceiveBuffer = 8 << 20;

// The most the traps waiting for the dispatcher may take. A trap counts what
// the objects it was decoded into hold in memory: kVrsTrapQueuedPacketBytes
// for the packet, its PDU and target, kVrsTrapQueuedBindingBytes for each
// binding with its name and value objects (both a little above what
// bench_trap_queue measures on the heap), and the heap blocks of whatever
// does not fit inside those objects: long identifiers, long texts, the
// community. A trap that would take the queue past the budget is dropped
// and counted; the first drop and the count of each run of drops are
// written to the log ("VrsTrapSession", level 1). The trap under delivery
// counts until its listeners are done.
inline constexpr uint64_t kVrsTrapQueueBudget = 8 << 20;
inline constexpr uint64_t kVrsTrapQueuedPacketBytes = 768;
inline constexpr uint64_t kVrsTrapQueuedBindingBytes = 320;

// Counts kept by a session, for monitoring.
struct VrsTrapSessionStatistics {
  uint64_t received;      // datagrams read from the socket and dealt with
  uint64_t undecodable;   // of those, dropped because they did not decode
  uint64_t dispatched;    // packets handed to the listeners
  uint64_t queued;        // packets waiting for the dispatcher
  uint64_t dropped;       // packets dropped because the queue was over its budget
  uint64_t queued_bytes;  // what the waiting packets and the one under delivery count
};

class IVrsSnmpTrapSession : public virtual IVrcThread {
 public:
  // The socket's local address; a socket bound to every interface reports
  // this host's address rather than 0.0.0.0. -2 for a NULL out.
  virtual NVrcResult::ECode get_local_address(IVrcAddress** out) = 0;
  // -2 for NULL; the same listener may be added more than once.
  virtual NVrcResult::ECode add_listener(IVrsSnmpTrapListener* listener) = 0;
  // Removes every entry of the listener (0 also when there was none). Once
  // it returns, the listener is not called again; while a delivery is under
  // way on another thread it waits for that delivery to end.
  virtual NVrcResult::ECode remove_listener(IVrsSnmpTrapListener* listener) = 0;
  // The local address a peer at `peer` sees: this host's address on the
  // route to it, with the session's port.
  virtual NVrcResult::ECode get_local_address_toward(const IVrcAddress* peer, IVrcAddress** out) = 0;
  virtual VrsTrapSessionStatistics get_statistics() const = 0;
  // The receive buffer in bytes the kernel granted the socket (compare with
  // kVrsTrapReceiveBuffer); 0 when it cannot be read.
  virtual int get_receive_buffer() const = 0;

 protected:
  ~IVrsSnmpTrapSession() = default;
};

extern "C" {
// Ordinal 101. Transport 1 (IP) or 2 (IPX); port 0 binds a port the system
// chooses. The dispatcher runs at once; the receiver runs after `start`.
IVrsSnmpTrapSession* vrs_create_snmp_trap_session(int transport, int port, NVrcResult::ECode* err = nullptr);
}
