// The launch command made from a command template and an address.
#include "extensioninfo/launch_command.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "environment_variables.h"
#include "fake_shell.h"

namespace crovanta::extensioninfo {
namespace {

// A table of command templates is run through BuildLaunchCommand, and the program and parameters
// it returns are compared as separate strings. The fake shell answers which files exist, while
// environment references are expanded from the real process environment, which the suite prepares
// before its first test.
constexpr const char* kAddress = "https://example.test/page?x=1";

struct TemplateCase {
  const char* name;
  const char* commandTemplate;
  const char* address;
  // Empty when the template yields no program; the parameters can still hold the address, as for
  // x.exe, which is in neither folder.
  const char* program;
  const char* parameters;
};

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.commandTemplate; }

class LaunchCommandTest : public ::testing::TestWithParam<TemplateCase> {
 protected:
  // The variable belongs to the process and not to the fake shell, because the shell hands
  // expansion on to the system.
  static void SetUpTestSuite() {
    testing::SetEnvironmentVariable("CROVANTA_TEST_BROWSER_DIR", "C:\\B");
  }

  testing::FakeShell shell_;
};

TEST_P(LaunchCommandTest, BuildsProgramAndParameters) {
  const TemplateCase& c = GetParam();
  // These serve the rows with a bare program name. C:\B\b.exe is not listed and is still expected
  // as the program, so a path with a folder is taken without asking whether the file exists.
  shell_.files = {"C:\\Windows\\system32\\b.exe", "C:\\Windows\\w.exe"};
  const LaunchCommand command = BuildLaunchCommand(shell_, c.commandTemplate, c.address);
  EXPECT_EQ(command.program, c.program);
  EXPECT_EQ(command.parameters, c.parameters);
}

// The first placeholder takes the address and later ones vanish with their quotes: -a "%1" -b "%2"
// ends in a bare -b. Without a placeholder the address is appended in quotes with its own quotes
// doubled, unless the template is the program alone, which gets it bare. A "%1" inside the address
// stays, so inserted text is not searched for placeholders again. The program is settled from the
// template: an address ending in setup.exe does not make up for a template without ".exe".
const TemplateCase kTemplateCases[] = {
    {"QuotedPlaceholderStaysQuoted", R"("C:\B\b.exe" -url "%1")", kAddress, R"(C:\B\b.exe)",
     R"(-url "https://example.test/page?x=1")"},
    {"BarePlaceholderGivesBareAddress", R"(C:\B\b.exe %1)", kAddress, R"(C:\B\b.exe)", kAddress},
    {"QuotedProgramAloneGetsBareAddress", R"("C:\B\b.exe")", kAddress, R"(C:\B\b.exe)", kAddress},
    {"ProgramAloneGetsBareAddress", R"(C:\B\b.exe)", kAddress, R"(C:\B\b.exe)", kAddress},
    {"NoPlaceholderAppendsQuotedAddress", R"("C:\B\b.exe" -new)", kAddress, R"(C:\B\b.exe)",
     R"(-new "https://example.test/page?x=1")"},
    {"AppendedAddressHasItsQuotesDoubled", R"("C:\B\b.exe" -new)", R"(https://e.test/"q")",
     R"(C:\B\b.exe)", R"(-new "https://e.test/""q""")"},
    {"FurtherQuotedPlaceholderVanishesWithQuotes", R"("C:\B\b.exe" -a "%1" -b "%2")", kAddress,
     R"(C:\B\b.exe)", R"(-a "https://example.test/page?x=1" -b)"},
    {"FurtherBarePlaceholderVanishes", R"(C:\B\b.exe %1 %*)", kAddress, R"(C:\B\b.exe)", kAddress},
    {"BarePlaceholderBeforeMoreParameters", R"("C:\B\b.exe" %1 -x)", kAddress, R"(C:\B\b.exe)",
     "https://example.test/page?x=1 -x"},
    {"BareNameFoundInSystemFolder", R"(b.exe %1)", kAddress, R"(C:\Windows\system32\b.exe)",
     kAddress},
    {"BareNameFoundInWindowsFolder", R"("w.exe" "%1")", kAddress, R"(C:\Windows\w.exe)",
     R"("https://example.test/page?x=1")"},
    {"BareNameFoundNowhereGivesNoProgram", R"(x.exe %1)", kAddress, "", kAddress},
    {"EnvironmentReferenceExpandedPlaceholderKept",
     R"("%CROVANTA_TEST_BROWSER_DIR%\b.exe" "%1")", kAddress, R"(C:\B\b.exe)",
     R"("https://example.test/page?x=1")"},
    {"ProgramKeepsItsLetterCase", R"(  "C:\B\B.EXE"   -url   "%1"  )", kAddress, R"(C:\B\B.EXE)",
     R"(-url   "https://example.test/page?x=1")"},
    {"OtherCharacterBehindExeGivesNothing", R"(C:\B\b.exec %1)", kAddress, "", ""},
    {"NoExeGivesNothing", R"(C:\B\b.com %1)", kAddress, "", ""},
    {"AddressIsNeverMadeTheProgram", R"(C:\B\b.com %1)", "https://example.test/setup.exe", "",
     ""},
    {"AddressMarkersAndPercentSignsComeThroughWhole", R"("C:\B\b.exe" "%1" "%2")",
     R"(https://example.test/?a=1|2&p=100%25%1)", R"(C:\B\b.exe)",
     R"("https://example.test/?a=1|2&p=100%25%1")"},
};

INSTANTIATE_TEST_SUITE_P(Templates, LaunchCommandTest, ::testing::ValuesIn(kTemplateCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace crovanta::extensioninfo
