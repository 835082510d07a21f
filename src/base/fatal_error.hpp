#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace kelvidor {

// The one way a run ends on an error: the exception carries the exact console text,
// and only main catches it, prints it to standard output and exits with status 1.
// A hint, when there is one, says what to do about it; main prints it on standard
// error, so that standard output stays what the run has always printed.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message, std::string hint = {})
      : std::runtime_error(message), hint_(std::move(hint)) {}

  const std::string& hint() const { return hint_; }
  void set_hint(std::string hint) { hint_ = std::move(hint); }

 private:
  std::string hint_;
};

}  // namespace kelvidor
