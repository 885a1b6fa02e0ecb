// The desktop's web browser, found with GIO and started with GLib's spawn from
// an argument vector; GIO's own launch is not used because it treats the
// address as a URI or file name of its own reading.
#include "extensioninfo/web_browser_linux.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace crovanta::extensioninfo {

namespace {

// Where a browser is registered, best first: as the handler of https
// addresses, of http addresses, of HTML files.
constexpr const char* kWebContentTypes[] = {"x-scheme-handler/https", "x-scheme-handler/http",
                                            "text/html"};

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GStrvRelease {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct GTextRelease {
  void operator()(gchar* text) const { g_free(text); }
};
struct GListRelease {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using OwnedAppInfo = std::unique_ptr<GAppInfo, GObjectRelease>;
using OwnedAppInfoList = std::unique_ptr<GList, GListRelease>;
using OwnedText = std::unique_ptr<gchar, GTextRelease>;

bool IsAddressFieldCode(char code) {
  return code == 'u' || code == 'U' || code == 'f' || code == 'F';
}

// The Exec line split by its quoting rules (GLib's shell-style parsing, which
// only splits: nothing is run).
std::optional<std::vector<std::string>> SplitExecLine(const std::string& execLine) {
  gint count = 0;
  gchar** parts = nullptr;
  if (!g_shell_parse_argv(execLine.c_str(), &count, &parts, nullptr)) {
    return std::nullopt;
  }
  const std::unique_ptr<gchar*, GStrvRelease> owned(parts);
  return std::vector<std::string>(parts, parts + count);
}

// One argument with its field codes handled; `addressPlaced` tells whether an
// earlier field code already took the address. The address is put in as it
// is and never scanned itself.
struct ExpandedArgument {
  std::string text;
  bool hadFieldCode = false;  // "%%" aside
  bool keep = true;
};
ExpandedArgument ExpandFieldCodes(const std::string& argument, const std::string& address,
                                  bool& addressPlaced) {
  ExpandedArgument result;
  bool holdsAddress = false;
  for (std::size_t at = 0; at < argument.size(); ++at) {
    if (argument[at] != '%' || at + 1 == argument.size()) {
      result.text += argument[at];
      continue;
    }
    const char code = argument[++at];
    if (code == '%') {
      result.text += '%';
    } else {
      result.hadFieldCode = true;
      if (IsAddressFieldCode(code) && !addressPlaced) {
        result.text += address;
        addressPlaced = holdsAddress = true;
      }
    }
  }
  // An argument that was nothing but dropped field codes goes away whole.
  result.keep = holdsAddress || !result.hadFieldCode || !result.text.empty();
  return result;
}

std::string DesktopEntryString(GAppInfo* info, const char* key) {
  if (!G_IS_DESKTOP_APP_INFO(info)) {
    return {};
  }
  const OwnedText value(g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(info), key));
  return value ? std::string(value.get()) : std::string();
}

bool DesktopEntryFlag(GAppInfo* info, const char* key) {
  return G_IS_DESKTOP_APP_INFO(info) &&
         g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(info), key);
}

// A handler we can start with an address: it runs without a terminal (a
// terminal program started detached shows nothing and writes into ours) and
// its Exec line names a program.
bool CanShowPages(GAppInfo* info) {
  const char* execLine = g_app_info_get_commandline(info);
  return !DesktopEntryFlag(info, "Terminal") && execLine != nullptr &&
         DesktopEntryArguments(execLine, "").has_value();
}

// The first handler that can show pages among those that list `contentType`
// themselves, the desktop's default for it first. GIO's default alone is not
// enough: for "text/html" it falls back to handlers of the parent type
// "text/plain", which are text editors.
OwnedAppInfo WebHandlerFor(const char* contentType) {
  const OwnedAppInfoList listing(g_app_info_get_recommended_for_type(contentType));
  const OwnedAppInfo preferred(g_app_info_get_default_for_type(contentType, FALSE));
  GAppInfo* chosen = nullptr;
  for (GList* item = listing.get(); item != nullptr; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    if (!CanShowPages(info)) continue;
    if (preferred && g_app_info_equal(info, preferred.get())) {
      chosen = info;
      break;
    }
    if (chosen == nullptr) chosen = info;
  }
  return OwnedAppInfo(chosen ? G_APP_INFO(g_object_ref(chosen)) : nullptr);
}

OwnedAppInfo WebBrowser() {
  for (const char* contentType : kWebContentTypes) {
    if (OwnedAppInfo handler = WebHandlerFor(contentType)) return handler;
  }
  return nullptr;
}

// Starts the program without waiting for it; GLib reaps it, so it leaves no zombie.
bool Spawn(std::vector<std::string> arguments, const std::string& workingFolder) {
  std::vector<gchar*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  return g_spawn_async(workingFolder.empty() ? nullptr : workingFolder.c_str(), argv.data(),
                       nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

std::optional<std::vector<std::string>> DesktopEntryArguments(const std::string& execLine,
                                                              const std::string& address) {
  const auto parts = SplitExecLine(execLine);
  if (!parts) {
    return std::nullopt;
  }
  std::vector<std::string> arguments;
  bool addressPlaced = false;
  for (const std::string& part : *parts) {
    ExpandedArgument expanded = ExpandFieldCodes(part, address, addressPlaced);
    // The program comes from the line itself, never from a field code.
    if (arguments.empty() && (expanded.hadFieldCode || expanded.text.empty())) {
      return std::nullopt;
    }
    if (expanded.keep) {
      arguments.push_back(std::move(expanded.text));
    }
  }
  if (arguments.empty()) {
    return std::nullopt;
  }
  if (!addressPlaced) {
    arguments.push_back(address);
  }
  return arguments;
}

bool OpenInWebBrowser(const std::string& address) {
  const OwnedAppInfo browser = WebBrowser();
  if (!browser) {
    return false;
  }
  auto arguments = DesktopEntryArguments(g_app_info_get_commandline(browser.get()), address);
  if (!arguments) {
    return false;
  }
  return Spawn(std::move(*arguments), DesktopEntryString(browser.get(), "Path"));
}

}  // namespace crovanta::extensioninfo
