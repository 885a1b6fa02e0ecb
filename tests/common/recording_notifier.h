#pragma once
// A Notifier that keeps what it was told, for tests that check the messages.
#include <string>
#include <vector>

#include "imaging/notifier.h"

namespace crovanta::testing {

class RecordingNotifier : public Notifier {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

}  // namespace crovanta::testing
