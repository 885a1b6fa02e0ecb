// Closing the main window ends the message loop, with the preview window
// still open, and takes the windows it owns along.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "common/desktop_stand_in.h"
#include "common/test_application.h"
#include "main/main_form.h"
#include "preview/prev_form.h"

namespace crovanta::testing {
namespace {

TEST(StartUpTest, ClosingTheMainWindowEndsTheProgramAndItsOwnedWindows) {
  TestApplication();
  DesktopStandIn desktop;
  EXPECT_EQ(QApplication::applicationName(), "Crovanta");
  EXPECT_EQ(QGuiApplication::desktopFileName(), "example.balvorn.Crovanta");
  auto form = std::make_unique<TMainForm>();
  EXPECT_EQ(MainForm, form.get());
  form->show();
  QTest::mouseClick(form->PrevBt, Qt::LeftButton);
  const QPointer<TPrevForm> preview = PrevForm;
  ASSERT_FALSE(preview.isNull());

  QTimer::singleShot(0, form.get(), [&form] { form->close(); });
  QTimer::singleShot(10000, [] { QApplication::exit(1); });  // a loop that would not end
  EXPECT_EQ(QApplication::exec(), 0);

  form.reset();
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_TRUE(preview.isNull());
}

}  // namespace
}  // namespace crovanta::testing
