#pragma once
// A registry held in memory: keys and values set up by the caller, read back
// through the same reader as the system's registry. Key and value names are
// compared without regard to the case of A to Z, as the system's registry does.
#include <map>
#include <string>

#include "platform/registry.h"

namespace crovanta::platform {

class MemoryRegistry : public Registry {
 public:
  // Creates the key and every key above it.
  void AddKey(RegistryRoot root, const std::string& path);
  // Creates the key as needed and sets a string value (`name` "" is the default value).
  void SetString(RegistryRoot root, const std::string& path, const std::string& name,
                 const std::string& value);
  // Sets a value of a type that holds no text (a number).
  void SetNumber(RegistryRoot root, const std::string& path, const std::string& name,
                 unsigned value);
  // The key stays visible but refuses to be opened, like a key without read rights.
  void DenyOpening(RegistryRoot root, const std::string& path);

  std::unique_ptr<RegistryReader> OpenReader(RegistryRoot root) const override;

  struct Value {
    bool isString = true;
    std::string text;
  };
  struct Key {
    bool openable = true;
    std::map<std::string, Value> values;  // by folded name
  };

 private:
  Key& KeyAt(RegistryRoot root, const std::string& path);

  // Keys by root and folded path without leading or trailing "\".
  std::map<std::pair<RegistryRoot, std::string>, Key> keys_;
};

}  // namespace crovanta::platform
