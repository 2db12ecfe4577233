// The shell's entry that opens a document or an address with its program.
// There is no such program on this system: ShellExecuteW records the
// request (see pxl::user::ShellRequests) and opens nothing; it answers as
// the tests set it (above 32 for "opened").
#pragma once

#include "user/winuser.h"

inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT show);
