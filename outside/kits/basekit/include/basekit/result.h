// Result codes shared by the SNMP kits, the engine and the trap listener.
#pragma once

#include <cstdint>

namespace NVrcResult {

enum ECode : int32_t {
  eOk = 0,
  eThreadNotInitialized = -1,
  eBadArgument = -2,
  eOutOfMemory = -3,
  eNotSupported = -5,
  eNodeNotSupported = -6,
  eAlreadySet = -7,
  eNoTranslator = -8,
  eMibSetFailed = -109,
  // Socket library errors.
  eSocketFailed = -200,
  eAddressInUse = -201,
  eBadAddress = -202,
  eTimeout = -203,
  eSendFailed = -204,
  eReceiveFailed = -205,
  // Request and translator errors.
  eTooBig = -210,
  eTooLarge = -211,
  eCannotSplit = -212,
  eUndecodable = -250,
  eOtherRequest = -251,
  // Trap listener errors.
  eHandlerNotSet = -300,
  eNotRegistered = -302,
  eClientTypeMismatch = -304,
};

}  // namespace NVrcResult

// Stores code in *err when err is not NULL.
inline void vrc_set_result(NVrcResult::ECode* err, NVrcResult::ECode code) {
  if (err != nullptr) *err = code;
}
