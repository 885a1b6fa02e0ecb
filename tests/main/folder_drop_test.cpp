// Folders dropped on the real window: their pictures become rows in order,
// "Execute" waits for the whole list, folders that cannot be read are named in
// one box, and the line under the list counts the rows and their bytes.
#include <QDir>
#include <QLocale>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "main/list_summary.h"
#include "main_form_fixture.h"

namespace crovanta::testing {
namespace {

namespace fs = std::filesystem;

class FolderDropTest : public MainFormTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MainFormTest::SetUp();
  }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }

  void Make(const std::string& relative, std::size_t bytes = 1000) {
    WriteBytes(folder / relative, std::vector<std::uint8_t>(bytes, 1));
  }
  QString Path(const std::string& relative) const { return QDir::toNativeSeparators(PathIn(folder, QString::fromStdString(relative))); }

  void WaitForTheListing() { ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ListingDrops(); }, 20000)); }

  TempFolder folder;
};

TEST_F(FolderDropTest, AFolderBecomesItsPicturesInOrderAmongTheOtherNames) {
  for (const char* name : {"trip/img10.jpg", "trip/img2.JPG", "trip/day 2/a.png", "trip/day 1/b.gif",
                           "trip/new files/img2.jpg", "trip/.thumbnails/t.png", "trip/notes.txt",
                           "loose.bmp", "other.txt"}) {
    Make(name);
  }
  EXPECT_TRUE(DropFiles(form->FileList->viewport(), {Path("loose.bmp"), Path("trip"), Path("other.txt")}));
  // The list fills behind the drop; "Execute" waits for all of it.
  EXPECT_TRUE(form->ListingDrops());
  EXPECT_FALSE(form->StartBt->isEnabled());
  WaitForTheListing();

  EXPECT_EQ(Rows(), QStringList({Path("loose.bmp"), Path("trip/img2.JPG"), Path("trip/img10.jpg"),
                                 Path("trip/day 1/b.gif"), Path("trip/day 2/a.png"), Path("other.txt")}));
  EXPECT_TRUE(form->StartBt->isEnabled());
  EXPECT_EQ(form->ListInfo->text(), "6 files, 6.0 kB");
  EXPECT_TRUE(desktop.messages.isEmpty());
}

// A drop of plain files made while a folder is still being listed waits its
// turn, so rows keep the order of the drops.
TEST_F(FolderDropTest, DropsKeepTheirOrderWhileAFolderIsListed) {
  for (int i = 0; i < 3000; ++i) Make("many/" + std::to_string(i) + ".png", 1);
  Make("after.png", 1);
  form->WMDropFiles({Path("many")});
  form->WMDropFiles({Path("after.png")});
  WaitForTheListing();
  ASSERT_EQ(form->FileList->count(), 3001);
  EXPECT_EQ(Rows().first(), Path("many/0.png"));
  EXPECT_EQ(Rows()[2999], Path("many/2999.png"));
  EXPECT_EQ(Rows().last(), Path("after.png"));
  EXPECT_EQ(form->ListInfo->text(), "3,001 files, 3.0 kB");
}

// The window goes at once; the walk ends with it, and no row reaches a window
// that is gone.
TEST_F(FolderDropTest, ClosingTheWindowWhileAFolderIsListedEndsTheListing) {
  for (int i = 0; i < 3000; ++i) Make("many/" + std::to_string(i) + ".png", 1);
  form->WMDropFiles({Path("many")});
  QTest::qWait(1);
  form.reset();
  QTest::qWait(50);
  SUCCEED();
}

// Clearing the list (Delete with no row selected) while a folder is listed
// ends that listing: none of its rows arrive later, and the next drop is listed.
TEST_F(FolderDropTest, ClearingTheListEndsTheListingInProgress) {
  for (int i = 0; i < 3000; ++i) Make("many/" + std::to_string(i) + ".png", 1);
  Make("after.png", 1);
  form->WMDropFiles({Path("many")});
  form->FileListKeyDown(Qt::Key_Delete);
  EXPECT_FALSE(form->ListingDrops());
  QTest::qWait(300);
  EXPECT_EQ(form->FileList->count(), 0);
  EXPECT_EQ(form->ListInfo->text(), "");

  form->WMDropFiles({Path("many"), Path("after.png")});
  WaitForTheListing();
  EXPECT_EQ(form->FileList->count(), 3001);
  EXPECT_EQ(Rows().last(), Path("after.png"));
}

