#include "imaging/formats/jpeg_error_trap.h"

#include "imaging/image_error.h"

namespace crovanta {
namespace {

[[noreturn]] void LeaveWithMessage(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
  trap->messageCode = cinfo->err->msg_code;
  std::longjmp(trap->jump, 1);
}

void OnJpegErrorExit(j_common_ptr cinfo) { LeaveWithMessage(cinfo); }

// Warnings pass, as the library means them to, except one: a file that ends
// before its picture does would otherwise be filled up with grey and pass as whole.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) LeaveWithMessage(cinfo);
}

void IgnoreOutput(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
  jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
  manager->error_exit = OnJpegErrorExit;
  manager->emit_message = OnJpegMessage;
  manager->output_message = IgnoreOutput;
  return manager;
}

void LeaveJpegTrap(JpegErrorTrap& trap, const char* message) {
  trap.ownMessage = message;
  std::longjmp(trap.jump, 1);
}

void LeaveJpegTrapAs(JpegErrorTrap& trap, const JpegErrorTrap& caught) {
  trap.messageCode = caught.messageCode;
  trap.ownMessage = caught.ownMessage;
  std::longjmp(trap.jump, 1);
}

void ThrowJpegError(const JpegErrorTrap& trap) {
  if (trap.ownMessage) throw ImageError(trap.ownMessage);
  throw ImageError("JPEG error #" + std::to_string(trap.messageCode));
}

}  // namespace crovanta
