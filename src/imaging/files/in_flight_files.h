#pragma once
// The temporary result files of this process that have a name on disk, kept
// where a signal handler can reach them: an interrupted process removes them
// on its way out, with nothing but reads of this table and one system call
// per file. The table grows with the files in flight, however many jobs make
// them, and a file is made only through a CreationWindow, so none appears
// after the handler has started its clean-up.
#include <string>

namespace crovanta {

// Holds one name, relative to a folder held open (its descriptor; -1 where
// the system has none), in the table while it lives. Take it before the file
// is made, so no moment passes in which a signal would miss it.
class InFlightName {
 public:
  InFlightName(long folderDescriptor, const std::string& name);
  ~InFlightName();
  InFlightName(const InFlightName&) = delete;
  InFlightName& operator=(const InFlightName&) = delete;

 private:
  void* slot_ = nullptr;
};

// The moment in which a thread makes or names a temporary file. The process's
// ending signals wait outside it (they are blocked in this thread, and the
// handler waits until no thread is inside), and once the handler has begun,
// no window opens: Open() is false and no file may be made.
class CreationWindow {
 public:
  CreationWindow();
  ~CreationWindow();
  CreationWindow(const CreationWindow&) = delete;
  CreationWindow& operator=(const CreationWindow&) = delete;
  bool Open() const { return open_; }

 private:
  bool open_ = false;
  alignas(8) unsigned char blocked_[128] = {};  // the thread's signal mask before, where there are signals
};

// For the signal handler: closes every creation window for good, waits (a
// bounded time) for the threads inside one, then calls visit with each name
// held. Async-signal-safe when visit is.
void EndCreationAndVisitInFlightNames(void (*visit)(long folderDescriptor, const char* name));

}  // namespace crovanta
