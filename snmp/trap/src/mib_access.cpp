/*
 * Wraps the kit's MIB for the listener. One process-wide instance loads the MIB groups and trap
 * definitions once, then serves single-column gets and sets at a printer, create/read/destroy of
 * the client row, subscription rows, resolving a target into a MIB node, and naming received
 * traps. Each request builds its own utility and response, and Held releases them when the scope
 * ends. A set counts only when the printer's answer carries a result PDU with error status 0.
 */
#include "mib_access.h"

#include <mutex>
#include <new>

#include "client_entry_handler.h"
#include "log.h"
#include "mibkit/mib.h"
#include "texts.h"
#include "trapwatch/trapwatch.h"

using NVrcResult::ECode;

namespace {

const int kGroups[] = {7, 41, 279, 280, 1514, 1759, 1907, 1213};
const int kTrapDefinitions[] = {1907,  1702,  2015,  3007,  1134,  1135,  1137,  1138,  1139,
                                1140,  10006, 12021, 12143, 12118, 12120, 12128, 12130, 0};

constexpr long kCreateAndGo = 4;
constexpr long kDestroy = 6;
// Client type whose rows are made and destroyed by their row status alone.
constexpr int kStatusOnlyClientType = 3;

// Releases a kit object at the end of a scope.
template <class T>
struct Held {
  // A null pointer is skipped at release. operator-> is used only after p has been checked or
  // filled.
  T* p = nullptr;
  ~Held() {
    if (p != nullptr) p->release();
  }
  T* operator->() const { return p; }
};

}  // namespace

// guard serializes creation and loading. When load fails, the object stays allocated with mib_
// null, so the next call tries the load again.
ECode CVrtMibAccess::instance(CVrtMibAccess** out) {
  // Kept for the life of the process and never torn down: keep-alive and
  // dispatcher threads may still use it while the process exits.
  static std::mutex guard;
  static CVrtMibAccess* access = nullptr;
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  std::lock_guard<std::mutex> lock(guard);
  if (access == nullptr) {
    access = new (std::nothrow) CVrtMibAccess();
    if (access == nullptr) return NVrcResult::eOutOfMemory;
  }
  if (access->mib_ == nullptr) {
    ECode rc = access->load();
    if (rc != NVrcResult::eOk) return rc;
  }
  *out = access;
  return NVrcResult::eOk;
}

ECode CVrtMibAccess::load() {
  ECode rc = NVrcResult::eOk;
  IVraMib* mib = vra_create_mib(&rc);
  if (mib == nullptr) return rc;
  for (int group : kGroups) {
    // On any failing group the MIB is released and no member is set, so a later call starts the
    // load from scratch.
    if ((rc = mib->load_group(group)) != NVrcResult::eOk) {
      mib->release();
      return rc;
    }
  }
  IVraMibUtility* names = vra_create_mib_utility(&rc);
  // A null utility leaves rc as set by its factory. The trap definitions must be added before the
  // MIB resolves them.
  if (names != nullptr && (rc = names->add_trap_definitions(kTrapDefinitions)) == NVrcResult::eOk) {
    rc = mib->resolve(names);
  }
  if (rc != NVrcResult::eOk) {
    if (names != nullptr) names->release();
    mib->release();
    return rc;
  }
  // Both members are set together and only after every step succeeded.
  trap_names_ = names;
  mib_ = mib;
  return NVrcResult::eOk;
}

ECode CVrtMibAccess::get_column(const IVraAgent* printer, int id, const char* index, long* out) {
  if (printer == nullptr || index == nullptr || out == nullptr) return NVrcResult::eBadArgument;
  ECode rc = NVrcResult::eOk;
  Held<IVraMibUtility> utility{vra_create_mib_utility(&rc)};
  if (utility.p == nullptr) return rc;
  if ((rc = utility->add_get(id, index)) != NVrcResult::eOk) return rc;
  Held<IVraMibResponse> response;
  if ((rc = mib_->get(printer, utility.p, &response.p, 1)) != NVrcResult::eOk) return rc;
  // A call that succeeds but gives no response still fails the read.
  if (response.p == nullptr) return NVrcResult::eMibSetFailed;
  return response->read_integer(id, 0, out, 0, 0);
}

// The set call's own error is returned as is. A missing response, a missing result PDU or a
// nonzero error status all become eMibSetFailed.
ECode CVrtMibAccess::send_sets(const IVraAgent* printer, IVraMibUtility* utility) {
  Held<IVraMibResponse> response;
  ECode rc = mib_->set(printer, utility, &response.p);
  if (rc != NVrcResult::eOk) return rc;
  if (response.p == nullptr || response->get_result_pdu() == nullptr ||
      response->get_result_pdu()->get_error_status() != 0) {
    return NVrcResult::eMibSetFailed;
  }
  return NVrcResult::eOk;
}

ECode CVrtMibAccess::set_column(const IVraAgent* printer, int id, const char* index, long value) {
  if (printer == nullptr || index == nullptr) return NVrcResult::eBadArgument;
  ECode rc = NVrcResult::eOk;
  Held<IVraMibUtility> utility{vra_create_mib_utility(&rc)};
  if (utility.p == nullptr) return rc;
  if ((rc = utility->add_set(id, index, NVrcAsnValue::eInteger, value)) != NVrcResult::eOk) return rc;
  return send_sets(printer, utility.p);
}

