// A trap target's implementation, and one registration: a client with the
// copy of the target it registered with.
#pragma once

#include <string>

#include "trapwatch/trapwatch.h"

class CVrtTrapTarget final : public IVrtTrapTarget {
 public:
  CVrtTrapTarget() = default;
  ~CVrtTrapTarget();
  CVrtTrapTarget(const CVrtTrapTarget&) = delete;
  CVrtTrapTarget& operator=(const CVrtTrapTarget&) = delete;

  void release() override;
  NVrcResult::ECode set_printer(IVraAgent* printer) override;
  const IVraAgent* get_printer() const override { return printer_; }
  void set_port(uint16_t port) override;
  uint16_t get_port() const override { return has_port_ ? port_ : 0; }
  void set_mib_id(int id) override { mib_id_ = id; }
  int get_mib_id() const override { return mib_id_; }
  NVrcResult::ECode set_oid_text(const char* text) override;
  const char* get_oid_text() const override { return oid_text_.c_str(); }
  void set_client_type(int type) override { client_type_ = type; }
  int get_client_type() const override { return client_type_; }
  NVrcResult::ECode clone(IVrtTrapTarget** out) const override;
  bool is_valid() const override { return true; }
  bool has_port() const override { return has_port_; }

 private:
  IVraAgent* printer_ = nullptr;
  bool has_port_ = false;
  uint16_t port_ = 0;
  int mib_id_ = 0;
  std::string oid_text_;
  int client_type_ = 3;
};

// One registration. The client is the program's (it keeps it alive until it
// unregisters); the target is a clone owned by the entry.
struct CVrtTrapEntry {
  IVrtTrapClient* client;
  IVrtTrapTarget* target = nullptr;

  explicit CVrtTrapEntry(IVrtTrapClient* c) : client(c) {}
  CVrtTrapEntry(const CVrtTrapEntry&) = delete;
  CVrtTrapEntry& operator=(const CVrtTrapEntry&) = delete;
  ~CVrtTrapEntry() {
    if (target != nullptr) target->release();
  }
  // The printer's address, NULL when the target has no printer.
  const IVrcAddress* printer_address() const;
};

// An entry for the client with a clone of target: -2 for a target without
// printer, -3 when out of memory.
NVrcResult::ECode vrt_make_trap_entry(IVrtTrapClient* client, const IVrtTrapTarget* target, CVrtTrapEntry** out);
