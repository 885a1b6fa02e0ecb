#include "imaging/formats/jpeg_error_trap.h"

#include <string>

#include "imaging/formats/read_damage.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

[[noreturn]] void LeaveWithMessage(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
  trap->messageCode = cinfo->err->msg_code;
  std::longjmp(trap->jump, 1);
}

void OnJpegErrorExit(j_common_ptr cinfo) { LeaveWithMessage(cinfo); }

// What the user is told of a picture decoded past damaged data, or nothing
// for a warning that loses no pixel.
std::string DamageNote(int code) {
  const std::string number = " (JPEG warning #" + std::to_string(code) + ")";
  switch (code) {
    case JWRN_HIT_MARKER:
      return "decoded with damage: its data ends early, the rest of the picture is grey" + number;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      return "decoded with damage: its data is corrupt, part of the picture is lost" + number;
    default: return "";
  }
}

// Warnings pass, as the library means them to, except one: a file that ends
// before its picture does would otherwise be filled up with grey and pass as
// whole. A scan whose data stops short (at a marker) or turns corrupt is
// decoded past, with grey for what is lost, and noted for the user.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) LeaveWithMessage(cinfo);
  auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
  if (!trap->damage) return;
  // Nothing may be thrown through the library's frames.
  try {
    const std::string note = DamageNote(cinfo->err->msg_code);
    if (!note.empty()) trap->damage->Note(note);
  } catch (...) {
  }
}

void IgnoreOutput(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorTrap(JpegErrorTrap& trap) {
  trap.damage = ReadDamage::Current();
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
