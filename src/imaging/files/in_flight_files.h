#pragma once
// The temporary result files of this process that have a name on disk, kept
// where a signal handler can reach them: an interrupted process removes them
// on its way out, with nothing but reads of this table and one system call
// per file.
#include <string>

namespace crovanta {

// Holds one name in the table while it lives. A name too long for the table
// is not held: at worst that file outlives a signal, and the next run that
// writes into its folder removes it.
class InFlightName {
 public:
  explicit InFlightName(const std::string& path);
  ~InFlightName();
  InFlightName(const InFlightName&) = delete;
  InFlightName& operator=(const InFlightName&) = delete;

 private:
  int slot_ = -1;
};

// Calls visit with each name held now. Async-signal-safe when visit is.
void ForEachInFlightName(void (*visit)(const char* path));

}  // namespace crovanta
