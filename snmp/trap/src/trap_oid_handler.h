// A trap-identifier handler: the registrations that want traps under one
// identifier prefix from one printer, and that prefix's subscription row.
#pragma once

#include <string>
#include <vector>

#include "trap_handler.h"

class CVrtTrapOidHandler final : public CVrtTrapHandler {
 public:
  CVrtTrapOidHandler() = default;

  // Appends the entry; -2 for NULL, -7 before the entry list is made.
  NVrcResult::ECode add(CVrtTrapEntry* entry) override;
  NVrcResult::ECode remove(const IVrtTrapClient* client) override;
  // Makes sure of the subscription row for the client id at the printer
  // (made_row tells whether it had to be made).
  NVrcResult::ECode subscribe(const IVraAgent* printer, int client_id) override;
  NVrcResult::ECode unsubscribe(const IVraAgent* printer, int client_id) override;
  size_t child_count() const override { return entries_ != nullptr ? entries_->size() : 0; }
  ~CVrtTrapOidHandler() override;
  // Asks the trap name for a notification per entry and hands it over.
  void dispatch(const IVraTrapName* name, const char* identifier) override;
  IVrtTrapHandler* create_child(CVrtTrapEntry* entry, NVrcResult::ECode* err) override;
  NVrcResult::ECode create_filter(CVrtTrapEntry* entry) override;
  NVrcResult::ECode create_child_list() override;

  // The prefix's sub-identifier count is 1 plus its dots; -7 when it is
  // already set, -2 for NULL.
  NVrcResult::ECode set_prefix(const char* prefix);
  const std::string& prefix() const { return prefix_; }
  // The subscription index for a client id (remembered as the handler's).
  std::string subscription_index(int client_id);
  // Whether two handlers' subscriptions are the same row at the printer.
  bool same_subscription(const CVrtTrapOidHandler& other) const;
  // Takes an entry back without freeing it (a registration undone).
  void take_back(const CVrtTrapEntry* entry);
  // Whether an entry of the client is here.
  bool holds(const IVrtTrapClient* client) const;
  // Whether the last subscribe made the row (it was not there).
  bool made_row() const { return made_row_; }
  void forget_made_row() { made_row_ = false; }

 private:
  // This prefix's subscription index for the client id.
  NVrcResult::ECode index_for(int client_id, std::string* index);

  std::vector<CVrtTrapEntry*>* entries_ = nullptr;
  bool has_client_id_ = false;
  int client_id_ = 0;
  bool has_prefix_ = false;
  std::string prefix_;
  std::string index_;
  bool made_row_ = false;
};