TEST_F(FolderDropTest, TheSummaryFollowsRowsAddedAndRemoved) {
  Make("a.png", 1500);
  Make("b.png", 500);
  EXPECT_EQ(form->ListInfo->text(), "");
  AddThroughDialog({Path("a.png"), Path("b.png"), Path("gone.png")});
  EXPECT_EQ(form->ListInfo->text(), "3 files, 2.0 kB");
  form->FileList->item(0)->setSelected(true);
  QTest::mouseClick(form->DelBt, Qt::LeftButton);
  EXPECT_EQ(form->ListInfo->text(), "2 files, 500 bytes");
  QTest::mouseClick(form->DelBt, Qt::LeftButton);
  EXPECT_EQ(form->ListInfo->text(), "");
}

TEST_F(FolderDropTest, TheSummaryLineStandsInThePanelClearOfItsControls) {
  Make("a.png");
  form->WMDropFiles({Path("a.png")});
  ASSERT_EQ(form->ListInfo->parentWidget(), form->Panel);
  const QRect line = form->ListInfo->geometry();
  EXPECT_TRUE(form->Panel->rect().contains(line));
  EXPECT_TRUE(form->ListInfo->isVisible());
  for (const QWidget* control : {static_cast<QWidget*>(form->StartBt), static_cast<QWidget*>(form->ResizeGroup)})
    EXPECT_FALSE(line.intersects(control->geometry())) << control->objectName().toStdString();
  // The longest text a list will show fits its place, whatever the system's font.
  ShowFitted(*form->ListInfo, ListSummaryText(999'999, 999'900'000'000));
  EXPECT_LE(form->ListInfo->sizeHint().width(), line.width())
      << form->ListInfo->font().toString().toStdString();
  EXPECT_LE(form->ListInfo->sizeHint().height(), line.height());
}

TEST(ListSummaryText, CountsInTheUsersLanguage) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  QLocale::setDefault(english);
  EXPECT_EQ(ListSummaryText(0, 0), "");
  EXPECT_EQ(ListSummaryText(1, 2'500'000), "1 file, 2.5 MB");
  EXPECT_EQ(ListSummaryText(2000, 1'234'000'000), "2,000 files, 1.2 GB");
  QLocale::setDefault(QLocale::system());
}

#ifndef _WIN32
// Folders whose paths are longer than the system takes cannot be read, even by
// root: a chain of long names made one below the other (relative to the one
// above, as no path could name the lowest), with two last names too many.
class TooDeepFolders {
 public:
  TooDeepFolders(const fs::path& top, const std::vector<std::string>& lastNames)
      : lastNames_(lastNames) {
    folders_.push_back(open(top.c_str(), O_DIRECTORY));
    std::size_t length = top.string().size();
    for (; length + 1 + kLink.size() < PATH_MAX - 1; length += 1 + kLink.size()) {
      mkdirat(folders_.back(), kLink.c_str(), 0755);
      folders_.push_back(openat(folders_.back(), kLink.c_str(), O_DIRECTORY));
      relative += "/" + kLink;
    }
    for (const std::string& name : lastNames_) mkdirat(folders_.back(), name.c_str(), 0755);
  }
  ~TooDeepFolders() {
    for (const std::string& name : lastNames_) unlinkat(folders_.back(), name.c_str(), AT_REMOVEDIR);
    while (folders_.size() > 1) {
      close(folders_.back());
      folders_.pop_back();
      unlinkat(folders_.back(), kLink.c_str(), AT_REMOVEDIR);
    }
    close(folders_.back());
  }

  std::string relative;  // from top to the lowest link

 private:
  inline static const std::string kLink = std::string(200, 'd');
  std::vector<std::string> lastNames_;
  std::vector<int> folders_;
};

TEST_F(FolderDropTest, FoldersThatCannotBeReadAreNamedInOneBoxAfterTheDrop) {
  Make("deep/a.png");
  const std::string tail(250, 'x');
  const TooDeepFolders tooDeep(folder.Path() / "deep", {tail + "1", tail + "2"});
  form->WMDropFiles({Path("deep")});
  WaitForTheListing();

  EXPECT_EQ(Rows(), QStringList({Path("deep/a.png")}));
  ASSERT_EQ(desktop.messages.size(), 1);
  const QString lowest = Path("deep" + tooDeep.relative + "/" + tail);
  EXPECT_EQ(desktop.messages[0],
            "These folders cannot be read, so their pictures are not listed:\n\n\"" + lowest +
                "1\": File name too long\n\"" + lowest + "2\": File name too long");
}
#endif

}  // namespace
}  // namespace crovanta::testing
