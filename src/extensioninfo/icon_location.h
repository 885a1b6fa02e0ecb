#pragma once
// The icon of an association: a path and an index, from the first of the
// classes' DefaultIcon keys that holds a value, else from the command template.
#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "platform/shell.h"

namespace crovanta::extensioninfo {

struct IconLocation {
  std::string path;
  std::int32_t index = 0;
};

struct IconSources {
  std::string userClass;
  std::string systemClass;
  std::string perceivedType;
  std::string commandTemplate;
};

// Tries, in order: the per-user class (its DefaultIcon, else that of the CLSID
// it names), the system class likewise, the perceived type's DefaultIcon, and
// last the command template itself.
IconLocation FindIconLocation(const platform::Registry& registry, const platform::Shell& shell,
                              const IconSources& sources);

// An icon text "path,index" taken apart: lower-cased, the path cut behind the
// file name that follows its first ".", freed of double quotes, expanded and
// looked up in the system folders when it names no directory (kept bare when
// not found there). The index is 0 unless a whole number follows the comma.
IconLocation ParseIconText(const platform::Shell& shell, const std::string& text);

}  // namespace crovanta::extensioninfo
