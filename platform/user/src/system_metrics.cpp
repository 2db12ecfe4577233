// The system's measures: the stated screen's size and the sizes of icons.
#include "gdi/screen.h"
#include "user/winuser.h"

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return gdi::kScreenWidth;
    case SM_CYSCREEN: return gdi::kScreenHeight;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}
