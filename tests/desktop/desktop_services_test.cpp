#include "desktop/desktop_services.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>

#include "common/desktop_stand_in.h"
#include "common/test_application.h"

namespace crovanta {
namespace {

TEST(MessageBoxesTest, PlainAndErrorBoxesCarryTheTitleAnOkButtonAndTheTextAsItIs) {
  testing::TestApplication();
  // Under Qt's default automatic format the tags could be taken as markup, so the textFormat()
  // check below matters as much as the one on text().
  const QString text = QStringLiteral("File type not supported: \"<b>/tmp/scan.tif</b>\"");
  const auto plain = MakeMessageBox(nullptr, text);
  const auto error = MakeErrorBox(nullptr, text);
  EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
  EXPECT_EQ(error->icon(), QMessageBox::Critical);
  for (const auto* box : {plain.get(), error.get()}) {
    EXPECT_EQ(box->windowTitle(), "Crovanta");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
  }
}

TEST(OpenFileDialogTest, ShowsEachFilterByItsOwnTextAndChoosesSeveralExistingFiles) {
  testing::TestApplication();
  const QList<FileFilter> filters{
      {"All (*.jpg;*.jpeg;*.png)", {"*.jpg", "*.jpeg", "*.png"}},
      {"JPEG (*.jpg)", {"*.jpg", "*.jpeg"}},
  };
  const auto dialog = MakeOpenFileDialog(nullptr, filters);
  // The fileTypeCombo looked up below is a child of Qt's own dialog; a native one would not offer
  // it.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  // The patterns the dialog matches are inside the last parentheses.
  EXPECT_EQ(dialog->nameFilters(),
            QStringList({"All (*.jpg;*.jpeg;*.png) (*.jpg *.jpeg *.png)", "JPEG (*.jpg) (*.jpg *.jpeg)"}));
  const auto* shown = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->count(), 2);
  EXPECT_EQ(shown->itemText(0), "All (*.jpg;*.jpeg;*.png)");
  EXPECT_EQ(shown->itemText(1), "JPEG (*.jpg)");
  EXPECT_EQ(shown->currentIndex(), 0);
}

TEST(DesktopServicesTest, AStandInAnswersWhileInstalledAndTheFormerServicesReturnAfter) {
  DesktopServices& real = Desktop();
  {
    testing::DesktopStandIn outer;
    EXPECT_EQ(&Desktop(), &outer);
    {
      testing::DesktopStandIn inner;
      EXPECT_EQ(&Desktop(), &inner);
    }
    EXPECT_EQ(&Desktop(), &outer);
  }
  EXPECT_EQ(&Desktop(), &real);
}

}  // namespace
}  // namespace crovanta
