// The in-memory registry: the stand-in for the system's registry in tests and on Linux.
#include "platform/memory_registry.h"

namespace crovanta::platform {

namespace {

// Works byte by byte without the locale, so the UTF-8 bytes of other letters pass unchanged.
std::string FoldCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// The form under which a key is stored: no "\" at either end, case folded.
std::string KeyName(const std::string& path) {
  // An empty path, or one of backslashes alone, names the root key itself as "".
  const auto first = path.find_first_not_of('\\');
  if (first == std::string::npos) {
    return {};
  }
  // Inner backslashes stay: "\Software\Classes\" becomes "software\classes".
  const auto last = path.find_last_not_of('\\');
  return FoldCase(path.substr(first, last - first + 1));
}

using KeyMap = std::map<std::pair<RegistryRoot, std::string>, MemoryRegistry::Key>;

// Borrows the registry's map, so the registry must outlive its readers. Map entries do not move
// when others are added, which keeps openKey_ valid while the registry is still being filled.
class MemoryRegistryReader : public RegistryReader {
 public:
  MemoryRegistryReader(const KeyMap& keys, RegistryRoot root) : keys_(keys), root_(root) {}

  bool KeyExists(const std::string& path) const override {
    return keys_.contains({root_, KeyName(path)});
  }

  bool OpenKeyForReading(const std::string& path) override {
    // Closed first, so after a failed open ReadString gives "" instead of values from the previous
    // key.
    CloseKey();
    const auto found = keys_.find({root_, KeyName(path)});
    if (found == keys_.end() || !found->second.openable) {
      return false;
    }
    openKey_ = &found->second;
    return true;
  }

  void CloseKey() override { openKey_ = nullptr; }

  std::string ReadString(const std::string& name) const override {
    if (openKey_ == nullptr) {
      return {};
    }
    const auto found = openKey_->values.find(FoldCase(name));
    if (found == openKey_->values.end()) {
      return {};
    }
    if (!found->second.isString) {
      // The error carries the name as the caller spelled it, not the folded one.
      throw RegistryError(InvalidRegistryTypeText(name));
    }
    return found->second.text;
  }

 private:
  const KeyMap& keys_;
  RegistryRoot root_;
  const MemoryRegistry::Key* openKey_ = nullptr;
};

}  // namespace

// Indexing the map creates what is missing and leaves existing keys with their values. For "A\B\C"
// it visits "a" and "a\b" in the loop, then returns "a\b\c".
MemoryRegistry::Key& MemoryRegistry::KeyAt(RegistryRoot root, const std::string& path) {
  const std::string name = KeyName(path);
  for (auto slash = name.find('\\'); slash != std::string::npos;
       slash = name.find('\\', slash + 1)) {
    keys_[{root, name.substr(0, slash)}];
  }
  return keys_[{root, name}];
}

void MemoryRegistry::AddKey(RegistryRoot root, const std::string& path) { KeyAt(root, path); }

void MemoryRegistry::SetString(RegistryRoot root, const std::string& path,
                               const std::string& name, const std::string& value) {
  // Replaces an earlier value whole, its type included, even if that was set under another case.
  KeyAt(root, path).values[FoldCase(name)] = Value{true, value};
}

void MemoryRegistry::SetNumber(RegistryRoot root, const std::string& path,
                               const std::string& name, unsigned value) {
  KeyAt(root, path).values[FoldCase(name)] = Value{false, std::to_string(value)};
}

void MemoryRegistry::DenyOpening(RegistryRoot root, const std::string& path) {
  // Creates the key if needed; the keys below it can still be opened.
  KeyAt(root, path).openable = false;
}

std::unique_ptr<RegistryReader> MemoryRegistry::OpenReader(RegistryRoot root) const {
  return std::make_unique<MemoryRegistryReader>(keys_, root);
}

}  // namespace crovanta::platform
