#include "main/main_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QToolTip>
#include <QUrl>

#include "about/about_form.h"
#include "desktop/desktop_services.h"
#include "desktop/error_guard.h"
#include "desktop/shell_names.h"
#include "desktop/single_clicks.h"
#include "imaging/batch/batch_driver.h"
#include "imaging/formats/file_kinds.h"
#include "main/drop_listing.h"
#include "main/list_summary.h"
#include "main/list_view_helpers.h"
#include "main/main_form_adapters.h"
#include "main/main_glyphs.h"
#include "main/product_list.h"
#include "main/proportional_place.h"
#include "main/window_run.h"
#include "preview/prev_form.h"
#include "ui_main_form.h"

TMainForm* MainForm = nullptr;

namespace {

// The client size and the places of the form file, from which the controls
// that follow the window's size are placed anew.
constexpr QSize kDesignedClient(400, 500);
constexpr int kPanelHeight = 285;
constexpr int kAboutBtRightGap = 400 - 364;
constexpr QRect kDesignedAdvPanel(8, 8, 383, 200);
constexpr int kFileListRowHeight = 13;
constexpr int kProductAddressRole = Qt::UserRole;
constexpr int kProductColumnWidth = 330;
// The summary line in the panel's free lower left corner, beside "Execute".
constexpr QRect kListInfoPlace(4, 262, 134, 16);

QString Latin1Text(std::string_view text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// "All" with every kind's patterns first, then one entry per kind of the image core's table.
QList<crovanta::FileFilter> MakeOpenDialogFilters() {
  QList<crovanta::FileFilter> filters{{}};
  for (const crovanta::FileKindEntry& kind : crovanta::FileKinds()) {
    QStringList patterns;
    for (const std::string_view extension : kind.extensions)
      patterns << QStringLiteral("*") + Latin1Text(extension);
    filters.front().patterns << patterns;
    filters.append({Latin1Text(kind.filterText), patterns});
  }
  filters.front().shown = QStringLiteral("All (") + filters.front().patterns.join(u';') + u')';
  return filters;
}

const QList<crovanta::FileFilter>& OpenDialogFilters() {
  static const QList<crovanta::FileFilter> filters = MakeOpenDialogFilters();
  return filters;
}

QStringList LocalPathsOf(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << QDir::toNativeSeparators(url.toLocalFile());
  return paths;
}

// Labels take the width of their text, as the form's labels do when the
// substituted font is wider than the one the form was laid out with; a
// right-aligned label keeps its right edge. Labels never shrink.
void FitLabelsToText(const QWidget* form) {
  for (QLabel* label : form->findChildren<QLabel*>()) {
    const int needed = label->sizeHint().width();
    if (needed <= label->width()) continue;
    QRect place = label->geometry();
    if (label->alignment() & Qt::AlignRight)
      place.setLeft(place.right() + 1 - needed);
    else
      place.setWidth(needed);
    label->setGeometry(place);
  }
}

// Double-click handlers answer the left button only; other buttons' double-clicks do nothing.
bool IsLeftDoubleClick(const QEvent* event) {
  return event->type() == QEvent::MouseButtonDblClick &&
         static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// True when a mouse event that reached `panel` happened on the panel itself,
// not on one of its children that passed it on.
bool IsOnPanelItself(const QWidget* panel, const QEvent* event) {
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  return panel->childAt(mouse->position().toPoint()) == nullptr;
}

// Shows a control's hint line by line. A tooltip draws a carriage return as a
// blank, so the one in DelBt's hint (after its line feed) would indent its
// second line; the hint itself keeps it.
void ShowHintLines(QWidget* control, const QPoint& where) {
  QToolTip::showText(where, QString(control->toolTip()).remove(u'\r'), control);
}

// A slot that runs a handler inside the error guard, so nothing it throws
// reaches Qt's event loop.
template <class Handler>
auto Guarded(TMainForm* form, Handler handler) {
  return [form, handler] { crovanta::RunGuarded(form, [form, handler] { (form->*handler)(); }); };
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TMainForm>()),
      settings_(std::make_unique<MainFormSettings>(*this)),
      messages_(std::make_unique<MessageBoxNotifier>(this)),
      run_(std::make_unique<crovanta::WindowRun>(*this, *settings_, *messages_)) {
  ui_->setupUi(this);
  TakeControls();
  FormCreate();
}

void TMainForm::TakeControls() {
  FileList = ui_->FileList;
  Panel = ui_->Panel;
  AddBt = ui_->AddBt;
  DelBt = ui_->DelBt;
  PrevBt = ui_->PrevBt;
  AboutBt = ui_->AboutBt;
  CutGroup = ui_->CutGroup;
  LeftLabel = ui_->LeftLabel;
  LeftEdit = ui_->LeftEdit;
  TopLabel = ui_->TopLabel;
  TopEdit = ui_->TopEdit;
  RightLabel = ui_->RightLabel;
  RightEdit = ui_->RightEdit;
  BottomLabel = ui_->BottomLabel;
  BottomEdit = ui_->BottomEdit;
  ResizeGroup = ui_->ResizeGroup;
  Label1 = ui_->Label1;
  WidthRadio = ui_->WidthRadio;
  HeightRadio = ui_->HeightRadio;
  ResizeLabel = ui_->ResizeLabel;
  ResizeEdit = ui_->ResizeEdit;
  StartBt = ui_->StartBt;
  AdvPanel = ui_->AdvPanel;
  AdvCloseBt = ui_->AdvCloseBt;
  Label17 = ui_->Label17;
  ProdList = ui_->ProdList;
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
  // The listing hands rows to this window: it ends before the window goes.
  dropListing_.reset();
}

bool TMainForm::CutAndFit(const std::string& path, crovanta::WorkBitmap* output,
                          crovanta::SourceSize& source) {
  return crovanta::CutAndFit(path, output, source, *settings_, *messages_);
}

void TMainForm::FormCreate() {
  MainForm = this;
  PrevForm = nullptr;

  QFont formFont(QStringLiteral("Tahoma"));
  formFont.setPixelSize(11);  // 8 point at 96 pixels per inch, whatever the screen
  setFont(formFont);
  FitLabelsToText(this);
  // The form file cannot carry the carriage return of this two-line hint.
  DelBt->setToolTip(QStringLiteral("Remove images\n\r(or press <DEL> key)"));

  FileList->setItemDelegate(new FixedRowHeight(kFileListRowHeight, FileList));
  const auto* digitsOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (QLineEdit* edit : {LeftEdit, TopEdit, RightEdit, BottomEdit, ResizeEdit}) edit->setValidator(digitsOnly);

  AddBt->setIcon(main_glyphs::AddImages());
  DelBt->setIcon(main_glyphs::RemoveImages());
  PrevBt->setIcon(main_glyphs::Preview());
  AboutBt->setIcon(main_glyphs::About());
  StartBt->setIcon(main_glyphs::Execute());
  AdvCloseBt->setIcon(main_glyphs::CloseAdvertisement());
  FillProductList();
  new HotTrackedRows(ProdList);
  AdvPanel->raise();

  ConnectHandlers();
  MakeListInfo();
  setAcceptDrops(true);

  resize(kDesignedClient);
  // The window may grow but never become smaller than it opened.
  setMinimumSize(size());
  if (const QScreen* shownOn = screen())
    move(shownOn->availableGeometry().center() - rect().center());
}

void TMainForm::FillProductList() {
  // One column, narrower than the list, whose header is hidden.
  ProdList->setColumnWidth(0, kProductColumnWidth);
  for (const Product& product : Products()) {
    ImageList << ProductImage(product);
    auto* row = new QTreeWidgetItem(ProdList, {QString::fromUtf8(product.name)});
    row->setIcon(0, ImageList.back());
    row->setData(0, kProductAddressRole, QString::fromUtf8(product.address));
  }
}

void TMainForm::MakeListInfo() {
  ListInfo = new QLabel(Panel);
  ListInfo->setObjectName(QStringLiteral("ListInfo"));
  ListInfo->setGeometry(kListInfoPlace);
  ListInfo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  // Unobtrusive: the grey of disabled text, which stays readable.
  QPalette grey = ListInfo->palette();
  grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
  ListInfo->setPalette(grey);
  listSummary_ = new crovanta::ListSummary(FileList, ListInfo);
  dropListing_ = std::make_unique<crovanta::DropListing>(
      [this](const QList<crovanta::ListedRow>& rows) { AddListedRows(rows); },
      [this](const QList<crovanta::UnreadableFolder>& folders) { ReportUnreadableFolders(folders); });
  connect(dropListing_.get(), &crovanta::DropListing::Finished, this, [this] { ApplyButtonRule(); });
}

void TMainForm::ConnectHandlers() {
  connect(AddBt, &QToolButton::clicked, this, Guarded(this, &TMainForm::AddBtClick));
  connect(DelBt, &QToolButton::clicked, this, Guarded(this, &TMainForm::DelBtClick));
  connect(PrevBt, &QToolButton::clicked, this, Guarded(this, &TMainForm::PrevBtClick));
  connect(AboutBt, &QToolButton::clicked, this, Guarded(this, &TMainForm::AboutBtClick));
  connect(StartBt, &QToolButton::clicked, this, Guarded(this, &TMainForm::StartBtClick));
  connect(AdvCloseBt, &QToolButton::clicked, this, Guarded(this, &TMainForm::AdvCloseBtClick));
  connect(WidthRadio, &QRadioButton::clicked, this, Guarded(this, &TMainForm::RadioClick));
  connect(HeightRadio, &QRadioButton::clicked, this, Guarded(this, &TMainForm::RadioClick));
  crovanta::CountDoubleClicksOnceOnButtons(this);
  connect(ProdList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            crovanta::RunGuarded(this, [&] {
              for (const QModelIndex& row : deselected.indexes())
                ProdListSelectItem(ProdList->itemFromIndex(row), false);
              for (const QModelIndex& row : selected.indexes())
                ProdListSelectItem(ProdList->itemFromIndex(row), true);
            });
          });
  // Like a list box's caret, the current entry is never missing while the list has rows.
  connect(FileList->model(), &QAbstractItemModel::rowsInserted, this, [this] {
    if (FileList->currentRow() < 0)
      FileList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  });
  FileList->installEventFilter(this);
  DelBt->installEventFilter(this);
  FileList->viewport()->installEventFilter(this);
  AdvPanel->installEventFilter(this);
  ProdList->viewport()->installEventFilter(this);
}

// After rows were added or removed: DelBt while the list has rows, StartBt as DelBt.
// "Execute" also waits until every dropped folder is listed, so it never runs
// on half a list. A run holds both and gives them back as they were.
void TMainForm::ApplyButtonRule() {
  if (Running()) return;
  DelBt->setEnabled(FileList->count() > 0);
  StartBt->setEnabled(DelBt->isEnabled() && !ListingDrops());
}

bool TMainForm::ListingDrops() const { return dropListing_ && dropListing_->Busy(); }

std::vector<std::string> TMainForm::FileListEntries() const {
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(FileList->count()));
  for (int row = 0; row < FileList->count(); ++row)
    entries.push_back(FileList->item(row)->text().toStdString());
  return entries;
}

void TMainForm::AddBtClick() {
  QCoreApplication::processEvents();
  const QStringList chosen = crovanta::Desktop().ChooseFilesToOpen(this, OpenDialogFilters());
  if (chosen.isEmpty()) return;
  for (const QString& path : chosen) FileList->addItem(QDir::toNativeSeparators(path));
  ApplyButtonRule();
}

void TMainForm::DelBtClick() {
  const QList<QListWidgetItem*> selected = FileList->selectedItems();
  if (selected.isEmpty()) {
    // A cleared list stays empty: the folders still being listed are dropped too.
    if (dropListing_) dropListing_->Cancel();
    FileList->clear();
  } else
    qDeleteAll(selected);
  ApplyButtonRule();
}

// Workers prepare the files; the settings are read and every message and
// result shown in file order on this window's thread, which goes on turning
// its event loop meanwhile (window_run.h): only the time differs from one file
// after another.
void TMainForm::StartBtClick() {
  crovanta::RunOptions options;
  options.workers = BatchWorkers;
  options.batch.openRows = RunRowSource;
  options.batch.decoding = BatchDecoding;
  run_->Execute(FileListEntries(), options);
}

bool TMainForm::Running() const { return run_->Running(); }

void TMainForm::RadioClick() {
  ResizeEdit->setEnabled(true);
  ResizeEdit->setFocus();
}

// Insert and Delete click their buttons whatever the buttons' enabled state.
void TMainForm::FileListKeyDown(int key) {
  if (key == Qt::Key_Insert)
    AddBtClick();
  else if (key == Qt::Key_Delete)
    DelBtClick();
}

// A new About window at each press, owned by this window and shown modally; it
// destroys itself when it is closed.
void TMainForm::AboutBtClick() {
  QCoreApplication::processEvents();
  AboutForm = new TAboutForm(this);
  AboutForm->exec();
}

void TMainForm::PrevBtClick() {
  if (PrevForm == nullptr) PrevForm = new TPrevForm(this);
  PrevForm->show();
  PrevForm->raise();
  PrevForm->activateWindow();
  UpdatePreview();
}

void TMainForm::FileListDblClick() { PrevBtClick(); }

void TMainForm::AdvCloseBtClick() { AdvPanel->hide(); }

void TMainForm::ProdListDblClick() {
  const QList<QTreeWidgetItem*> selected = ProdList->selectedItems();
  if (selected.isEmpty()) return;
  const QString address = selected.first()->data(0, kProductAddressRole).toString();
  QCoreApplication::processEvents();
  crovanta::Desktop().OpenWebAddress(address.toStdString());
}

// A row that lost its selection leaves no focus frame behind. When the
// selection moved to another row, that row keeps the focus.
void TMainForm::ProdListSelectItem(QTreeWidgetItem*, bool selected) {
  if (selected || !ProdList->selectedItems().isEmpty()) return;
  ProdList->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// A drop of files is listed at once, as it always was. A folder stands for
// the pictures in it and its subfolders, which can take a while to find: such
// a drop, and any drop while one is being listed, goes to the listing, which
// keeps the order of the drops.
void TMainForm::WMDropFiles(const QStringList& droppedNames) {
  QStringList names;
  for (const QString& name : droppedNames) names << crovanta::TrimShellName(name);
  const bool holdsFolder =
      std::ranges::any_of(names, [](const QString& name) { return QFileInfo(name).isDir(); });
  if (holdsFolder || ListingDrops())
    dropListing_->Add(names);
  else
    FileList->addItems(names);
  ApplyButtonRule();
}

void TMainForm::AddListedRows(const QList<crovanta::ListedRow>& rows) {
  QStringList paths;
  QList<std::int64_t> sizes;
  paths.reserve(rows.size());
  sizes.reserve(rows.size());
  for (const crovanta::ListedRow& row : rows) {
    paths << row.path;
    sizes << row.size;
  }
  listSummary_->AddRowsOfKnownSize(paths, sizes);
  ApplyButtonRule();
}

// Once per drop, after its last row: one box names every folder it could not read.
void TMainForm::ReportUnreadableFolders(const QList<crovanta::UnreadableFolder>& folders) {
  crovanta::Desktop().ShowMessage(this, crovanta::UnreadableFoldersText(folders));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && watched == DelBt) {
    ShowHintLines(DelBt, static_cast<QHelpEvent*>(event)->globalPos());
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == FileList) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    crovanta::RunGuarded(this, [this, key] { FileListKeyDown(key); });
  } else if (IsLeftDoubleClick(event)) {
    if (watched == FileList->viewport())
      crovanta::RunGuarded(this, [this] { FileListDblClick(); });
    else if (watched == AdvPanel && IsOnPanelItself(AdvPanel, event))
      crovanta::RunGuarded(this, [this] { AdvCloseBtClick(); });
    else if (watched == ProdList->viewport())
      crovanta::RunGuarded(this, [this] { ProdListDblClick(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeControls();
}

// The list fills the window above the panel docked to the bottom; AboutBt
// keeps its distance from the right edge; AdvPanel keeps its place relative
// to the middle.
void TMainForm::ArrangeControls() {
  const int w = width();
  const int h = height();
  FileList->setGeometry(0, 0, w, h - kPanelHeight);
  Panel->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
  AboutBt->move(w - kAboutBtRightGap, AboutBt->y());
  AdvPanel->setGeometry(ProportionalPlace(kDesignedAdvPanel, kDesignedClient, size()));
}

// Closing during a run stops it first: the files in flight are concluded,
// then the window closes.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (!Running()) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  run_->StopAndClose();
}

// A run's list does not change while it runs: drops are refused meanwhile.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!Running() && !LocalPathsOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!Running() && !LocalPathsOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QStringList dropped = LocalPathsOf(event->mimeData());
  if (dropped.isEmpty() || Running()) return;
  event->acceptProposedAction();
  crovanta::RunGuarded(this, [this, &dropped] { WMDropFiles(dropped); });
}
