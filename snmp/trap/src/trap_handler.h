// The tree that routes every received trap: a receiver per transport and
// local port, under it a client-entry handler per printer, under those a
// trap-identifier handler per identifier prefix holding the registrations.
// Each node's filter says whether a registration belongs under the node
// (covers) and whether a trap passes it (accepts). Registration walks down
// with covers, delivery with accepts.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "basekit/result.h"
#include "mib_access.h"
#include "trap_target.h"
#include "utilkit/mib_utility.h"

class IVrtTrapFilter {
 public:
  virtual ~IVrtTrapFilter() = default;
  virtual void release() = 0;
  virtual NVrcResult::ECode init_from(const CVrtTrapEntry* entry) = 0;
  // sender: the trap's sender address (may be NULL); identifier: its text.
  virtual bool accepts(const IVrcAddress* sender, const char* identifier) const = 0;
  virtual bool covers(const CVrtTrapEntry* entry) const = 0;
};

class IVrtTrapHandler {
 public:
  virtual void release() = 0;
  virtual NVrcResult::ECode init(CVrtTrapEntry* entry) = 0;
  virtual void on_trap(const IVraTrapName* name, const char* identifier) = 0;
  // On success the entry belongs to the tree.
  virtual NVrcResult::ECode add(CVrtTrapEntry* entry) = 0;
  // Removes (and frees) one entry of the client; -302 when there is none.
  virtual NVrcResult::ECode remove(const IVrtTrapClient* client) = 0;
  virtual bool covers(const CVrtTrapEntry* entry) const = 0;
  virtual NVrcResult::ECode subscribe(const IVraAgent* printer, int client_id) = 0;
  virtual NVrcResult::ECode unsubscribe(const IVraAgent* printer, int client_id) = 0;
  virtual size_t child_count() const = 0;
  virtual ~IVrtTrapHandler() = default;
  virtual bool accepts(const IVraTrapName* name, const char* identifier) const = 0;
  virtual void dispatch(const IVraTrapName* name, const char* identifier) = 0;
  virtual IVrtTrapHandler* find_child(const CVrtTrapEntry* entry) const = 0;
  virtual IVrtTrapHandler* create_child(CVrtTrapEntry* entry, NVrcResult::ECode* err) = 0;
  virtual NVrcResult::ECode create_filter(CVrtTrapEntry* entry) = 0;
  virtual NVrcResult::ECode create_child_list() = 0;
  virtual NVrcResult::ECode attach_mib() = 0;
};

// What every node shares: its children, its filter and the MIB access.
class CVrtTrapHandler : public IVrtTrapHandler {
 public:
  CVrtTrapHandler(const CVrtTrapHandler&) = delete;
  CVrtTrapHandler& operator=(const CVrtTrapHandler&) = delete;

  void release() override;
  NVrcResult::ECode init(CVrtTrapEntry* entry) override;
  void on_trap(const IVraTrapName* name, const char* identifier) override;
  NVrcResult::ECode add(CVrtTrapEntry* entry) override;
  NVrcResult::ECode remove(const IVrtTrapClient* client) override;
  bool covers(const CVrtTrapEntry* entry) const override;
  NVrcResult::ECode subscribe(const IVraAgent* printer, int client_id) override;
  NVrcResult::ECode unsubscribe(const IVraAgent* printer, int client_id) override;
  size_t child_count() const override;
  ~CVrtTrapHandler() override;
  bool accepts(const IVraTrapName* name, const char* identifier) const override;
  void dispatch(const IVraTrapName* name, const char* identifier) override;
  IVrtTrapHandler* find_child(const CVrtTrapEntry* entry) const override;
  IVrtTrapHandler* create_child(CVrtTrapEntry* entry, NVrcResult::ECode* err) override;
  NVrcResult::ECode create_filter(CVrtTrapEntry* entry) override;
  NVrcResult::ECode create_child_list() override;
  NVrcResult::ECode attach_mib() override;

 protected:
  CVrtTrapHandler() = default;

  // Replaces the filter (released with the node).
  void set_filter(IVrtTrapFilter* filter);
  const IVrtTrapFilter* filter() const { return filter_; }
  CVrtMibAccess* mib() const { return mib_; }
  bool has_children() const { return children_ != nullptr; }
  std::vector<IVrtTrapHandler*>& children() { return *children_; }
  const std::vector<IVrtTrapHandler*>& children() const { return *children_; }
  // Room for one more child, so that appending it later cannot fail; -3
  // when out of memory. The list's storage may move: deliveries must be
  // kept out meanwhile.
  NVrcResult::ECode reserve_child();
  // Takes the child at position out of the list; it is the caller's.
  IVrtTrapHandler* take_child(size_t position);
  // Asks the children in order to remove one entry of the client; the
  // position of the child that did, or the list's size when none did.
  size_t remove_from_children(const IVrtTrapClient* client);

 private:
  std::vector<IVrtTrapHandler*>* children_ = nullptr;
  IVrtTrapFilter* filter_ = nullptr;
  CVrtMibAccess* mib_ = nullptr;
};

// A new node of kind T initialised for the entry, then finished by finish
// (node) → code; NULL with the error, the node released, when either fails.
template <class T, class Finish>
T* vrt_make_node(CVrtTrapEntry* entry, NVrcResult::ECode* err, Finish finish) {
  T* node = new (std::nothrow) T();
  NVrcResult::ECode rc = node != nullptr ? node->init(entry) : NVrcResult::eOutOfMemory;
  if (rc == NVrcResult::eOk) rc = finish(node);
  if (rc != NVrcResult::eOk && node != nullptr) {
    node->release();
    node = nullptr;
  }
  vrc_set_result(err, rc);
  return node;
}
