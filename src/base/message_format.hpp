#pragma once

#include <fmt/core.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/byte_text.hpp"

namespace kelvidor {

namespace message_detail {

// The {} of a text, {{ and }} aside.
consteval std::size_t count_places(std::string_view text) {
  std::size_t places = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '{') continue;
    if (at + 1 < text.size() && text[at + 1] == '{') {
      ++at;
    } else {
      ++places;
    }
  }
  return places;
}

// Never defined: a message whose values outnumber its places calls it, which stops
// the build with this name.
void a_value_of_the_message_has_no_place_in_its_text();

}  // namespace message_detail

// A text that takes values: a {} for each, checked by fmt against the kinds of the
// values as it compiles. {:>25} pads a ByteText to 25 bytes; {:c} of a number is its
// byte.
template <class... Values>
class Message {
 public:
  // Only an empty message, for a holder that never reports.
  constexpr Message() = default;
  // NOLINTBEGIN(google-explicit-constructor): a message is written as its text.
  consteval Message(const char* text) : text_(text) {
    (void)fmt::format_string<Values...>(text);
    if (message_detail::count_places(text_) != sizeof...(Values)) {
      message_detail::a_value_of_the_message_has_no_place_in_its_text();
    }
  }
  // A message of fewer values serves where more are given (the system's reason for a
  // file that shows only its name), checked again for these.
  template <class... Others>
  consteval Message(Message<Others...> other) : text_(other.text()) {
    static_assert(sizeof...(Others) <= sizeof...(Values));
    (void)fmt::format_string<Values...>(text_);
  }
  // NOLINTEND(google-explicit-constructor)

  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// The text of a message with its values, each taken as the kind the message names: a
// value too many or too few, or one of another kind, does not build.
template <class... Values>
std::string format_message(Message<Values...> message, std::type_identity_t<Values>... values) {
  return fmt::vformat(message.text(), fmt::make_format_args(values...));
}

}  // namespace kelvidor
