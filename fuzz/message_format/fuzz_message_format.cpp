// The message formatter with any format (the resource library's formats are
// translated texts) and any arguments: it must never read an argument that
// was not passed, never write past its buffer, and agree with itself between
// the growing and the bounded form. Number texts of any value, divisor and
// type must come out whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "constraints/message_format.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // Header: argument count (0-4), kinds, a capacity, a divisor and a type.
  const std::size_t count = data[0] % 5;
  const uint8_t kinds = data[1];
  const std::size_t capacity = data[2];
  LONG divisor = 0;
  std::memcpy(&divisor, data + 3, 4);
  const WORD type = data[7];
  data += 8;
  size -= 8;
  std::u16string format(size / 2, u'\0');
  std::memcpy(format.data(), data, format.size() * 2);
  const std::u16string texts[4] = {u"alpha", u"", u"%s%d", u"delta"};
  std::vector<FormatArg> args;
  for (std::size_t i = 0; i < count; ++i) {
    if (kinds & (1u << i)) args.emplace_back(texts[i].c_str());
    else args.emplace_back(static_cast<LONG>(kinds * 1000003u * (i + 1)));
  }
  std::u16string grown;
  const bool ok = FormatPositional(&grown, format.c_str(), args.data(), args.size());
  Check(ok || grown.empty());
  // The bounded form, with canaries behind the bound.
  std::vector<WCHAR> buffer(capacity + 8, u'#');
  const int n = FormatPositional(buffer.data(), capacity, format.c_str(), args.data(), args.size());
  for (std::size_t i = capacity; i < buffer.size(); ++i) Check(buffer[i] == u'#');
  if (ok && grown.size() < capacity) {
    Check(n == static_cast<int>(grown.size()));
    Check(std::u16string(buffer.data()) == grown);
  } else {
    Check(n == 0);
    Check(capacity == 0 || buffer[0] == u'\0');
  }
  // A number text.
  ITEMVALUE v{};
  std::memcpy(&v.dw, &divisor, 4);
  v.dw ^= static_cast<DWORD>(kinds) << 24;
  std::u16string number;
  if (type != ITEMTYPE_WTEXT && FormatValueText((kinds & 1) != 0, &number, divisor, type, &v)) {
    Check(!number.empty());
    for (char16_t c : number) Check(c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'));
  }
  return 0;
}
