// The ".htm" association lookups over small in-memory registries.
#include "extensioninfo/association_lookup.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_shell.h"
#include "platform/memory_registry.h"

namespace crovanta::extensioninfo {
namespace {

using platform::MemoryRegistry;
using platform::RegistryError;
using platform::RegistryRoot;

// Each test fills an in-memory registry, runs an AssociationLookup over it and a fake shell, and
// compares the command, icon or error that comes back. The fixture owns both and offers short
// writers for class keys. Two parameterized suites build on it, one for which source of the
// command wins and one for which verb of a class supplies it. The tests that loop over cases give
// each case a registry of its own, so no key or denial carries over to the next.
constexpr const char* kUserHtmKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.htm";

class AssociationLookupTest : public ::testing::Test {
 protected:
  // The command is the unnamed value of the verb's command key: "htmlfile" with "edit" writes to
  // htmlfile\shell\edit\command. The class path may have several levels, as in
  // Applications\app.exe.
  void SetVerbCommand(const std::string& classPath, const std::string& verb,
                      const std::string& command) {
    registry_.SetString(RegistryRoot::ClassesRoot, classPath + "\\shell\\" + verb + "\\command",
                        "", command);
  }
  // Writes no default verb on the shell key, so a lookup reaches this command by falling back to
  // "open".
  void SetVerbCommand(const std::string& classPath, const std::string& command) {
    SetVerbCommand(classPath, "open", command);
  }

  AssociationLookup Lookup() const { return AssociationLookup(registry_, shell_); }

