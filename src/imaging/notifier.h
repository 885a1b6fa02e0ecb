#pragma once
// The conditions the user must know of, such as a file kind no reader takes.
// The main window shows them in message boxes, crovanta-batch on standard error.
#include <string>

namespace crovanta {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // A modal message with an OK button in the window; one line on standard error in the CLI.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace crovanta
