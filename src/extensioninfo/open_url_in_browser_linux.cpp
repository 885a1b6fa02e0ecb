// Linux: the desktop's web browser.
#include "extensioninfo/open_url_in_browser.h"
#include "extensioninfo/web_browser_linux.h"

namespace crovanta {

bool OpenUrlInBrowser(const std::string& address) {
  return extensioninfo::OpenInWebBrowser(address);
}

}  // namespace crovanta
