// The MIB: a database from MIB object ids to object identifiers, and MIB
// requests (a utility's gets or sets) sent to an agent over the engine's
// request session with the agent's community, version and time-outs.
//
// The database of this stand-in holds the printer's client and trap
// subscription tables under the documentation enterprise 1.3.6.1.4.1.32473,
// a few roots that trap targets name their identifiers under, and each trap
// definition id n as 1.3.6.1.4.1.32473.2.n; vra_mib_define adds more. The
// ids are those of NVraMibId below:
//   3880 client row status        1.3.6.1.4.1.32473.1.1.1.1  (INTEGER, RowStatus)
//   3881 client id                1.3.6.1.4.1.32473.1.1.1.2  (INTEGER)
//   3882 client type              1.3.6.1.4.1.32473.1.1.1.3  (INTEGER)
//   3888 subscription row status  1.3.6.1.4.1.32473.1.2.1.1  (INTEGER, RowStatus)
//    100 enterprises              1.3.6.1.4.1
//    101 generic traps            1.3.6.1.6.3.1.1.5
// A client row's instance is its index (1.6.<address>.<port high>.<port
// low> for IP); a subscription row's is <client id>.<length>.<prefix>.
#pragma once

#include "basekit/result.h"
#include "snmpeng/objects.h"
#include "utilkit/mib_utility.h"

namespace NVraMibId {
enum EMibId : int32_t {
  eEnterprises = 100,
  eGenericTraps = 101,
  eClientRowStatus = 3880,
  eClientId = 3881,
  eClientType = 3882,
  eSubscriptionRowStatus = 3888,
};
}  // namespace NVraMibId

// An agent (a printer): where it is and how it is asked.
class IVraAgent {
 public:
  virtual void release() = 0;
  // The agent's address (lent).
  virtual const IVrcAddress* get_address() const = 0;
  virtual NVrcResult::ECode clone(IVraAgent** out) const = 0;
  // A target for a request to the agent (owned by the caller).
  virtual NVrcResult::ECode make_target(IVrsSnmpTarget** out) const = 0;

 protected:
  ~IVraAgent() = default;
};

class IVraMib {
 public:
  virtual void release() = 0;
  // -2 for a group this database does not hold.
  virtual NVrcResult::ECode load_group(int group) = 0;
  // One GetRequest with the utility's gets (resolved first). The last
  // argument is 1. *response is made even when the agent answered an error.
  virtual NVrcResult::ECode get(const IVraAgent* agent, IVraMibUtility* utility, IVraMibResponse** response,
                                int) = 0;
  // One SetRequest with the utility's sets.
  virtual NVrcResult::ECode set(const IVraAgent* agent, IVraMibUtility* utility, IVraMibResponse** response) = 0;
  // Fills the utility's object identifiers from the database, without a
  // request; -2 when one of its ids is unknown.
  virtual NVrcResult::ECode resolve(IVraMibUtility* utility) = 0;

 protected:
  ~IVraMib() = default;
};

extern "C" {
// Ordinal 1.
IVraMib* vra_create_mib(NVrcResult::ECode* err = nullptr);

// An agent at an address (cloned) with its community (copied; the caller
// chooses it, nothing is built in), version (0 v1, 1 v2c), per-try time-out
// in ms and retries. -2 for a NULL address or community.
NVrcResult::ECode vra_create_agent(const IVrcAddress* address, const char* community, int version, int timeout_ms,
                                   int retries, IVraAgent** out);

// Adds or replaces a database entry: MIB object id to dotted identifier.
NVrcResult::ECode vra_mib_define(int id, const char* dotted);
}
