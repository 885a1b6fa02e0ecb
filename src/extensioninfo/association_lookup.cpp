/*
 * Collects what the registry holds for an extension from two sides, the per-user choice and the
 * system class. Class names read on either side are turned into command templates by
 * ReadClassCommand, and GetExtensionInfo merges the results with the user's values first. The
 * merged command also feeds the icon search, so it has to be settled before the icon is looked
 * for. An absent key shows up as an empty text or an unset found flag, which lets the merge simply
 * pass on to the next source.
 */
#include "extensioninfo/association_lookup.h"

#include "extensioninfo/icon_location.h"

namespace crovanta::extensioninfo {

namespace {

using platform::RegistryReader;
using platform::RegistryRoot;

// Ends in a backslash because the extension, dot included, is appended directly.
constexpr const char* kUserChoiceKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// The verb a shell key stands for: the one its default value names, else
// "open", else "opennew"; "" when it has none of them.
std::string ChosenVerb(RegistryReader& reader, const std::string& shellKey) {
  if (!reader.OpenKeyForReading(shellKey)) {
    return {};
  }
  // Taken whole as the name of one verb key, not as a list of verbs.
  const std::string verb = reader.ReadString("");
  // The caller opens the verb's command key on this same reader next.
  reader.CloseKey();
  // A named verb wins even if it has no key of its own: "open" is then not tried.
  if (!verb.empty()) {
    return verb;
  }
  for (const char* fallback : {"open", "opennew"}) {
    if (reader.KeyExists(shellKey + "\\" + fallback)) {
      return fallback;
    }
  }
  return {};
}

// Returns a reference to one of the given strings or to the static empty one, so it stays valid
// only as long as those strings do.
const std::string& FirstNonEmpty(std::initializer_list<const std::string*> texts) {
  static const std::string none;
  for (const std::string* text : texts) {
    if (!text->empty()) {
      return *text;
    }
  }
  return none;
}

}  // namespace

AssociationRecord AssociationLookup::GetExtensionInfo(const std::string& extension) const {
  const UserChoice user = ReadUserChoice(extension);
  const ExtensionClass system = ReadExtensionClass(extension);
  AssociationRecord record;
  record.found = user.found || system.found;
  // With a user class that has no command and a system class that has one, the system class's
  // command is taken.
  record.command = FirstNonEmpty({&user.applicationCommand, &user.classCommand,
                                  &system.classCommand, &system.perceivedTypeCommand});
  const IconLocation icon = FindIconLocation(
      registry_, shell_, {user.className, system.className, system.perceivedType, record.command});
  record.iconPath = icon.path;
  record.iconIndex = icon.index;
  return record;
}

UserChoice AssociationLookup::ReadUserChoice(const std::string& extension) const {
  const auto reader = registry_.OpenReader(RegistryRoot::CurrentUser);
  const std::string key = kUserChoiceKey + extension;
  if (!reader->KeyExists(key)) {
    return {};
  }
  // A key that cannot be opened reads as one without values.
  reader->OpenKeyForReading(key);
  UserChoice choice;
  choice.found = true;
  choice.className = reader->ReadString("ProgID");
  const std::string application = reader->ReadString("Application");
  reader->CloseKey();
  if (!application.empty()) {
    // An "Application" value of "viewer.exe" leads to the class path "Applications\viewer.exe".
    choice.applicationCommand = ReadClassCommand("Applications\\" + application);
  }
  if (!choice.className.empty()) {
    choice.classCommand = ReadClassCommand(choice.className);
  }
  return choice;
}

ExtensionClass AssociationLookup::ReadExtensionClass(const std::string& extension) const {
  const auto reader = registry_.OpenReader(RegistryRoot::ClassesRoot);
  if (!reader->KeyExists(extension)) {
    return {};
  }
  reader->OpenKeyForReading(extension);
  ExtensionClass result;
  result.found = true;
  result.className = reader->ReadString("");
  result.perceivedType = reader->ReadString("PerceivedType");
  reader->CloseKey();
  if (!result.className.empty()) {
    result.classCommand = ReadClassCommand(result.className);
  }
  if (!result.perceivedType.empty()) {
    result.perceivedTypeCommand =
        ReadClassCommand("SystemFileAssociations\\" + result.perceivedType);
  }
  return result;
}

std::string AssociationLookup::ReadClassCommand(const std::string& classPath) const {
  const auto reader = registry_.OpenReader(RegistryRoot::ClassesRoot);
  const std::string classKey = "\\" + classPath;
  const std::string shellKey = classKey + "\\shell";
  if (!reader->KeyExists(classKey) || !reader->KeyExists(shellKey)) {
    return {};
  }
  const std::string verb = ChosenVerb(*reader, shellKey);
  if (verb.empty()) {
    return {};
  }
  // For class path "htmlfile" and verb "open" this is "\htmlfile\shell\open\command", whose
  // default value is the template.
  if (!reader->OpenKeyForReading(shellKey + "\\" + verb + "\\command")) {
    return {};
  }
  return reader->ReadString("");
}

}  // namespace crovanta::extensioninfo
