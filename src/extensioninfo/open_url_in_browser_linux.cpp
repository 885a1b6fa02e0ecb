// Linux: the desktop's default application for HTML files.
#include "extensioninfo/open_url_in_browser.h"
#include "platform/html_handler_linux.h"

namespace crovanta {

bool OpenUrlInBrowser(const std::string& address) {
  return platform::OpenWithDefaultHtmlApplication(address);
}

}  // namespace crovanta
