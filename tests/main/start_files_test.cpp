// The program started with file names lists them as if they had been dropped
// on its window, after the toolkit has taken its own options out of the
// command line. The command line is the one the toolkit really parses, so
// this program makes its QApplication itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "desktop/shell_names.h"
#include "desktop/start_up.h"
#include "main/main_form.h"

namespace crovanta::test {
namespace {

QStringList Rows(const QListWidget& list) {
  QStringList rows;
  for (int i = 0; i < list.count(); ++i) rows << list.item(i)->text();
  return rows;
}

TEST(StartFilesTest, NamesBesideToolkitOptionsAreListedAsADropWouldList) {
  // The toolkit's options are gone, its values with them; an unknown dash word is a name.
  EXPECT_EQ(QApplication::arguments().mid(1),
            QStringList({"/pics/b.png", " a.jpg\t", "/pics/b.png", "/pics", "-unknown"}));

  TMainForm form;
  form.show();
  form.WMDropFiles(StartFileNames(QApplication::arguments(), QDir::currentPath()));
  const QDir here = QDir::current();
  EXPECT_EQ(Rows(*form.FileList), QStringList({"/pics/b.png", here.absoluteFilePath("a.jpg"), "/pics/b.png",
                                               "/pics", here.absoluteFilePath("-unknown")}));
  EXPECT_TRUE(form.DelBt->isEnabled());
  EXPECT_TRUE(form.StartBt->isEnabled());
  // Nothing else of the window changes.
  EXPECT_TRUE(form.AdvPanel->isVisible());
  EXPECT_EQ(form.TopEdit->text(), "0");
  EXPECT_FALSE(form.ResizeEdit->isEnabled());
}

}  // namespace
}  // namespace crovanta::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  static char program[] = "crovanta";
  static char platform[] = "-platform";
  static char offscreen[] = "offscreen";
  static char reverse[] = "-reverse";
  static char style[] = "-style";
  static char fusion[] = "fusion";
  static char b[] = "/pics/b.png";
  static char a[] = " a.jpg\t";
  static char folder[] = "/pics";
  static char unknown[] = "-unknown";
  static char* arguments[] = {program, b,     platform, offscreen, a,       reverse,
                              b,       style, fusion,   folder,    unknown, nullptr};
  int count = 11;
  QApplication application(count, arguments);
  crovanta::ConfigureApplication(application);
  return RUN_ALL_TESTS();
}
