#pragma once

#include <fmt/core.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvidor {

// A text given to fmt whose field width counts bytes, as the console's and the listings'
// columns always have: a name is bytes, and one of accented letters is padded like any
// other of its length (fmt pads its own strings by characters).
class ByteText {
 public:
  ByteText() = default;
  // NOLINTBEGIN(google-explicit-constructor): a name or reason of any kind is a value.
  ByteText(std::string_view bytes) : bytes_(bytes) {}
  ByteText(const char* bytes) : bytes_(bytes) {}
  ByteText(const std::string& bytes) : bytes_(bytes) {}
  // NOLINTEND(google-explicit-constructor)

  std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
};

}  // namespace kelvidor

// "{}", "{:<N}" or "{:>N}": the bytes, left- (the default) or right-aligned with blanks to
// N bytes, never cut. Anything else in the braces fails to build.
template <>
struct fmt::formatter<kelvidor::ByteText> {
  constexpr format_parse_context::iterator parse(format_parse_context& context) {
    auto at = context.begin();
    const auto end = context.end();
    if (at != end && (*at == '<' || *at == '>')) right_ = *at++ == '>';
    while (at != end && *at >= '0' && *at <= '9') {
      width_ = width_ * 10 + static_cast<std::size_t>(*at++ - '0');
    }
    if (at != end && *at != '}') context.on_error("a text takes only an alignment and a width");
    return at;
  }

  template <class Context>
  typename Context::iterator format(const kelvidor::ByteText& text, Context& context) const {
    const std::string_view bytes = text.bytes();
    const std::size_t pad = width_ > bytes.size() ? width_ - bytes.size() : 0;
    auto out = context.out();
    if (right_) out = std::fill_n(out, pad, ' ');
    out = std::copy(bytes.begin(), bytes.end(), out);
    if (!right_) out = std::fill_n(out, pad, ' ');
    return out;
  }

 private:
  bool right_ = false;
  std::size_t width_ = 0;
};
