#include "common/console.hpp"

namespace kelvidor {

void Console::print(std::string_view text) {
  if (out_ == nullptr) {
    captured_.append(text);
    return;
  }
  // Console output is best effort: a closed or full terminal must not end the run.
  (void)std::fwrite(text.data(), 1, text.size(), out_);
  // The progress line ends in a carriage return; flush so it shows at once.
  (void)std::fflush(out_);
}

}  // namespace kelvidor
