// Creating and replacing files on Linux.
#include "imaging/files/file_system.h"

namespace crovanta {

std::FILE* CreateNewFile(const std::string& path) { return std::fopen(path.c_str(), "wbx"); }

void MoveReplacing(const std::string& from, const std::string& to, std::error_code& error) {
  std::filesystem::rename(PathFromUtf8(from), PathFromUtf8(to), error);
}

}  // namespace crovanta
