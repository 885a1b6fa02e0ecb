#pragma once
// TMainForm: the main window. The file list, the edge and resize settings, the
// buttons that add and remove files, open the preview, run the batch and open
// the About window, and the panel that lists the maker's other products.
// The controls come from main_form.ui and are public members by their names.
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/fit/cut_and_fit.h"
#include "imaging/formats/decode_policy.h"
#include "imaging/formats/row_source.h"
#include "imaging/notifier.h"
#include "imaging/settings_source.h"
#include "imaging/work_bitmap.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace Ui {
class TMainForm;
}
namespace crovanta {
class DropListing;
class ListSummary;
struct ListedRow;
struct UnreadableFolder;
class WindowRun;
}

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The controls of main_form.ui.
  QListWidget* FileList = nullptr;
  QFrame* Panel = nullptr;
  QToolButton* AddBt = nullptr;
  QToolButton* DelBt = nullptr;
  QToolButton* PrevBt = nullptr;
  QToolButton* AboutBt = nullptr;
  QGroupBox* CutGroup = nullptr;
  QLabel* LeftLabel = nullptr;
  QLineEdit* LeftEdit = nullptr;
  QLabel* TopLabel = nullptr;
  QLineEdit* TopEdit = nullptr;
  QLabel* RightLabel = nullptr;
  QLineEdit* RightEdit = nullptr;
  QLabel* BottomLabel = nullptr;
  QLineEdit* BottomEdit = nullptr;
  QGroupBox* ResizeGroup = nullptr;
  QLabel* Label1 = nullptr;
  QRadioButton* WidthRadio = nullptr;
  QRadioButton* HeightRadio = nullptr;
  QLabel* ResizeLabel = nullptr;
  QLineEdit* ResizeEdit = nullptr;
  QToolButton* StartBt = nullptr;
  QFrame* AdvPanel = nullptr;
  QToolButton* AdvCloseBt = nullptr;
  QLabel* Label17 = nullptr;
  QTreeWidget* ProdList = nullptr;
  // Below the list's panel: how many rows the list holds and their files' size.
  QLabel* ListInfo = nullptr;

  // The 16 x 16 images of the product rows, one per row in row order.
  QList<QPixmap> ImageList;

  // How many files "Execute" prepares at once: one per processor.
  unsigned BatchWorkers = std::max(1u, std::thread::hardware_concurrency());
  // Where "Execute" reads streamed pictures' rows instead of their kind's
  // reader (a seam: tests pace a run's reads through it).
  crovanta::RowSourceOpener RunRowSource = nullptr;
  // How "Execute" decodes the files.
  crovanta::DecodePolicy BatchDecoding;

  // The image core's cut and fit over this window's settings and message boxes.
  bool CutAndFit(const std::string& path, crovanta::WorkBitmap* output,
                 crovanta::SourceSize& source);
  // Shows the result for the file list's current entry in PrevForm (update_preview.cpp).
  void UpdatePreview();
  // Whether dropped folders are still being listed ("Execute" waits for them).
  bool ListingDrops() const;
  // Whether "Execute" is running (the window stays alive meanwhile).
  bool Running() const;

 public slots:
  void FormCreate();
  void AddBtClick();
  void DelBtClick();
  void StartBtClick();
  void RadioClick();
  void FileListKeyDown(int key);
  void AboutBtClick();
  void PrevBtClick();
  void FileListDblClick();
  void AdvCloseBtClick();
  void ProdListDblClick();
  void ProdListSelectItem(QTreeWidgetItem* item, bool selected);
  // Files dropped anywhere on the window, as local paths in drop order.
  void WMDropFiles(const QStringList& droppedNames);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ConnectHandlers();
  void FillProductList();
  void ApplyButtonRule();
  std::vector<std::string> FileListEntries() const;
  void ArrangeControls();
  void MakeListInfo();
  void AddListedRows(const QList<crovanta::ListedRow>& rows);
  void ReportUnreadableFolders(const QList<crovanta::UnreadableFolder>& folders);

  void TakeControls();

  std::unique_ptr<Ui::TMainForm> ui_;
  std::unique_ptr<crovanta::SettingsSource> settings_;
  std::unique_ptr<crovanta::Notifier> messages_;
  crovanta::ListSummary* listSummary_ = nullptr;
  std::unique_ptr<crovanta::DropListing> dropListing_;
  std::unique_ptr<crovanta::WindowRun> run_;
};

// The main window while it exists.
extern TMainForm* MainForm;
