#pragma once

#include <string>

#include "base/console.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// What a pass carries from one document to the next, and what the scanner of the
// document in hand needs besides its bytes. The driver owns the instance of a pass and
// hands it to the scanner by reference; a copy on a thread of its own has its own.
struct RunState {
  explicit RunState(Console& out) : console(&out) {}

  Console* console;

  Numbering numbering;
  int pass_number = 1;

  // The document in hand, as its messages name it.
  std::string input_file_name;
  // Pass 1 met a reference to a name not defined yet in the document in hand: the
  // driver marks it for pass 2.
  bool needs_pass_2 = false;

  // Non-fatal messages and progress lines.
  void report(const std::string& text) { console->print(text); }
};

}  // namespace kelvidor
