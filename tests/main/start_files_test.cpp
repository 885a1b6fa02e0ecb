// The program started with file names lists them as if they had been dropped
// on its window, after the toolkit has taken its own options out of the
// command line. The command line is one the toolkit really parses, so this
// program makes its QApplication itself instead of the shared test one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "common/native_paths.h"
#include "desktop/shell_names.h"
#include "desktop/start_up.h"
#include "main/main_form.h"

namespace crovanta::testing {
namespace {

QStringList Rows(const QListWidget& list) {
  QStringList rows;
  for (int i = 0; i < list.count(); ++i) rows << list.item(i)->text();
  return rows;
}

TEST(StartFilesTest, NamesBesideToolkitOptionsAreListedAsADropWouldList) {
  char program[] = "crovanta";
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  char reverse[] = "-reverse";
  char style[] = "-style";
  char fusion[] = "fusion";
  char b[] = "/pics/b.png";
  char a[] = " a.jpg\t";
  char folder[] = "/pics";
  char unknown[] = "-unknown";
  char* arguments[] = {program, b, platform, offscreen, a, reverse, b, style, fusion, folder, unknown, nullptr};
  int count = 11;
  QApplication application(count, arguments);
  ConfigureApplication(application);
  // The toolkit's options are gone, their values with them; an unknown dash word is a name.
  EXPECT_EQ(QApplication::arguments().mid(1),
            QStringList({"/pics/b.png", " a.jpg\t", "/pics/b.png", "/pics", "-unknown"}));

  TMainForm form;
  form.show();
  form.WMDropFiles(StartFileNames(QApplication::arguments(), QDir::currentPath()));
  // "/pics" is absolute on Linux and on the current drive on Windows.
  const QDir here = QDir::current();
  const QString listedB = here.absoluteFilePath("/pics/b.png");
  EXPECT_EQ(Rows(*form.FileList),
            NativePaths({listedB, here.absoluteFilePath("a.jpg"), listedB, here.absoluteFilePath("/pics"),
                         here.absoluteFilePath("-unknown")}));
  EXPECT_TRUE(form.DelBt->isEnabled());
  EXPECT_TRUE(form.StartBt->isEnabled());
  // Nothing else of the window changes.
  EXPECT_TRUE(form.AdvPanel->isVisible());
  EXPECT_EQ(form.TopEdit->text(), "0");
  EXPECT_FALSE(form.ResizeEdit->isEnabled());
}

}  // namespace
}  // namespace crovanta::testing
