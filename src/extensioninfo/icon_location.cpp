#include "extensioninfo/icon_location.h"

#include <charconv>
#include <optional>

#include "extensioninfo/program_paths.h"
#include "extensioninfo/text_rules.h"

namespace crovanta::extensioninfo {

namespace {

using platform::RegistryRoot;

// The whole text must be a number: "-101" gives -101, while "3 x", "+3", an empty text and a
// number too large for 32 bits give 0.
std::int32_t IconIndex(const std::string& text) {
  std::int32_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  return error == std::errc() && end == text.data() + text.size() ? index : 0;
}

// The file part of an icon path: up to the first blank behind its first ".",
// else through the first double quote behind it; "" without any ".".
std::string IconFilePart(const std::string& path) {
  const std::size_t dot = path.find('.');
  if (dot == std::string::npos) {
    return {};
  }
  // Blanks before the first "." are kept, so "c:\program files\view.exe" /s is cut behind the
  // closing quote, not inside the folder name.
  const std::size_t blank = path.find(' ', dot);
  if (blank != std::string::npos) {
    return path.substr(0, blank);
  }
  const std::size_t quote = path.find('"', dot);
  return quote == std::string::npos ? path : path.substr(0, quote + 1);
}

std::string WithoutQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

std::string Unquoted(const std::string& text) {
  // The size test keeps a lone double quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

class IconSearch {
 public:
  // Only references are kept, so the sources must outlive the search; FindIconLocation uses it up
  // within one call.
  IconSearch(const platform::Registry& registry, const platform::Shell& shell,
             const IconSources& sources)
      : registry_(registry), shell_(shell), sources_(sources) {}

  IconLocation Find() const {
    for (const std::string* className : {&sources_.userClass, &sources_.systemClass}) {
      if (auto icon = ClassIcon(*className)) {
        return *icon;
      }
    }
    if (!sources_.perceivedType.empty()) {
      if (auto icon = OwnIcon("SystemFileAssociations\\" + sources_.perceivedType)) {
        return *icon;
      }
    }
    return ParseIconText(shell_, sources_.commandTemplate);
  }

 private:
  std::optional<IconLocation> ClassIcon(const std::string& className) const {
    if (className.empty()) {
      return std::nullopt;
    }
    if (auto icon = OwnIcon(className)) {
      return icon;
    }
    const std::string classId = DefaultValue("\\" + className + "\\CLSID");
    if (classId.empty()) {
      return std::nullopt;
    }
    // Unlike a class's own value, this one is parsed directly, without the "%" rule of OwnIcon.
    const std::string value = DefaultIconValue("\\CLSID\\" + classId);
    if (value.empty()) {
      return std::nullopt;
    }
    return ParseIconText(shell_, value);
  }

  // A class's own DefaultIcon; a value starting with "%" stands for the
  // document, so the template's program takes its place.
  std::optional<IconLocation> OwnIcon(const std::string& keyPath) const {
    const std::string value = DefaultIconValue("\\" + keyPath);
    if (value.empty()) {
      return std::nullopt;
    }
    if (value.starts_with('%')) {
      const std::string program = ParseIconText(shell_, sources_.commandTemplate).path;
      return IconLocation{program.empty() ? "%1" : program, 0};
    }
    return ParseIconText(shell_, value);
  }

  // Variables are expanded before OwnIcon looks for a leading "%", so a value such as
  // "%SystemRoot%\a.dll" is not taken for the document once its variable is replaced.
  std::string DefaultIconValue(const std::string& keyPath) const {
    return ExpandEnvText(shell_, Trim(Unquoted(DefaultValue(keyPath + "\\DefaultIcon"))));
  }

  std::string DefaultValue(const std::string& keyPath) const {
    const auto reader = registry_.OpenReader(RegistryRoot::ClassesRoot);
    // A key that cannot be opened counts the same as an empty default value.
    if (!reader->OpenKeyForReading(keyPath)) {
      return {};
    }
    return reader->ReadString("");
  }

  const platform::Registry& registry_;
  const platform::Shell& shell_;
  const IconSources& sources_;
};

}  // namespace

// As an example, "C:\App\View.dll,-5" gives the path "c:\app\view.dll" and the index -5.
IconLocation ParseIconText(const platform::Shell& shell, const std::string& text) {
  const std::string lower = LowerAscii(text);
  const std::size_t comma = lower.find(',');
  IconLocation icon;
  if (comma != std::string::npos) {
    icon.index = IconIndex(Trim(lower.substr(comma + 1)));
  }
  const std::string file = IconFilePart(lower.substr(0, comma));
  // The index survives without a path: "shell32,4" has no "." and gives an empty path with index
  // 4.
  if (file.empty()) {
    return icon;
  }
  icon.path = ExpandEnvText(shell, WithoutQuotes(file));
  if (!HasDirectoryPart(icon.path)) {
    const std::string found = FindInSystemFolders(shell, icon.path);
    if (!found.empty()) {
      icon.path = found;
    }
  }
  return icon;
}

IconLocation FindIconLocation(const platform::Registry& registry, const platform::Shell& shell,
                              const IconSources& sources) {
  return IconSearch(registry, shell, sources).Find();
}

}  // namespace crovanta::extensioninfo
