// Windows: the browser of the ".htm" associations, started through the shell.
#include "extensioninfo/open_url_by_association.h"
#include "extensioninfo/open_url_in_browser.h"

namespace crovanta {

bool OpenUrlInBrowser(const std::string& address) {
  return extensioninfo::OpenUrlByAssociation(address, platform::SystemRegistry(),
                                             platform::SystemShell());
}

}  // namespace crovanta
