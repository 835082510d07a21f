#include "base/format.hpp"

#include <stdexcept>

namespace kelvidor {

namespace {

[[noreturn]] void format_fault(std::string_view format, const char* what) {
  throw std::logic_error(std::string(what) + " in format \"" + std::string(format) + "\"");
}

// One conversion of a format: "%", an optional "-", a width and the conversion letter.
struct Conversion {
  bool left = false;
  std::size_t width = 0;
  char letter = 0;
};

// Reads the conversion that follows a "%" at `at`, and moves `at` past it.
Conversion read_conversion(std::string_view format, std::size_t& at) {
  Conversion conversion;
  conversion.left = at < format.size() && format[at] == '-';
  if (conversion.left) ++at;
  while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
    conversion.width = conversion.width * 10 + static_cast<std::size_t>(format[at] - '0');
    ++at;
  }
  if (at == format.size()) format_fault(format, "unfinished conversion");
  conversion.letter = format[at++];
  return conversion;
}

// Appends the value as the conversion shows it, padded with blanks to its width.
void append_field(std::string& text, const Conversion& conversion, const FormatValue& value,
                  std::string_view format) {
  std::string_view field;
  DecimalText digits;
  char byte = 0;
  switch (conversion.letter) {
    case 's':
      if (!value.is_text()) format_fault(format, "a number for %s");
      field = value.text();
      break;
    case 'd':
      if (value.is_text()) format_fault(format, "a text for %d");
      digits = decimal_text(value.number());
      field = digits;
      break;
    case 'c':
      if (value.is_text()) format_fault(format, "a text for %c");
      // As printf: the value converted to unsigned char, which may be 0.
      byte = static_cast<char>(static_cast<unsigned char>(value.number()));
      field = std::string_view(&byte, 1);
      break;
    default:
      format_fault(format, "an unknown conversion");
  }
  const std::size_t pad = conversion.width > field.size() ? conversion.width - field.size() : 0;
  if (!conversion.left) text.append(pad, ' ');
  text.append(field);
  if (conversion.left) text.append(pad, ' ');
}

}  // namespace

std::string format_text(std::string_view format, std::initializer_list<FormatValue> values) {
  std::string text;
  text.reserve(format.size() + 32);
  const FormatValue* value = values.begin();
  std::size_t at = 0;
  while (at < format.size()) {
    const std::size_t percent = format.find('%', at);
    text.append(format.substr(at, percent - at));
    if (percent == std::string_view::npos) break;
    at = percent + 1;
    if (at < format.size() && format[at] == '%') {
      text.push_back('%');
      ++at;
      continue;
    }
    const Conversion conversion = read_conversion(format, at);
    if (value == values.end()) format_fault(format, "too few values");
    append_field(text, conversion, *value++, format);
  }
  return text;
}

}  // namespace kelvidor
