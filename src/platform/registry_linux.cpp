// Linux has no registry: its browser comes from the desktop's own association
// for HTML files (extensioninfo/web_browser_linux.h), so the association lookup finds nothing here.
#include "platform/memory_registry.h"

namespace crovanta::platform {

const Registry& SystemRegistry() {
  static const MemoryRegistry empty;
  return empty;
}

}  // namespace crovanta::platform
