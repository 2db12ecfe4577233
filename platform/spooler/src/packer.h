// Lays out what a spooler query returns: an array of fixed records at the
// start of the caller's buffer, the texts and blobs they point to behind
// them. The size is known before anything is written, so the two-call
// protocol (ask the size, then read) answers from the same code.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "win/base.h"

namespace pxl::spooler {

class Packer {
 public:
  // Adds one fixed record (all records of one answer have the same type).
  template <class T>
  std::size_t Add(const T& record) {
    std::size_t index = records_.size();
    const auto* p = reinterpret_cast<const BYTE*>(&record);
    records_.emplace_back(p, p + sizeof(T));
    return index;
  }
  // The pointer field at `offset` of record `index` will point at a copy of
  // `text` with its NUL (a null pointer when `present` is false).
  void Text(std::size_t index, std::size_t offset, std::u16string_view text, bool present = true);
  // The same for raw bytes (a DEVMODE, a list of texts); empty means null.
  void Bytes(std::size_t index, std::size_t offset, std::vector<BYTE> bytes);

  DWORD Needed() const;
  // Writes the answer when it fits; otherwise sets *needed and answers
  // ERROR_INSUFFICIENT_BUFFER. Returns the Windows error (0 on success).
  DWORD Write(LPBYTE out, DWORD size, LPDWORD needed);

 private:
  struct Var {
    std::size_t index;
    std::size_t offset;
    std::vector<BYTE> bytes;
  };
  std::vector<std::vector<BYTE>> records_;
  std::vector<Var> vars_;
};

}  // namespace pxl::spooler
