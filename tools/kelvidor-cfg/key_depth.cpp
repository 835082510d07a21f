#include "key_depth.hpp"

namespace kelvidor::cfg {

namespace {

// A place in the settings text that moves on a byte at a time and keeps the line and
// column it stands at.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}

  bool at_end() const { return i_ >= text_.size(); }
  char byte() const { return text_[i_]; }
  KeyPlace place() const { return here_; }

  void step() {
    if (text_[i_] == '\n') {
      ++here_.line;
      here_.column = 1;
    } else {
      ++here_.column;
    }
    ++i_;
  }

  // Passes over the comment that begins here, up to the end of its line.
  void skip_comment() {
    while (!at_end() && byte() != '\n') step();
  }

  // Passes over the string that begins here, its quotes included: one line or three
  // quotes for several, with escapes only in "double" ones.
  void skip_string() {
    const char quote = byte();
    const bool lines = text_.substr(i_, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
    const std::string_view close = lines ? text_.substr(i_, 3) : text_.substr(i_, 1);
    step(close.size());
    while (!at_end()) {
      if (text_.substr(i_, close.size()) == close) {
        step(close.size());
        return;
      }
      if (!lines && byte() == '\n') return;  // unterminated: the parser says so
      if (quote == '"' && byte() == '\\' && i_ + 1 < text_.size()) step();
      step();
    }
  }

 private:
  void step(std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) step();
  }

  std::string_view text_;
  std::size_t i_ = 0;
  KeyPlace here_;
};

// A key ends at its value, a header's bracket, an inline table's comma or brace, or the
// end of its line.
bool ends_key(char c) {
  switch (c) {
    case '\n':
    case '=':
    case ',':
    case '{':
    case '}':
    case '[':
    case ']':
      return true;
    default:
      return false;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::optional<KeyPlace> find_deep_key(std::string_view text, std::size_t most) {
  TextCursor cursor(text);
  KeyPlace start;
  bool in_key = false;  // something other than blanks since the last break
  std::size_t dots = 0;
  while (!cursor.at_end()) {
    const char c = cursor.byte();
    if (ends_key(c)) {
      // A value (a float, a time) holds one dot at most before the next break.
      in_key = false;
      dots = 0;
      cursor.step();
      continue;
    }
    if (c == '#') {
      cursor.skip_comment();
      continue;
    }
    if (is_blank(c)) {
      cursor.step();
      continue;
    }
    if (!in_key) {
      in_key = true;
      start = cursor.place();
    }
    if (c == '"' || c == '\'') {
      cursor.skip_string();
      continue;
    }
    if (c == '.' && ++dots >= most) return start;
    cursor.step();
  }
  return std::nullopt;
}

}  // namespace kelvidor::cfg
