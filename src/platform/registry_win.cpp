// The system's registry, opened with KEY_READ only.
#include "platform/registry.h"
#include "platform/utf16_text_win.h"

namespace crovanta::platform {

namespace {

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

// Paths are relative to the root key; the system calls take them without a leading "\".
std::wstring SubKeyPath(const std::string& path) {
  const auto first = path.find_first_not_of('\\');
  return WideFromUtf8(first == std::string::npos ? std::string() : path.substr(first));
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

HKEY OpenForReading(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, SubKeyPath(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

class SystemRegistryReader : public RegistryReader {
 public:
  explicit SystemRegistryReader(HKEY root) : root_(root) {}
  ~SystemRegistryReader() override { CloseKey(); }
  SystemRegistryReader(const SystemRegistryReader&) = delete;
  SystemRegistryReader& operator=(const SystemRegistryReader&) = delete;

  // A key that refuses reading still exists: its values then read as empty,
  // which is what the association lookup expects of such a key.
  bool KeyExists(const std::string& path) const override {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(root_, SubKeyPath(path).c_str(), 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) {
      RegCloseKey(key);
      return true;
    }
    return status == ERROR_ACCESS_DENIED;
  }

  bool OpenKeyForReading(const std::string& path) override {
    CloseKey();
    openKey_ = OpenForReading(root_, path);
    return openKey_ != nullptr;
  }

  void CloseKey() override {
    if (openKey_ != nullptr) {
      RegCloseKey(openKey_);
      openKey_ = nullptr;
    }
  }

  std::string ReadString(const std::string& name) const override {
    if (openKey_ == nullptr) {
      return {};
    }
    const std::wstring wideName = WideFromUtf8(name);
    DWORD type = REG_NONE;
    DWORD byteCount = 0;
    if (RegQueryValueExW(openKey_, wideName.c_str(), nullptr, &type, nullptr, &byteCount) !=
        ERROR_SUCCESS) {
      return {};
    }
    // The type decides before the size: an empty number is no text either.
    if (!IsTextType(type)) {
      throw RegistryError(InvalidRegistryTypeText(name));
    }
    if (byteCount == 0) {
      return {};
    }
    return Utf8FromWide(ReadText(wideName, byteCount));
  }

 private:
  // The value's text up to its first null; the value may grow between the calls.
  // Room is offered for every byte of the value, an odd last one included, plus
  // a null of our own for a value stored without one.
  std::wstring ReadText(const std::wstring& wideName, DWORD byteCount) const {
    for (;;) {
      const DWORD roomChars = (byteCount + 1) / sizeof(wchar_t);
      std::wstring text(roomChars + 1, L'\0');
      DWORD type = REG_NONE;
      DWORD readBytes = static_cast<DWORD>(roomChars * sizeof(wchar_t));
      const LSTATUS status =
          RegQueryValueExW(openKey_, wideName.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(text.data()), &readBytes);
      if (status == ERROR_MORE_DATA) {
        byteCount = readBytes;
        continue;
      }
      if (status != ERROR_SUCCESS) {
        return {};
      }
      if (!IsTextType(type)) {
        throw RegistryError(InvalidRegistryTypeText(Utf8FromWide(wideName)));
      }
      text.resize(text.find(L'\0'));
      return text;
    }
  }

  HKEY root_;
  HKEY openKey_ = nullptr;
};

class WindowsRegistry : public Registry {
 public:
  std::unique_ptr<RegistryReader> OpenReader(RegistryRoot root) const override {
    return std::make_unique<SystemRegistryReader>(RootKey(root));
  }
};

}  // namespace

const Registry& SystemRegistry() {
  static const WindowsRegistry registry;
  return registry;
}

}  // namespace crovanta::platform
