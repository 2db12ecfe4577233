/*
 * Implements the trap target, which holds a printer agent, an optional port, a MIB id, identifier
 * text and a client type. The target owns its agent. A registration entry pairs a client with a
 * clone of the caller's target. The clone is made with a clone of the agent, so the entry does not
 * depend on the caller's target once it is made.
 */
#include "trap_target.h"

#include <new>

#include "basekit/memory.h"

using NVrcResult::ECode;

// The target owns its agent, so the agent goes with it.
CVrtTrapTarget::~CVrtTrapTarget() {
  if (printer_ != nullptr) printer_->release();
}

void CVrtTrapTarget::release() { delete this; }

ECode CVrtTrapTarget::set_printer(IVraAgent* printer) {
  if (printer == nullptr) return NVrcResult::eBadArgument;
  // Setting the agent it already holds must not release it, or printer_ would be left pointing at
  // a released agent.
  if (printer_ != nullptr && printer_ != printer) printer_->release();
  printer_ = printer;
  return NVrcResult::eOk;
}

// has_port_ tells an explicit port 0 apart from no port at all, though get_port gives 0 for both.
void CVrtTrapTarget::set_port(uint16_t port) {
  port_ = port;
  has_port_ = true;
}

ECode CVrtTrapTarget::set_oid_text(const char* text) {
  if (text == nullptr) return NVrcResult::eBadArgument;
  // Assigning the string may throw std::bad_alloc; it is reported as a result code instead.
  try {
    oid_text_ = text;
  } catch (const std::bad_alloc&) {
    return NVrcResult::eOutOfMemory;
  }
  return NVrcResult::eOk;
}

ECode CVrtTrapTarget::clone(IVrtTrapTarget** out) const {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  // A target without a printer cannot be cloned, and vrt_make_trap_entry passes this refusal on to
  // the registration.
  if (printer_ == nullptr) return NVrcResult::eBadArgument;
  CVrtTrapTarget* copy = vrc::create<CVrtTrapTarget>();
  if (copy == nullptr) return NVrcResult::eOutOfMemory;
  ECode rc = printer_->clone(&copy->printer_);
  if (rc == NVrcResult::eOk) rc = copy->set_oid_text(oid_text_.c_str());
  // Releasing the half-made copy also releases any agent clone already stored in it; *out stays
  // null.
  if (rc != NVrcResult::eOk) {
    copy->release();
    return rc;
  }
  // The port is copied only when it was set, so the copy's has_port matches the original's.
  if (has_port_) copy->set_port(port_);
  copy->mib_id_ = mib_id_;
  copy->client_type_ = client_type_;
  *out = copy;
  return NVrcResult::eOk;
}

IVrtTrapTarget* vrt_create_trap_target(ECode* err) { return vrc::create_reporting<CVrtTrapTarget>(err); }

const IVrcAddress* CVrtTrapEntry::printer_address() const {
  const IVraAgent* printer = target != nullptr ? target->get_printer() : nullptr;
  return printer != nullptr ? printer->get_address() : nullptr;
}

ECode vrt_make_trap_entry(IVrtTrapClient* client, const IVrtTrapTarget* target, CVrtTrapEntry** out) {
  *out = nullptr;
  CVrtTrapEntry* entry = vrc::create<CVrtTrapEntry>(client);
  if (entry == nullptr) return NVrcResult::eOutOfMemory;
  ECode rc = target->clone(&entry->target);
  if (rc != NVrcResult::eOk) {
    // The entry's destructor releases a target if clone stored one before failing.
    delete entry;
    return rc;
  }
  *out = entry;
  return NVrcResult::eOk;
}
