#pragma once
// Read-only access to the registry's file associations. Every lookup step
// opens its own reader on one root key and drops it when the step ends; the
// association rules run unchanged over the system's registry on Windows and
// over an in-memory one (memory_registry.h) in tests and on Linux.
//
// Key paths are relative to the root key; a leading "\" is allowed and means
// the same. Texts are UTF-8.
#include <memory>
#include <stdexcept>
#include <string>

namespace crovanta::platform {

enum class RegistryRoot { CurrentUser, ClassesRoot };

// A value exists but holds no text (neither a plain nor an expandable string).
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One reader over one root key, with at most one key open at a time.
class RegistryReader {
 public:
  virtual ~RegistryReader() = default;

  virtual bool KeyExists(const std::string& path) const = 0;
  // Opens `path` for reading, closing the key opened before; false when it
  // cannot be opened.
  virtual bool OpenKeyForReading(const std::string& path) = 0;
  virtual void CloseKey() = 0;
  // A string value of the open key; `name` "" reads the key's default value.
  // A missing value, or no open key, reads as "". Throws RegistryError when
  // the value is not of a string type.
  virtual std::string ReadString(const std::string& name) const = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::unique_ptr<RegistryReader> OpenReader(RegistryRoot root) const = 0;
};

// The registry of the running system: the real one on Windows (read with
// KEY_READ), an empty one on Linux, where associations come from the desktop.
const Registry& SystemRegistry();

// The error text for the value `name` that holds no text.
std::string InvalidRegistryTypeText(const std::string& name);

}  // namespace crovanta::platform