// row_index() is null until set_row_index succeeds, and get_column then answers eBadArgument.
ECode CVrtMibAccess::read_client_id(const CVrtClientEntryHandler& handler, long* out) {
  return get_column(handler.printer(), NVraMibId::eClientId, handler.row_index(), out);
}

ECode CVrtMibAccess::set_row_status(const CVrtClientEntryHandler& handler, long status) {
  // Rows of this type are made and destroyed by status alone. Any other type, such as 2, sends
  // status and client type in one request, so the row is created with its type.
  if (handler.client_type() == kStatusOnlyClientType) {
    return set_column(handler.printer(), NVraMibId::eClientRowStatus, handler.row_index(), status);
  }
  const char* index = handler.row_index();
  if (handler.printer() == nullptr || index == nullptr) return NVrcResult::eBadArgument;
  ECode rc = NVrcResult::eOk;
  Held<IVraMibUtility> utility{vra_create_mib_utility(&rc)};
  if (utility.p == nullptr) return rc;
  if ((rc = utility->add_set(NVraMibId::eClientRowStatus, index, NVrcAsnValue::eInteger, status)) !=
          NVrcResult::eOk ||
      (rc = utility->add_set(NVraMibId::eClientType, index, NVrcAsnValue::eInteger, handler.client_type())) !=
          NVrcResult::eOk) {
    return rc;
  }
  return send_sets(handler.printer(), utility.p);
}

// An existing row is reused. Any failed read, a timeout included, leads to a create-and-go, and
// the row is then read again for the id the printer gave it.
ECode CVrtMibAccess::register_entry(const CVrtClientEntryHandler& handler, long* client_id) {
  if (client_id == nullptr) return NVrcResult::eBadArgument;
  if (read_client_id(handler, client_id) == NVrcResult::eOk) return NVrcResult::eOk;
  ECode rc = set_row_status(handler, kCreateAndGo);
  if (rc != NVrcResult::eOk) return rc;
  return read_client_id(handler, client_id);
}

ECode CVrtMibAccess::unregister_entry(const CVrtClientEntryHandler& handler) {
  return set_row_status(handler, kDestroy);
}

// made is true only when this call created the row; a row that already answered the status read
// leaves it false. drop_made_rows relies on this to remove only rows its renewal made.
ECode CVrtMibAccess::subscribe_row(const IVraAgent* printer, const char* index, bool* made) {
  if (made != nullptr) *made = false;
  if (printer == nullptr || index == nullptr) return NVrcResult::eBadArgument;
  long status = 0;
  if (get_column(printer, NVraMibId::eSubscriptionRowStatus, index, &status) == NVrcResult::eOk) {
    return NVrcResult::eOk;
  }
  ECode rc = set_column(printer, NVraMibId::eSubscriptionRowStatus, index, kCreateAndGo);
  if (made != nullptr) *made = rc == NVrcResult::eOk;
  return rc;
}

// Destroys without reading first, so a row that is already gone is reported by whatever the set
// returns.
ECode CVrtMibAccess::unsubscribe_row(const IVraAgent* printer, const char* index) {
  return set_column(printer, NVraMibId::eSubscriptionRowStatus, index, kDestroy);
}

// The target's MIB id and identifier text are resolved against the loaded MIB. The node comes back
// through out, and CVrtOidPrefixFilter holds it and releases it later.
ECode CVrtMibAccess::resolve(const IVrtTrapTarget* target, IVraMibNode** out) {
  if (target == nullptr || out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  ECode rc = NVrcResult::eOk;
  Held<IVraMibUtility> utility{vra_create_mib_utility(&rc)};
  if (utility.p == nullptr) return rc;
  if ((rc = utility->add_get(target->get_mib_id(), target->get_oid_text())) != NVrcResult::eOk ||
      (rc = mib_->resolve(utility.p)) != NVrcResult::eOk) {
    return rc;
  }
  return utility->node(target->get_mib_id(), 0, out);
}

// The identifier is the PDU's enterprise object id as text. The named trap goes to the caller only
// on success, and it is released if that text cannot be allocated.
ECode CVrtMibAccess::get_trap_name(const IVrsSnmpPacket* packet, IVraTrapName** name, std::string* identifier) {
  if (packet == nullptr || name == nullptr || identifier == nullptr) return NVrcResult::eBadArgument;
  *name = nullptr;
  if (trap_names_ == nullptr) return NVrcResult::eAlreadySet;
  const IVrsPdu* pdu = packet->get_pdu();
  if (pdu == nullptr || pdu->get_enterprise() == nullptr) return NVrcResult::eBadArgument;
  ECode rc = NVrcResult::eOk;
  IVraTrapName* named = vra_get_trap_name(trap_names_, packet, &rc);
  if (named == nullptr) return rc;
  try {
    *identifier = vrt_text_of(pdu->get_enterprise());
  } catch (const std::bad_alloc&) {
    named->release();
    return NVrcResult::eOutOfMemory;
  }
  const IVrcAddress* from = named->get_sender();
  std::string sender = vrt_text_of(from);
  // A missing sender is passed as null, so the log line shows its placeholder instead of an empty
  // text.
  vrt_log_trap(from != nullptr ? sender.c_str() : nullptr, identifier->c_str());
  *name = named;
  return NVrcResult::eOk;
}
