// Request sessions: one request to an agent with retries and a time-out
// per try, fragmented when too big and merged back; and a broadcast form
// that collects every distinct answer. Used by one thread at a time.
//
// An answer is accepted only from the address the request went to (for a
// broadcast address, from any agent answering on its port), and never
// changes the target: its version, community and address stay the caller's.
#pragma once

#include "snmpeng/objects.h"

class IVrsSnmpRequestSession {
 public:
  virtual void release() = 0;
  // On success the PDU holds the response (its bindings overwritten in
  // place). -203 when no answer came within the last try, -210 tooBig that
  // could not be split, -211 too large for the maximum message size, -212
  // a part would hold no binding; then the PDU keeps its bindings, in order.
  virtual NVrcResult::ECode request(IVrsPdu* pdu, IVrsSnmpTarget* target) = 0;
  virtual NVrcResult::ECode request_packet(IVrsSnmpPacket* packet) = 0;
  virtual NVrcResult::ECode collect_packet(IVrsSnmpPacket* packet, IVrsList** list_out) = 0;
  // Every distinct agent's answer within the time-out of each try, as a new
  // packet list whose targets hold the agents' addresses. Retries -1: nothing
  // is sent and the list is empty.
  virtual NVrcResult::ECode collect(IVrsPdu* pdu, IVrsSnmpTarget* target, IVrsList** list_out) = 0;
  // Not supported: -5.
  virtual NVrcResult::ECode unsupported(void*, void*, void*, void*) = 0;

 protected:
  ~IVrsSnmpRequestSession() = default;
};

extern "C" {
// Ordinal 100.
IVrsSnmpRequestSession* vrs_create_snmp_request_session(NVrcResult::ECode* err = nullptr);
}

// Whether a collect to target keeps an answer from sender: over IP every
// sender; over IPX only senders of the target's network number (the first
// 8 characters of the text form), every one when it is 00000000.
bool vrs_collect_accepts(const IVrcAddress* target, const IVrcAddress* sender);
