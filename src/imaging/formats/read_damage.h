#pragma once
// Damage a read decoded past. A JPEG whose data ends early (or is corrupt
// partway) still gives a picture, grey where its data is missing, and that
// picture is written as always; but the user is told, so a cut-off file does
// not pass for a whole one. The notes reach the entry's outcome, not the
// window, whose messages stay those of the program it follows.
#include <mutex>
#include <string>
#include <vector>

namespace crovanta {

class ReadDamage {
 public:
  // Collects the notes of the reads made on this thread while it lives.
  ReadDamage();
  ~ReadDamage();
  ReadDamage(const ReadDamage&) = delete;
  ReadDamage& operator=(const ReadDamage&) = delete;

  // This thread's collector, or none. A decoder takes it when it is made, and
  // may note from any thread it is later run on.
  static ReadDamage* Current();

  // Makes a read's collector this thread's while it lives: for the decoders a
  // read starts on threads of its own.
  class OnThread {
   public:
    explicit OnThread(ReadDamage* damage);
    ~OnThread();
    OnThread(const OnThread&) = delete;
    OnThread& operator=(const OnThread&) = delete;

   private:
    ReadDamage* outer_;
  };

  // A note already made is not repeated (the whole-picture read after a
  // streamed one meets the same damage again).
  void Note(const std::string& text);
  std::vector<std::string> Notes() const;

 private:
  ReadDamage* outer_;
  mutable std::mutex mutex_;
  std::vector<std::string> notes_;
};

}  // namespace crovanta
