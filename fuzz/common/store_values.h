// The values of a settings store as another program, a hand edit or a
// saver that died half-way leaves them: any names (the store's own, its
// check and backup values, others), any types and any bytes, in a
// registry key and its subkeys or in a printer's data.
//
// Input, for each value: u8 subkey (an index into the target's subkeys;
// past them, the key itself), u8 name (an index into the target's names;
// past them, u8 count and that many UTF-16 characters follow), u8 type
// (an index into kStoreValueTypes), u16 byte count, the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "input_reader.h"
#include "registry_value.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace fuzzcommon {

inline constexpr DWORD kStoreValueTypes[] = {REG_BINARY, REG_DWORD, REG_SZ,        REG_NONE,
                                             REG_QWORD,  REG_MULTI_SZ, REG_EXPAND_SZ};

struct StoreValue {
  std::u16string subkey;  // empty: the key itself
  std::u16string name;
  DWORD type = REG_NONE;
  std::string bytes;
};

inline std::vector<StoreValue> ReadStoreValues(InputReader& in, const std::vector<std::u16string>& subkeys,
                                               const std::vector<std::u16string>& names, std::size_t most) {
  std::vector<StoreValue> values;
  while (values.size() < most && in.Has(5)) {
    StoreValue v;
    const std::size_t subkey = in.U8();
    if (subkey < subkeys.size()) v.subkey = subkeys[subkey];
    const std::size_t name = in.U8();
    if (name < names.size()) {
      v.name = names[name];
    } else {
      for (std::size_t n = in.U8(); n > 0 && in.Has(2); --n) v.name.push_back(static_cast<char16_t>(in.U16()));
    }
    v.type = kStoreValueTypes[in.U8() % std::size(kStoreValueTypes)];
    const std::vector<std::uint8_t> bytes = in.Take(in.U16());
    v.bytes.assign(bytes.begin(), bytes.end());
    values.push_back(std::move(v));
  }
  return values;
}

// Under HKEY_LOCAL_MACHINE\<key>.
inline void WriteStoreValues(const std::u16string& key, const std::vector<StoreValue>& values) {
  for (const StoreValue& v : values) {
    const std::u16string path = v.subkey.empty() ? key : key + u"\\" + v.subkey;
    SetRegistryValue(HKEY_LOCAL_MACHINE, path.c_str(), v.name.c_str(), v.type, v.bytes);  // a refusal is no value
  }
}

// The key under HKEY_LOCAL_MACHINE emptied, then the input's values in it.
inline void ReplaceStoreValues(const std::u16string& key, InputReader& in, const std::vector<std::u16string>& subkeys,
                               const std::vector<std::u16string>& names, std::size_t most) {
  const std::vector<StoreValue> values = ReadStoreValues(in, subkeys, names, most);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  WriteStoreValues(key, values);
}

// In the printer's data (no subkeys there).
inline void WritePrinterValues(HANDLE printer, const std::vector<StoreValue>& values) {
  for (const StoreValue& v : values) {
    std::u16string name = v.name;
    // A value the spooler refuses is no value.
    SetPrinterDataW(printer, name.data(), v.type, reinterpret_cast<BYTE*>(const_cast<char*>(v.bytes.data())),
                    static_cast<DWORD>(v.bytes.size()));
  }
}

}  // namespace fuzzcommon
