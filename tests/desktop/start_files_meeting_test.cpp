// The program started again with files while a first start runs: the new
// start ends at once without a window, and the first start lists its files
// after its own, even when they arrive while its thread is busy.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <filesystem>

#include "common/temp_folder.h"
#include "common/test_application.h"
#include "desktop/start_up.h"

namespace crovanta::testing {
namespace {

class StartFilesMeetingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    // A runtime folder of the test's own: no Crovanta the user runs takes part.
    std::filesystem::permissions(runtime_.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", QByteArray(runtime_.Path().c_str()));
  }

  // The real program started with `arguments` from `folder_`; its exit status,
  // waited for with this thread held, as a busy window's thread would be.
  int StartProgram(const QStringList& arguments) {
    QProcess program;
    program.setWorkingDirectory(QtPath(folder_.Path()));
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program.start(QStringLiteral(CROVANTA_APP_PATH), arguments);
    if (!program.waitForFinished(20000)) {
      program.kill();
      program.waitForFinished();
      return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  }

  TempFolder runtime_;
  TempFolder folder_;
};

TEST_F(StartFilesMeetingTest, LaterStartsEndAndTheirFilesAreListedInTurnOnceTheThreadIsFree) {
  QStringList listed;
  const StartFilesMeeting first({QtPath(folder_.Path() / "a.png")},
                                [&listed](const QStringList& files) { listed << files; });
  ASSERT_FALSE(first.HandedOver());

  // Both end while this thread does not turn its message loop.
  EXPECT_EQ(StartProgram({"b.png", "sub/c.jpg"}), 0);
  EXPECT_EQ(StartProgram({QtPath(folder_.Path() / "d.gif")}), 0);
  EXPECT_TRUE(listed.isEmpty());

  QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 3, 5000);
  const QStringList expected{QtPath(folder_.Path() / "b.png"), QtPath(folder_.Path() / "sub/c.jpg"),
                             QtPath(folder_.Path() / "d.gif")};
  EXPECT_EQ(listed, expected);
}

TEST_F(StartFilesMeetingTest, HelpIsAnsweredWithoutMeeting) {
  QStringList listed;
  const StartFilesMeeting first({}, [&listed](const QStringList& files) { listed << files; });
  EXPECT_EQ(StartProgram({"--version"}), 0);
  QTest::qWait(200);
  EXPECT_TRUE(listed.isEmpty());
}

}  // namespace
}  // namespace crovanta::testing
