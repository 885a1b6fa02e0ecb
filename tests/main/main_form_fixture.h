#pragma once
// A shown main window with the desktop answered by a stand-in, and the ways a
// test adds rows as a user would: through the open-file dialog or a drop.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "common/desktop_stand_in.h"
#include "common/native_paths.h"
#include "common/test_application.h"
#include "main/main_form.h"

namespace crovanta::testing {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    form = std::make_unique<TMainForm>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  // Adds rows through "Add images..." with the dialog answering paths.
  void AddThroughDialog(const QStringList& paths) {
    desktop.fileChoices.push_back(paths);
    QTest::mouseClick(form->AddBt, Qt::LeftButton);
  }

  // Drops local files onto target as the desktop's drag and drop does; true when accepted.
  static bool DropFiles(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF where = QRectF(target->rect()).center();
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }

  QStringList Rows() const {
    QStringList rows;
    for (int row = 0; row < form->FileList->count(); ++row) rows << form->FileList->item(row)->text();
    return rows;
  }

  DesktopStandIn desktop;
  std::unique_ptr<TMainForm> form;
};

}  // namespace crovanta::testing
