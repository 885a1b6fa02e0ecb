#pragma once
// "Execute" as the main window runs it. The batch driver works on a thread of
// its own while the window's event loop goes on, so the window repaints, can
// be moved and answers Esc. Whatever the driver asks of the window (the
// settings, the "New value" fill-in, the messages) is done on the window's
// thread in the driver's order, so a run shows and writes exactly what one
// file after another would. Meanwhile the controls that would change the run
// are held, the concluded row is selected and the title counts "N of M".
#include <cstddef>
#include <string>
#include <vector>

#include "imaging/batch/batch_driver.h"
#include "imaging/notifier.h"
#include "imaging/settings_source.h"

class TMainForm;

namespace crovanta {

// The message after a run the user stopped.
std::string StoppedText(std::size_t done, std::size_t total);

class WindowRun {
 public:
  WindowRun(TMainForm& form, SettingsSource& settings, Notifier& messages);

  // Runs the batch over the entries and returns once it has ended, with the
  // window as it was. A run the user stopped ends in StoppedText's message;
  // the error that stopped a run is raised again (the results before it stay).
  void Execute(const std::vector<std::string>& entries, RunOptions options);
  bool Running() const { return stop_ != nullptr; }
  // Ends the run after the files in flight; no other file is started.
  void Stop();
  // Stop(), and the window closes once the run has ended.
  void StopAndClose();

 private:
  struct Ended {
    RunTotals totals;
    std::size_t concluded = 0;
    std::exception_ptr error;
  };
  Ended RunOnDriverThread(const std::vector<std::string>& entries, const RunOptions& options);

  TMainForm& form_;
  SettingsSource& settings_;
  Notifier& messages_;
  RunStop* stop_ = nullptr;  // the running run's, while one runs
  bool closeWhenEnded_ = false;
};

}  // namespace crovanta
