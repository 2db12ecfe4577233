/*
 * Builds a spooler answer in two passes: Needed adds up the fixed records, rounds that up to 8
 * bytes, then adds each variable part and rounds up again after each one. Write copies the
 * variable parts behind the records, stores their addresses into the record bytes, and only then
 * copies the records out.
 */
#include "packer.h"

#include "win/errors.h"

namespace pxl::spooler {
namespace {
// Rounds up to a multiple of 8, so 13 becomes 16 and 16 stays 16.
std::size_t Align(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
}  // namespace

void Packer::Text(std::size_t index, std::size_t offset, std::u16string_view text, bool present) {
  if (!present) return;
  std::vector<BYTE> bytes((text.size() + 1) * sizeof(WCHAR), 0);
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size() * sizeof(WCHAR));
  vars_.push_back(Var{index, offset, std::move(bytes)});
}

void Packer::Bytes(std::size_t index, std::size_t offset, std::vector<BYTE> bytes) {
  if (bytes.empty()) return;
  vars_.push_back(Var{index, offset, std::move(bytes)});
}

DWORD Packer::Needed() const {
  std::size_t n = 0;
  for (const auto& r : records_) n += r.size();
  n = Align(n);
  for (const auto& v : vars_) n = Align(n + v.bytes.size());
  return static_cast<DWORD>(n);
}

DWORD Packer::Write(LPBYTE out, DWORD size, LPDWORD needed) {
  DWORD need = Needed();
  if (needed) *needed = need;
  if (!out || size < need) return ERROR_INSUFFICIENT_BUFFER;
  std::size_t pos = 0;
  std::vector<std::size_t> starts;
  for (const auto& r : records_) {
    starts.push_back(pos);
    pos += r.size();
  }
  pos = Align(pos);
  for (auto& v : vars_) {
    BYTE* target = out + pos;
    std::memcpy(target, v.bytes.data(), v.bytes.size());
    // Patches the pointer field inside the stored record, which is why the records are copied to
    // the buffer last.
    std::memcpy(records_[v.index].data() + v.offset, &target, sizeof target);
    pos = Align(pos + v.bytes.size());
  }
  for (std::size_t i = 0; i < records_.size(); ++i) std::memcpy(out + starts[i], records_[i].data(), records_[i].size());
  return ERROR_SUCCESS;
}

}  // namespace pxl::spooler
