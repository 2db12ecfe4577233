// The three node filters.
#pragma once

#include <cstdint>
#include <string>

#include "trap_handler.h"

// Receivers: a registration belongs to a receiver of its printer's transport
// and, unless it asks for port 0, of its port. Every trap passes.
class CVrtPortFilter final : public IVrtTrapFilter {
 public:
  void release() override;
  // The target's port (when set) and the printer's transport; -2 when the
  // entry lacks a target, a printer or an address.
  NVrcResult::ECode init_from(const CVrtTrapEntry* entry) override;
  bool accepts(const IVrcAddress* sender, const char* identifier) const override;
  bool covers(const CVrtTrapEntry* entry) const override;
  // A receiver's filter: its transport and the port its session is bound to.
  void init(int transport, uint16_t port);

 private:
  bool has_port_ = false;
  uint16_t port_ = 0;
  bool has_transport_ = false;
  int transport_ = 0;
};

// Client-entry handlers: one printer. Registrations are matched by the
// printer's host address and traps by their sender's, both without a port:
// the printer answers requests on its agent port but sends traps from any.
class CVrtClientTypeFilter final : public IVrtTrapFilter {
 public:
  ~CVrtClientTypeFilter() override;
  void release() override;
  // The target's client type and a clone of its printer's address.
  NVrcResult::ECode init_from(const CVrtTrapEntry* entry) override;
  bool accepts(const IVrcAddress* sender, const char* identifier) const override;
  bool covers(const CVrtTrapEntry* entry) const override;
  int client_type() const { return client_type_; }

 private:
  int client_type_ = 2;
  IVrcAddress* address_ = nullptr;
  std::string address_text_;
};

// Trap-identifier handlers: one identifier prefix. A registration joins a
// handler whose node has an instance equal to its identifier text; a trap
// passes when its identifier is the prefix or continues it at a ".".
class CVrtOidPrefixFilter final : public IVrtTrapFilter {
 public:
  ~CVrtOidPrefixFilter() override;
  void release() override;
  // Resolves the target's MIB object id and identifier text into a node;
  // the prefix is the node's identifier followed by its instance.
  NVrcResult::ECode init_from(const CVrtTrapEntry* entry) override;
  bool accepts(const IVrcAddress* sender, const char* identifier) const override;
  bool covers(const CVrtTrapEntry* entry) const override;
  const std::string& prefix() const { return prefix_; }

 private:
  IVraMibNode* node_ = nullptr;
  std::string prefix_;
};

// Whether identifier falls under prefix: equal to it, or continuing it with
// "." (so 1.3.6.1.4.1.9 takes 1.3.6.1.4.1.9.0.12 but not 1.3.6.1.4.1.90).
bool vrt_identifier_under(const char* identifier, const std::string& prefix);
