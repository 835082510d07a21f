#include "key_depth.hpp"

namespace kelvidor::cfg {

std::optional<KeyPlace> find_deep_key(std::string_view text, std::size_t most) {
  KeyPlace here;
  KeyPlace start;
  bool in_key = false;  // something other than blanks since the last break
  std::size_t dots = 0;
  std::size_t i = 0;
  const auto step = [&] {
    if (text[i] == '\n') {
      ++here.line;
      here.column = 1;
    } else {
      ++here.column;
    }
    ++i;
  };
  // Passes over a string that begins at i, its quotes included: one line or three
  // quotes for several, with escapes only in "double" ones.
  const auto skip_string = [&] {
    const char quote = text[i];
    const bool lines = text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
    const std::string_view close = lines ? text.substr(i, 3) : text.substr(i, 1);
    for (std::size_t n = 0; n < close.size(); ++n) step();
    while (i < text.size()) {
      if (text.substr(i, close.size()) == close) {
        for (std::size_t n = 0; n < close.size(); ++n) step();
        return;
      }
      if (!lines && text[i] == '\n') return;  // unterminated: the parser says so
      if (quote == '"' && text[i] == '\\' && i + 1 < text.size()) step();
      step();
    }
  };
  while (i < text.size()) {
    const char c = text[i];
    switch (c) {
      case '\n':
      case '=':
      case ',':
      case '{':
      case '}':
      case '[':
      case ']':
        // A key ends at its value, a header's bracket, or the end of its line; a value
        // (a float, a time) holds one dot at most before the next break.
        in_key = false;
        dots = 0;
        step();
        continue;
      case '#':
        while (i < text.size() && text[i] != '\n') step();
        continue;
      case ' ':
      case '\t':
      case '\r':
        step();
        continue;
      default:
        break;
    }
    if (!in_key) {
      in_key = true;
      start = here;
    }
    if (c == '"' || c == '\'') {
      skip_string();
      continue;
    }
    if (c == '.' && ++dots >= most) return start;
    step();
  }
  return std::nullopt;
}

}  // namespace kelvidor::cfg
