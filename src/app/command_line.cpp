#include "app/command_line.hpp"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/help.hpp"
#include "base/fatal_error.hpp"
#include "base/messages.hpp"

namespace kelvidor {

namespace {

// The message, with a hint that says what was not understood (made from `hint` and
// the argument) and the usage lines.
[[noreturn]] void invalid_command_line(const std::string& hint) {
  throw FatalError(messages::kInvalidCommandLine, hint + kUsageLines);
}
[[noreturn]] void invalid_command_line(Message<ByteText> hint, const char* argument) {
  invalid_command_line(format_message(hint, argument));
}

constexpr std::size_t kMaxSOptions = 5;

// Whether `value` is `name` (upper case) in either case.
bool names(const std::string& value, std::string_view name) {
  if (value.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char upper = value[i] >= 'a' && value[i] <= 'z' ? static_cast<char>(value[i] - 0x20)
                                                          : value[i];
    if (upper != name[i]) return false;
  }
  return true;
}

// A count of `least` or more, in decimal digits only; nothing for anything else.
template <typename Count>
std::optional<Count> count_of(std::string_view value, Count least) {
  Count count = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, count);
  if (value.empty() || error != std::errc() || stop != end || count < least) return std::nullopt;
  return count;
}

// The slash that starts the option in `argument`, or none for a file name. Options
// are value/letter, so only the last slash can start one; a slash with more after it
// than one letter belongs to a path such as books/BOOK.CTL.
const char* option_slash(const char* argument) {
  const char* slash = std::strrchr(argument, '/');
  if (slash != nullptr && slash[1] != '\0' && slash[2] != '\0') return nullptr;
  return slash;
}

// Sets the option that `argument`, whose option starts at `slash`, gives.
void take_option(Options& options, const char* argument, const char* slash) {
  // A slash at the very end has no option letter.
  if (slash[1] == '\0') invalid_command_line(messages::kHintNoOptionLetter, argument);
  std::string value(argument, slash);
  unsigned char letter = static_cast<unsigned char>(slash[1]);
  if (letter >= 'a' && letter <= 'z') letter = static_cast<unsigned char>(letter - 'a' + 'A');
  switch (letter) {
    case 'C':
      options.config_file = std::move(value);
      break;
    case 'O':
      options.symbol_listing = std::move(value);
      break;
    case 'S':
      if (options.s_values.size() == kMaxSOptions) {
        invalid_command_line(messages::kHintSixthSOption, argument);
      }
      options.s_values.push_back(std::move(value));
      break;
    case 'E':
      if (names(value, "UTF-8")) {
        options.utf8 = true;
      } else if (names(value, "TEXT")) {
        options.text = true;
      } else {
        invalid_command_line(messages::kHintEValue, argument);
      }
      break;
    case 'J':
      if (const std::optional<unsigned> count = count_of(value, 1U)) {
        options.threads = *count;
      } else {
        invalid_command_line(messages::kHintJValue, argument);
      }
      break;
    case 'W':
      if (const std::optional<unsigned> seconds = count_of(value, 0U)) {
        options.lock_wait = *seconds;
      } else {
        invalid_command_line(messages::kHintWValue, argument);
      }
      break;
    default:
      invalid_command_line(format_message(messages::kHintUnknownOption, argument, slash[1]));
  }
}

}  // namespace

std::uint64_t forced_part_size(const char* value) {
  if (value == nullptr) return 0;
  const std::optional<std::uint64_t> size = count_of<std::uint64_t>(value, 1);
  if (!size) throw FatalError(format_message(messages::kBadPartSize, value));
  return *size;
}

Options parse_command_line(int argc, const char* const* argv) {
  Options options;
  // Nothing asked for: the usage, and where to read more.
  if (argc < 2) {
    throw FatalError(messages::kInvalidCommandLine,
                     std::string(kUsageLines) + messages::kHintMoreHelp);
  }

  bool have_control_file = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (const char* slash = option_slash(argument)) {
      take_option(options, argument, slash);
      continue;
    }
    // An empty argument names no file that could be opened.
    if (argument[0] == '\0') invalid_command_line(messages::kHintEmptyArgument);
    if (have_control_file) invalid_command_line(messages::kHintSecondControlFile, argument);
    options.control_file = argument;
    have_control_file = true;
  }
  // Options alone name no control file, and the run cannot go on without one.
  if (!have_control_file) invalid_command_line(messages::kHintNoControlFile);
  return options;
}

}  // namespace kelvidor
