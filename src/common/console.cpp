#include "common/console.hpp"

#include "common/file.hpp"

namespace kelvidor {

void Console::print(std::string_view text) {
  if (descriptor_ < 0) {
    captured_.append(text);
    return;
  }
  // Unbuffered, so that each progress line shows at once. After one failure the rest
  // would only fail again, or land out of order on a console that came back.
  if (!lost_ && !write_to_descriptor(descriptor_, text)) lost_ = true;
}

}  // namespace kelvidor
