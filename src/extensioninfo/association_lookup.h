#pragma once
// The registry's file associations of an extension: the per-user choice under
// HKEY_CURRENT_USER, the system class under HKEY_CLASSES_ROOT, and the command
// templates and icon they lead to. Each step reads the registry anew through
// its own reader and keeps nothing. A value of a type that holds no text
// raises platform::RegistryError.
#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "platform/shell.h"

namespace crovanta::extensioninfo {

struct AssociationRecord {
  bool found = false;
  std::string command;  // the command template; "" when none was found
  std::string iconPath;
  std::int32_t iconIndex = 0;
};

struct UserChoice {
  bool found = false;
  std::string className;           // "ProgID"
  std::string applicationCommand;  // of the per-user "Application"
  std::string classCommand;        // of the per-user class
};

struct ExtensionClass {
  bool found = false;
  std::string className;
  std::string perceivedType;
  std::string classCommand;
  std::string perceivedTypeCommand;
};

class AssociationLookup {
 public:
  AssociationLookup(const platform::Registry& registry, const platform::Shell& shell)
      : registry_(registry), shell_(shell) {}

  // `extension` with its leading dot, such as ".htm".
  AssociationRecord GetExtensionInfo(const std::string& extension) const;
  UserChoice ReadUserChoice(const std::string& extension) const;
  ExtensionClass ReadExtensionClass(const std::string& extension) const;
  // The command template of the class key `classPath` below HKEY_CLASSES_ROOT:
  // the verb its shell key names, else "open", else "opennew". "" when there is none.
  std::string ReadClassCommand(const std::string& classPath) const;

 private:
  const platform::Registry& registry_;
  const platform::Shell& shell_;
};

}  // namespace crovanta::extensioninfo
