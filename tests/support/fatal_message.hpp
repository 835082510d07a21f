#pragma once

#include <string>

#include "base/fatal_error.hpp"

namespace kelvidor::test_support {

// The text of the FatalError that `action` ends with, or "(no error)" when it returns,
// so that a test compares the whole message in one expectation.
template <typename Action>
std::string fatal_message(Action&& action) {
  try {
    action();
  } catch (const FatalError& fatal) {
    return fatal.what();
  }
  return "(no error)";
}

}  // namespace kelvidor::test_support
