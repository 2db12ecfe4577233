// The common part of every target, kept apart so that query_interface can
// hand it out as id 1.
#pragma once

#include "snmpeng/objects.h"

class CVrsSnmpTarget : public virtual IVrsSnmpTarget {
 public:
  void reset() override;
  NVrcResult::ECode set_address(const IVrcAddress* address) override;

 protected:
  CVrsSnmpTarget() = default;
  virtual ~CVrsSnmpTarget();
  // Address, version, time-out, retries and maximum size from target.
  NVrcResult::ECode copy_common(const IVrsSnmpTarget* target);

  int version_ = NVrsVersion::eUnset;
  int timeout_ = -1;
  int retries_ = 0;
  unsigned max_size_ = 0;
  IVrcAddress* address_ = nullptr;
};
