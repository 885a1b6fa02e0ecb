// Opening an address with the program of the ".htm" associations.
#include "extensioninfo/open_url_by_association.h"

#include <gtest/gtest.h>

#include "fake_shell.h"
#include "platform/memory_registry.h"

namespace crovanta::extensioninfo {
namespace {

using platform::MemoryRegistry;
using platform::RegistryRoot;

// An address is opened through an in-memory registry and a fake shell that records starts, so each
// test checks both the outcome and whether a program was started. The blank and the quotes in the
// address make the quoting of the parameters visible.
constexpr const char* kAddress = "https://example.test/a b?q=\"x\"";

class OpenUrlByAssociationTest : public ::testing::Test {
 protected:
  // The shortest chain that leads to a command: ".htm" names a class, and the class has an open
  // command. No user key is involved.
  void AssociateHtm(const std::string& command) {
    registry_.SetString(RegistryRoot::ClassesRoot, ".htm", "", "htmlfile");
    registry_.SetString(RegistryRoot::ClassesRoot, "htmlfile\\shell\\open\\command", "", command);
  }

  MemoryRegistry registry_;
  testing::FakeShell shell_;
};

TEST_F(OpenUrlByAssociationTest, StartsTheBrowserWithTheLaunchCommand) {
  AssociateHtm(R"("C:\B\b.exe" -new)");
  EXPECT_TRUE(OpenUrlByAssociation(kAddress, registry_, shell_));
  // Stops the test here on a wrong count, since the next lines index the first start.
  ASSERT_EQ(shell_.starts.size(), 1u);
  EXPECT_EQ(shell_.starts[0].program, R"(C:\B\b.exe)");
  // Each quote of the address is doubled, so the two after x and the closing one make three in a
  // row.
  EXPECT_EQ(shell_.starts[0].parameters, R"(-new "https://example.test/a b?q=""x""")");
}

TEST_F(OpenUrlByAssociationTest, ShellRefusalGivesFalse) {
  AssociateHtm(R"("C:\B\b.exe" "%1")");
  shell_.startSucceeds = false;
  EXPECT_FALSE(OpenUrlByAssociation(kAddress, registry_, shell_));
  // The fake records a start before it reports failure, so one entry means one attempt and no
  // retry.
  EXPECT_EQ(shell_.starts.size(), 1u);
}

TEST_F(OpenUrlByAssociationTest, NothingStartedWithoutAssociationOrCommand) {
  EXPECT_FALSE(OpenUrlByAssociation(kAddress, registry_, shell_));
  // The second call finds a class name but no command behind it, a different way to end with
  // nothing to start.
  registry_.SetString(RegistryRoot::ClassesRoot, ".htm", "", "htmlfile");
  EXPECT_FALSE(OpenUrlByAssociation(kAddress, registry_, shell_));
  EXPECT_TRUE(shell_.starts.empty());
}

TEST_F(OpenUrlByAssociationTest, RegistryErrorStartsNothing) {
  AssociateHtm(R"("C:\B\b.exe" "%1")");
  // The association is otherwise complete, so this number alone causes the error, which reaches
  // the caller as an exception and not as false.
  registry_.SetNumber(RegistryRoot::ClassesRoot, ".htm", "PerceivedType", 3);
  EXPECT_THROW(OpenUrlByAssociation(kAddress, registry_, shell_), platform::RegistryError);
  EXPECT_TRUE(shell_.starts.empty());
}

}  // namespace
}  // namespace crovanta::extensioninfo
