// The driver's help file as the sheets look for it: the "Help File" value
// of the model's driver key, and what a help request asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/modeldb.h"
#include "model/model_query.h"
#include "win/winreg.h"
#include "user/test_driver.h"

namespace uitest {

// The model name of a printer's model, the name its driver key bears.
inline std::u16string ModelNameOf(HANDLE printer) {
  MODELDB* model = OpenPrinterModelData(printer);
  int error = 0;
  LPWSTR name = model != nullptr ? GetModelName(model, &error) : nullptr;
  const std::u16string text = name != nullptr ? name : u"";
  FreeModelMemory(name);
  ClosePrinterModelData(model);
  return text;
}

inline void RegisterHelpFile(const std::u16string& model, const std::u16string& file) {
  const std::u16string key =
      u"System\\CurrentControlSet\\Control\\Print\\Environments\\windows NT x86\\Drivers\\Version-3\\" + model;
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, u"Help File", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                           static_cast<DWORD>((file.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(h);
}

// The help id a request's table gives a control (0 when it has none).
inline DWORD HelpIdOf(const pxl::user::HelpRequest& request, DWORD control) {
  const auto* pairs = reinterpret_cast<const DWORD*>(request.data);
  for (; pairs != nullptr && pairs[0] != 0; pairs += 2)
    if (pairs[0] == control) return pairs[1];
  return 0;
}

}  // namespace uitest
