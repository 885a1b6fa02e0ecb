#include "main/window_run.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QToolButton>
#include <atomic>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "desktop/wait_cursor.h"
#include "main/main_form.h"
#include "platform/taskbar_progress.h"

namespace crovanta {
namespace {

// Does work on the window's thread and waits for it, from the driver's thread;
// what the work throws is raised again on the driver's thread.
template <class Work>
auto OnWindowThread(QObject* window, Work work) -> decltype(work()) {
  using Result = decltype(work());
  std::exception_ptr error;
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(
        window,
        [&] {
          try {
            work();
          } catch (...) {
            error = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<Result> result;
    OnWindowThread(window, [&] { result.emplace(work()); });
    return std::move(*result);
  }
}

// The window's settings, read and filled in on the window's thread.
class SettingsOnWindowThread final : public SettingsSource {
 public:
  SettingsOnWindowThread(QObject* window, SettingsSource& settings)
      : window_(window), settings_(settings) {}
  std::string FieldText(SettingField field) const override {
    return OnWindowThread(window_, [&] { return settings_.FieldText(field); });
  }
  ResizeChoice Choice() const override {
    return OnWindowThread(window_, [&] { return settings_.Choice(); });
  }
  void SetNewValueText(const std::string& text) override {
    OnWindowThread(window_, [&] { settings_.SetNewValueText(text); });
  }

 private:
  QObject* window_;
  SettingsSource& settings_;
};

// The run's progress where the user looks: the concluded row selected and in
// view, "N of M" in the title and on the task bar button. The title, the
// selection and the current row are the user's again afterwards.
class RunProgress {
 public:
  RunProgress(TMainForm& form, std::size_t total)
      : form_(form),
        title_(form.windowTitle()),
        selection_(form.FileList->selectionModel()->selection()),
        current_(form.FileList->currentIndex()),
        taskbar_(platform::NativeWindow(form.winId())) {
    ShowTitle(0, total);
  }
  ~RunProgress() {
    form_.setWindowTitle(title_);
    QItemSelectionModel& rows = *form_.FileList->selectionModel();
    rows.select(selection_, QItemSelectionModel::ClearAndSelect);
    rows.setCurrentIndex(current_, QItemSelectionModel::NoUpdate);
  }
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  void Concluded(std::size_t index, std::size_t total) {
    if (QListWidgetItem* row = form_.FileList->item(int(index))) {
      form_.FileList->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
      form_.FileList->scrollToItem(row);
    }
    ShowTitle(index + 1, total);
  }

 private:
  void ShowTitle(std::size_t done, std::size_t total) {
    form_.setWindowTitle(QStringLiteral("%1 - %2 of %3 - Esc stops").arg(title_).arg(done).arg(total));
    taskbar_.Show(done, total);
  }

  TMainForm& form_;
  QString title_;
  QItemSelection selection_;
  QPersistentModelIndex current_;
  platform::TaskbarProgress taskbar_;
};

// Each concluded entry, on the window's thread: its row shown, then its messages.
class ReporterOnWindowThread final : public EntryReporter {
 public:
  ReporterOnWindowThread(QObject* window, RunProgress& progress, Notifier& messages)
      : window_(window), progress_(progress), messages_(messages) {}
  void Report(std::size_t index, std::size_t count, const std::string&,
              const EntryOutcome& outcome) override {
    OnWindowThread(window_, [&] {
      progress_.Concluded(index, count);
      for (const std::string& message : outcome.messages) messages_.ShowMessage(message);
    });
    concluded = index + 1;
    if (outcome.error) error = outcome.error;
  }

  std::size_t concluded = 0;
  std::exception_ptr error;

 private:
  QObject* window_;
  RunProgress& progress_;
  Notifier& messages_;
};

bool IsListInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

bool IsEscPress(const QEvent* event) {
  return event->type() == QEvent::KeyPress &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// For the run's length: the buttons and fields that would change the run are
// disabled, the list ignores keys and clicks (it stays bright, so the row of
// the run reads well, and can still be scrolled), Esc in the window stops the
// run, and the wait cursor shows. Put back however the run ends.
class ControlsHeld final : public QObject {
 public:
  ControlsHeld(TMainForm& form, WindowRun& run) : form_(form), run_(run) {
    for (QWidget* control : Held()) {
      wasEnabled_.push_back(control->isEnabled());
      control->setEnabled(false);
    }
    qApp->installEventFilter(this);
  }
  ~ControlsHeld() override {
    qApp->removeEventFilter(this);
    const std::vector<QWidget*> held = Held();
    for (std::size_t i = 0; i < held.size(); ++i) held[i]->setEnabled(wasEnabled_[i]);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (IsEscPress(event) && InTheWindow(watched)) {
      run_.Stop();
      return true;
    }
    return (watched == form_.FileList || watched == form_.FileList->viewport()) && IsListInput(event);
  }

 private:
  std::vector<QWidget*> Held() const {
    return {form_.StartBt, form_.AddBt, form_.DelBt, form_.PrevBt, form_.CutGroup, form_.ResizeGroup};
  }
  bool InTheWindow(QObject* watched) const {
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &form_;
  }

  TMainForm& form_;
  WindowRun& run_;
  std::vector<bool> wasEnabled_;
  const WaitCursor waiting_;
};

QString FilesText(std::size_t count) {
  return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

}  // namespace

std::string StoppedText(std::size_t done, std::size_t total) {
  const QString text = QStringLiteral("Stopped: %1 of %2 done, %3 not started.")
                           .arg(done)
                           .arg(FilesText(total))
                           .arg(total - done);
  return text.toStdString();
}

WindowRun::WindowRun(TMainForm& form, SettingsSource& settings, Notifier& messages)
    : form_(form), settings_(settings), messages_(messages) {}

void WindowRun::Execute(const std::vector<std::string>& entries, RunOptions options) {
  if (Running()) return;
  RunStop stop;
  options.stop = &stop;
  stop_ = &stop;
  const Ended ended = RunOnDriverThread(entries, options);
  stop_ = nullptr;
  if (std::exchange(closeWhenEnded_, false))
    QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
  if (ended.error) std::rethrow_exception(ended.error);
  if (ended.concluded < entries.size() && !ended.totals.stopped)
    messages_.ShowMessage(StoppedText(ended.concluded, entries.size()));
}

void WindowRun::Stop() {
  if (stop_ != nullptr) stop_->Request();
}

void WindowRun::StopAndClose() {
  closeWhenEnded_ = Running();
  Stop();
}

// The window's thread turns its event loop until the driver's thread has
// ended; it never blocks on the driver, which waits for the window's thread
// whenever it shows or asks something.
WindowRun::Ended WindowRun::RunOnDriverThread(const std::vector<std::string>& entries,
                                              const RunOptions& options) {
  const ControlsHeld held(form_, *this);
  RunProgress progress(form_, entries.size());
  SettingsOnWindowThread settings(&form_, settings_);
  ReporterOnWindowThread reporter(&form_, progress, messages_);
  Ended ended;
  std::atomic<bool> driverEnded{false};
  std::thread driver([&] {
    try {
      ended.totals = RunBatch(entries, settings, reporter, options);
    } catch (...) {
      ended.error = std::current_exception();
    }
    driverEnded = true;
    QMetaObject::invokeMethod(&form_, [] {}, Qt::QueuedConnection);  // wakes the loop below
  });
  while (!driverEnded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  driver.join();
  // Input made while the last file concluded meets the held controls too: a
  // click on the greyed "Execute" is lost instead of starting the run again.
  QCoreApplication::processEvents();
  ended.concluded = reporter.concluded;
  if (!ended.error) ended.error = reporter.error;
  return ended;
}

}  // namespace crovanta
