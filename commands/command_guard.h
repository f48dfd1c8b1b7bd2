#pragma once

// Keeps commands from nesting: a command that processes pending events can
// see a click on another command, which must then do nothing.
class CommandGuard {
 public:
  CommandGuard() : entered_(!running_) { running_ = true; }
  CommandGuard(const CommandGuard&) = delete;
  CommandGuard& operator=(const CommandGuard&) = delete;
  ~CommandGuard() {
    if (entered_) {
      running_ = false;
    }
  }

  // False when another command was already running: return at once.
  bool Entered() const { return entered_; }
  static bool Running() { return running_; }

 private:
  inline static bool running_ = false;
  bool entered_;
};
