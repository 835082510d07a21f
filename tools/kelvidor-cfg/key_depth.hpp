#pragma once

// A look at settings text before it is parsed: the parser builds a table for each part
// of a dotted key by recursion, so a key of many thousand parts would overflow the
// stack. No real settings file nests more than a few tables deep.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvidor::cfg {

inline constexpr std::size_t kMostKeyParts = 64;

// Where a key (a table header, a key of a value, or a key in an inline table) begins,
// line and column from 1.
struct KeyPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The first key of more than `most` dotted parts, or none. Dots in strings and
// comments are not counted.
std::optional<KeyPlace> find_deep_key(std::string_view text, std::size_t most = kMostKeyParts);

}  // namespace kelvidor::cfg
