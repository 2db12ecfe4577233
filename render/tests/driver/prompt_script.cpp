// The message box the driver calls, answered from the test's script.
#include "render_fixture.h"
#include "driver/user_prompt.h"

namespace rendertest {
PromptScript& Prompts() {
  static PromptScript script;
  return script;
}
}  // namespace rendertest

// Exported by the test program, as a user-interface layer would export it.
int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  auto& script = rendertest::Prompts();
  EXPECT_EQ(uType, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
  script.texts.emplace_back(lpText);
  script.captions.emplace_back(lpCaption);
  if (script.answers.empty()) return IDCANCEL;
  int answer = script.answers.front();
  script.answers.erase(script.answers.begin());
  return answer;
}
