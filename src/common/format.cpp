/*
 * Builds a text from a format in the style of printf, limited to %s, %d, %c and %%, with an
 * optional '-' and a width. One pass copies the plain text and takes the next value at each
 * conversion. A format that does not fit its values throws std::logic_error, as a mistake in the
 * program and not in its input.
 */
#include "common/format.hpp"

#include <stdexcept>

namespace kelvidor {

namespace {

[[noreturn]] void format_fault(std::string_view format, const char* what) {
  throw std::logic_error(std::string(what) + " in format \"" + std::string(format) + "\"");
}

}  // namespace

std::string format_text(std::string_view format, std::initializer_list<FormatValue> values) {
  std::string text;
  text.reserve(format.size() + 32);
  const FormatValue* value = values.begin();
  std::size_t at = 0;
  while (at < format.size()) {
    const std::size_t percent = format.find('%', at);
    // With no '%' left, percent is npos and the count is huge; substr cuts it to the rest of the
    // format.
    text.append(format.substr(at, percent - at));
    if (percent == std::string_view::npos) break;
    at = percent + 1;
    if (at < format.size() && format[at] == '%') {
      text.push_back('%');
      ++at;
      continue;
    }
    // A leading 0 is no flag here: "%05d" reads as width 5 and is padded with spaces.
    const bool left = at < format.size() && format[at] == '-';
    if (left) ++at;
    std::size_t width = 0;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
      width = width * 10 + static_cast<std::size_t>(format[at] - '0');
      ++at;
    }
    if (at == format.size()) format_fault(format, "unfinished conversion");
    const char conversion = format[at++];
    if (value == values.end()) format_fault(format, "too few values");
    const FormatValue& current = *value++;
    std::string_view field;
    // Declared outside the switch, as is byte, because field only views them and is read after it.
    DecimalText digits;
    char byte = 0;
    switch (conversion) {
      case 's':
        if (!current.is_text()) format_fault(format, "a number for %s");
        field = current.text();
        break;
      case 'd':
        if (current.is_text()) format_fault(format, "a text for %d");
        digits = decimal_text(current.number());
        field = digits;
        break;
      case 'c':
        if (current.is_text()) format_fault(format, "a text for %c");
        // As printf: the value converted to unsigned char, which may be 0.
        byte = static_cast<char>(static_cast<unsigned char>(current.number()));
        field = std::string_view(&byte, 1);
        break;
      default:
        format_fault(format, "an unknown conversion");
    }
    // "%-5d" with 42 gives a pad of 3, placed after the digits; a field longer than its width is
    // kept whole.
    const std::size_t pad = width > field.size() ? width - field.size() : 0;
    if (!left) text.append(pad, ' ');
    text.append(field);
    if (left) text.append(pad, ' ');
  }
  return text;
}

}  // namespace kelvidor
