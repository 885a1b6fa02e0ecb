// What both registry implementations share.
#include "platform/registry.h"

namespace crovanta::platform {

std::string InvalidRegistryTypeText(const std::string& name) {
  return "Invalid data type for '" + name + "'";
}

}  // namespace crovanta::platform
