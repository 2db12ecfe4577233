/*
 * Implements the filters that sort the handler tree. covers decides which node a registration
 * joins, and accepts decides which traps pass. Receivers sort by transport and port, printers by
 * host address, and trap-identifier handlers by an identifier prefix. Filters that hold kit
 * objects (an address clone, a MIB node) replace the held object only after every step of
 * init_from has succeeded, and they release it in their destructors.
 */
#include "filters.h"

#include <cstring>
#include <new>

#include "texts.h"

using NVrcResult::ECode;

void CVrtPortFilter::release() { delete this; }

ECode CVrtPortFilter::init_from(const CVrtTrapEntry* entry) {
  const IVrcAddress* address = entry != nullptr ? entry->printer_address() : nullptr;
  if (address == nullptr) return NVrcResult::eBadArgument;
  // port_ is read even when the target sets no port; covers compares it only when has_port_ is
  // true.
  has_port_ = entry->target->has_port();
  port_ = entry->target->get_port();
  has_transport_ = true;
  transport_ = address->get_transport();
  return NVrcResult::eOk;
}

void CVrtPortFilter::init(int transport, uint16_t port) {
  has_transport_ = true;
  transport_ = transport;
  has_port_ = true;
  port_ = port;
}

// Every trap passes a receiver; this filter only places registrations.
bool CVrtPortFilter::accepts(const IVrcAddress*, const char*) const { return true; }

bool CVrtPortFilter::covers(const CVrtTrapEntry* entry) const {
  const IVrcAddress* address = entry != nullptr ? entry->printer_address() : nullptr;
  if (address == nullptr || !has_transport_ || address->get_transport() != transport_) return false;
  uint16_t wanted = entry->target->get_port();
  // An entry asking for port 0 joins any receiver of its transport. One asking for 162 joins only
  // a receiver whose port is set to 162, as init does.
  return wanted == 0 || (has_port_ && wanted == port_);
}

CVrtClientTypeFilter::~CVrtClientTypeFilter() {
  if (address_ != nullptr) address_->release();
}

void CVrtClientTypeFilter::release() { delete this; }

ECode CVrtClientTypeFilter::init_from(const CVrtTrapEntry* entry) {
  if (entry == nullptr) return NVrcResult::eBadArgument;
  client_type_ = entry->target != nullptr ? entry->target->get_client_type() : 2;
  const IVrcAddress* address = entry->printer_address();
  if (address == nullptr) return NVrcResult::eBadArgument;
  IVrcAddress* copy = nullptr;
  ECode rc = address->clone(&copy);
  if (rc != NVrcResult::eOk) return rc;
  // vrt_text_of may throw bad_alloc. The clone is released and the previous address and text stay
  // as they were.
  try {
    address_text_ = vrt_text_of(copy);
  } catch (const std::bad_alloc&) {
    copy->release();
    return NVrcResult::eOutOfMemory;
  }
  if (address_ != nullptr) address_->release();
  address_ = copy;
  return NVrcResult::eOk;
}

bool CVrtClientTypeFilter::accepts(const IVrcAddress* sender, const char*) const {
  if (sender == nullptr || address_ == nullptr) return false;
  CVrsOctetBuffer* text = nullptr;
  if (sender->get_text(&text) != NVrcResult::eOk) return false;
  // The sender's whole address text is compared, without a port. An empty stored text matches no
  // sender.
  bool same = text->equals(address_text_.data(), address_text_.size()) && !address_text_.empty();
  text->release();
  return same;
}

bool CVrtClientTypeFilter::covers(const CVrtTrapEntry* entry) const {
  const IVrcAddress* address = entry != nullptr ? entry->printer_address() : nullptr;
  // Only the host part is compared, so a registration on another port of the same printer joins
  // this handler.
  return address != nullptr && address_ != nullptr && address_->equals_host(address);
}

CVrtOidPrefixFilter::~CVrtOidPrefixFilter() {
  if (node_ != nullptr) node_->release();
}

void CVrtOidPrefixFilter::release() { delete this; }

ECode CVrtOidPrefixFilter::init_from(const CVrtTrapEntry* entry) {
  if (entry == nullptr || entry->target == nullptr) return NVrcResult::eBadArgument;
  CVrtMibAccess* mib = nullptr;
  ECode rc = CVrtMibAccess::instance(&mib);
  IVraMibNode* node = nullptr;
  // The node comes from the process-wide MIB access. On failure nothing is held yet, so nothing
  // needs releasing.
  if (rc != NVrcResult::eOk || (rc = mib->resolve(entry->target, &node)) != NVrcResult::eOk) return rc;
  IVrcAsnObjectID* whole = node->get_object_id()->clone(&rc);
  // The prefix is the node's object id followed by its instance, when the node has one.
  if (whole != nullptr && node->get_instance() != nullptr) rc = whole->append_oid(node->get_instance());
  std::string prefix;
  if (rc == NVrcResult::eOk) {
    try {
      prefix = vrt_text_of(whole);
    } catch (const std::bad_alloc&) {
      rc = NVrcResult::eOutOfMemory;
    }
  }
  // The clone is released on every path. The node is kept only on success, where it replaces the
  // earlier one.
  if (whole != nullptr) whole->release();
  if (rc != NVrcResult::eOk) {
    node->release();
    return rc;
  }
  if (node_ != nullptr) node_->release();
  node_ = node;
  prefix_.swap(prefix);
  return NVrcResult::eOk;
}

bool vrt_identifier_under(const char* identifier, const std::string& prefix) {
  if (identifier == nullptr || std::strncmp(identifier, prefix.c_str(), prefix.size()) != 0) return false;
  // strncmp matched prefix.size() characters without meeting a NUL, so the identifier is at least
  // that long and this read stays inside it.
  char next = identifier[prefix.size()];
  return next == '\0' || next == '.';
}

bool CVrtOidPrefixFilter::accepts(const IVrcAddress*, const char* identifier) const {
  // Without a node (init_from never succeeded), no trap passes.
  return node_ != nullptr && vrt_identifier_under(identifier, prefix_);
}

bool CVrtOidPrefixFilter::covers(const CVrtTrapEntry* entry) const {
  if (entry == nullptr || entry->target == nullptr || node_ == nullptr) return false;
  const IVrcAsnObjectID* instance = node_->get_instance();
  // Unlike accepts, which compares prefix text, this matches on the MIB id and on the node's
  // instance against the entry's identifier text.
  return entry->target->get_mib_id() == node_->get_mib_id() && instance != nullptr &&
         instance->compare(entry->target->get_oid_text()) == 0;
}
