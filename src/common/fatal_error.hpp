#pragma once

#include <stdexcept>
#include <string>

namespace kelvidor {

// The one way a run ends on an error: the exception carries the exact console text,
// and only main catches it, prints it to standard output and exits with status 1.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kelvidor
