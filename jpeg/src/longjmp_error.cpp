/*
 * Sets up a libjpeg error manager whose error exit jumps back to the caller's setjmp mark and
 * whose message hooks do nothing, so no text is ever printed or formatted.
 */
#include "longjmp_error.h"

namespace pxljpeg {
namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  // Casting cinfo->err back works because pub is the first member of longjmp_error_mgr; control
  // never returns from here.
  std::longjmp(reinterpret_cast<longjmp_error_mgr*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}
void FormatMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

// Only the message code and warning count are cleared; the manager keeps no other state.
void ResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->msg_code = 0;
  cinfo->err->num_warnings = 0;
}

}  // namespace

jpeg_error_mgr* jpeg_longjmp_error(longjmp_error_mgr* err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err->pub);
  pub->error_exit = ErrorExit;
  pub->emit_message = EmitMessage;
  pub->output_message = OutputMessage;
  pub->format_message = FormatMessage;
  pub->reset_error_mgr = ResetErrorMgr;
  pub->trace_level = 0;
  pub->addon_message_table = nullptr;
  pub->first_addon_message = 0;
  pub->last_addon_message = 0;
  return pub;
}

}  // namespace pxljpeg
