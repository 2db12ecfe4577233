// A libjpeg error manager that turns every error into a jump back to the
// caller's return point, and produces no message texts.
#pragma once

#include <csetjmp>
#include <cstdio>

#include "win/base.h"
// After win/base.h: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace pxljpeg {

struct longjmp_error_mgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;  // marked by the caller with setjmp before any libjpeg call
};

// Fills `err` and answers its libjpeg part, to be attached as `cinfo->err`.
// An error exit returns to `err->jump` with the value 1.
jpeg_error_mgr* jpeg_longjmp_error(longjmp_error_mgr* err);

}  // namespace pxljpeg