  MemoryRegistry registry_;
  testing::FakeShell shell_;
};

// Which of the four sources hold a command, and which one must win.
struct SourceCase {
  // A command under Applications\app.exe, which the user key's "Application" value names.
  bool userApplication;
  // A command under UserHtml, which the user key's "ProgID" value names.
  bool userClass;
  // A command under htmlfile, which the unnamed value of the ".htm" class key names.
  bool systemClass;
  // A command under SystemFileAssociations\text, reached through the "PerceivedType" value of
  // ".htm".
  bool perceivedType;
  const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SourceCase; without it a failure would show the raw bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* out) { *out << "winner: " << c.expected; }

class CommandOrderTest : public AssociationLookupTest,
                         public ::testing::WithParamInterface<SourceCase> {};

TEST_P(CommandOrderTest, FirstSourceWithACommandWins) {
  const SourceCase& c = GetParam();
  // The names pointing to the four sources are written in each case; the flags decide just which
  // of the named classes has a command. A source that is named but has no command must therefore
  // be passed over.
  registry_.SetString(RegistryRoot::CurrentUser, kUserHtmKey, "ProgID", "UserHtml");
  registry_.SetString(RegistryRoot::CurrentUser, kUserHtmKey, "Application", "app.exe");
  registry_.SetString(RegistryRoot::ClassesRoot, ".htm", "", "htmlfile");
  registry_.SetString(RegistryRoot::ClassesRoot, ".htm", "PerceivedType", "text");
  if (c.userApplication) SetVerbCommand("Applications\\app.exe", "application");
  if (c.userClass) SetVerbCommand("UserHtml", "user class");
  if (c.systemClass) SetVerbCommand("htmlfile", "system class");
  if (c.perceivedType) SetVerbCommand("SystemFileAssociations\\text", "perceived type");

  const AssociationRecord record = Lookup().GetExtensionInfo(".htm");
  // Holds for the last row too, where no source has a command: found tells that association keys
  // exist, not that there is something to run.
  EXPECT_TRUE(record.found);
  EXPECT_EQ(record.command, c.expected);
}

// Each row takes away the strongest source of the row before, so neighbouring rows prove one step
// of the order. In the second row Applications\app.exe has no command, so the one of UserHtml is
// expected although two weaker sources have theirs.
INSTANTIATE_TEST_SUITE_P(Sources, CommandOrderTest,
                         ::testing::Values(SourceCase{true, true, true, true, "application"},
                                           SourceCase{false, true, true, true, "user class"},
                                           SourceCase{false, false, true, true, "system class"},
                                           SourceCase{false, false, false, true, "perceived type"},
                                           SourceCase{false, false, false, false, ""}));

TEST_F(AssociationLookupTest, SystemClassAloneIsFound) {
  registry_.SetString(RegistryRoot::ClassesRoot, ".htm", "", "htmlfile");
  SetVerbCommand("htmlfile", "system class");
  const AssociationRecord record = Lookup().GetExtensionInfo(".htm");
  EXPECT_TRUE(record.found);
  EXPECT_EQ(record.command, "system class");
}

TEST_F(AssociationLookupTest, UserKeyThatCannotBeOpenedReadsAsEmpty) {
  registry_.SetString(RegistryRoot::CurrentUser, kUserHtmKey, "ProgID", "UserHtml");
  // ProgID and the command of its class are both in place, so the empty strings below can come
  // only from the denial. The key still counts as found because it exists.
  registry_.DenyOpening(RegistryRoot::CurrentUser, kUserHtmKey);
  SetVerbCommand("UserHtml", "user class");
  const UserChoice choice = Lookup().ReadUserChoice(".htm");
  EXPECT_TRUE(choice.found);
  EXPECT_EQ(choice.className, "");
  EXPECT_EQ(choice.classCommand, "");
}

TEST_F(AssociationLookupTest, NothingFoundWithoutEitherKey) {
  // A key whose name merely begins with ".htm" must not count as a match.
  registry_.AddKey(RegistryRoot::ClassesRoot, ".html");
  const AssociationRecord record = Lookup().GetExtensionInfo(".htm");
  EXPECT_FALSE(record.found);
  EXPECT_EQ(record.command, "");
}

struct VerbCase {
  // Also becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  // An empty string makes the shell key with an empty default, which leads to the search for
  // "open" and "opennew".
  const char* defaultVerb;  // nullptr: no shell key at all
  std::vector<std::string> verbsWithCommand;
  // These verbs get a key of their own but no command key below it.
  std::vector<std::string> verbsWithoutCommand;
  const char* expected;
};

void PrintTo(const VerbCase& c, std::ostream* out) { *out << c.name; }

class VerbTest : public AssociationLookupTest, public ::testing::WithParamInterface<VerbCase> {};

TEST_P(VerbTest, ClassCommandFollowsTheVerbRules) {
  const VerbCase& c = GetParam();
  // The class key exists in each case, so the row without a shell key tests that gap and not a
  // missing class.
  registry_.AddKey(RegistryRoot::ClassesRoot, "htmlfile");
  if (c.defaultVerb != nullptr) {
    registry_.SetString(RegistryRoot::ClassesRoot, "htmlfile\\shell", "", c.defaultVerb);
  }
  // The command text carries the verb's name, so the result shows which verb was chosen.
  for (const std::string& verb : c.verbsWithCommand) {
    SetVerbCommand("htmlfile", verb, verb + " command");
  }
  for (const std::string& verb : c.verbsWithoutCommand) {
    registry_.AddKey(RegistryRoot::ClassesRoot, "htmlfile\\shell\\" + verb);
  }
  EXPECT_EQ(Lookup().ReadClassCommand("htmlfile"), c.expected);
}

// A named default verb is final: "edit" without a command gives nothing although "open" has one.
// "edit,open" is looked up as a single key of that name, which does not exist. With an empty
// default, an "open" key without a command likewise ends the search, and "opennew" is not used in
// its place.
INSTANTIATE_TEST_SUITE_P(
    Verbs, VerbTest,
    ::testing::Values(
        VerbCase{"NamedVerbBeatsOpen", "edit", {"open", "edit"}, {}, "edit command"},
        VerbCase{"NamedVerbWithoutCommandGivesNothing", "edit", {"open"}, {"edit"}, ""},
        VerbCase{"VerbListIsOneKeyName", "edit,open", {"open", "edit"}, {}, ""},
        VerbCase{"OpenBeforeOpennew", "", {"opennew", "open"}, {}, "open command"},
        VerbCase{"OpennewWithoutOpen", "", {"opennew"}, {}, "opennew command"},
        VerbCase{"OpenWithoutCommandGivesNothing", "", {"opennew"}, {"open"}, ""},
        VerbCase{"NoVerbGivesNothing", "", {}, {"print"}, ""},
        VerbCase{"NoShellKeyGivesNothing", nullptr, {}, {}, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(AssociationLookupTest, KeysThatCannotBeOpenedGiveNoCommand) {
  SetVerbCommand("htmlfile", "open command");
  for (const char* denied : {"htmlfile\\shell", "htmlfile\\shell\\open\\command"}) {
    // The copy keeps the first denial out of the second pass; with shell still denied, the denied
    // command key would prove nothing.
    MemoryRegistry registry = registry_;
    registry.DenyOpening(RegistryRoot::ClassesRoot, denied);
    EXPECT_EQ(AssociationLookup(registry, shell_).ReadClassCommand("htmlfile"), "") << denied;
  }
}

TEST_F(AssociationLookupTest, ValueThatHoldsNoTextRaisesTheReadError) {
  const struct {
    RegistryRoot root;
    const char* key;
    const char* value;
  } cases[] = {
      {RegistryRoot::CurrentUser, kUserHtmKey, "ProgID"},
      {RegistryRoot::ClassesRoot, ".htm", "PerceivedType"},
      {RegistryRoot::ClassesRoot, "htmlfile\\shell\\open\\command", ""},
  };
  for (const auto& c : cases) {
    MemoryRegistry registry;
    registry.SetString(RegistryRoot::ClassesRoot, ".htm", "", "htmlfile");
    registry.SetString(RegistryRoot::ClassesRoot, "htmlfile\\shell\\open\\command", "", "x.exe");
    // Must follow the text values: in the last case it replaces "x.exe" with a number. The
    // PerceivedType case throws although htmlfile has a usable command, so that value is read even
    // when it is not needed for the command.
    registry.SetNumber(c.root, c.key, c.value, 1);
    EXPECT_THROW(AssociationLookup(registry, shell_).GetExtensionInfo(".htm"), RegistryError)
        << c.key << " " << c.value;
  }
}

// The icon comes from the first DefaultIcon that holds a value.
TEST_F(AssociationLookupTest, IconLocationSources) {
  const char* kCommand = R"("C:\B\b.exe" -url "%1")";
  // The bare name shell32.dll can thus be completed to its full path, while other.dll exists
  // nowhere and is expected back as written.
  shell_.files = {"C:\\Windows\\system32\\shell32.dll"};
  struct IconCase {
    const char* name;
    // Adds the icon source under test to the keys that each case shares.
    std::function<void(MemoryRegistry&)> setUp;
    const char* path;
    std::int32_t index;
  };
  // The quoted path with ",-5" loses its quotes, turns to lower case and gives index -5. "%1"
  // gives the program of the open command with index 0, and the index "x", which is no number,
  // also reads as 0.
  const IconCase cases[] = {
      {"OwnDefaultIcon",
       [](MemoryRegistry& r) {
         r.SetString(RegistryRoot::ClassesRoot, "htmlfile\\DefaultIcon", "",
                     R"("C:\Program Files\B\B.EXE",-5)");
       },
       R"(c:\program files\b\b.exe)", -5},
      {"PercentStandsForTheProgram",
       [](MemoryRegistry& r) {
         r.SetString(RegistryRoot::ClassesRoot, "htmlfile\\DefaultIcon", "", "%1");
       },
       R"(c:\b\b.exe)", 0},
      {"ClassIdentifierIcon",
       [](MemoryRegistry& r) {
         // The class has no DefaultIcon here; its CLSID value leads to the one under CLSID\{1234}.
         r.SetString(RegistryRoot::ClassesRoot, "htmlfile\\CLSID", "", "{1234}");
         r.SetString(RegistryRoot::ClassesRoot, "CLSID\\{1234}\\DefaultIcon", "",
                     "shell32.dll,x");
       },
       R"(C:\Windows\system32\shell32.dll)", 0},
      {"PerceivedTypeIcon",
       [](MemoryRegistry& r) {
         r.SetString(RegistryRoot::ClassesRoot, "SystemFileAssociations\\text\\DefaultIcon", "",
                     "other.dll,2");
       },
       "other.dll", 2},
      {"CommandTemplateLast", [](MemoryRegistry&) {}, R"(c:\b\b.exe)", 0},
  };
  for (const IconCase& c : cases) {
    MemoryRegistry registry;
    registry.SetString(RegistryRoot::ClassesRoot, ".htm", "", "htmlfile");
    registry.SetString(RegistryRoot::ClassesRoot, ".htm", "PerceivedType", "text");
    registry.SetString(RegistryRoot::ClassesRoot, "htmlfile\\shell\\open\\command", "", kCommand);
    c.setUp(registry);
    const AssociationRecord record = AssociationLookup(registry, shell_).GetExtensionInfo(".htm");
    EXPECT_EQ(record.iconPath, c.path) << c.name;
    EXPECT_EQ(record.iconIndex, c.index) << c.name;
  }
}

}  // namespace
}  // namespace crovanta::extensioninfo
