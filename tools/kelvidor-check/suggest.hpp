#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvidor::check {

// The edit distance of two names, ignoring case: insertions, deletions, substitutions
// and swaps of two neighbours count one each. Gives limit + 1 as soon as the distance
// is known to be above `limit`.
std::size_t name_distance(std::string_view a, std::string_view b, std::size_t limit);

// The candidate closest to `name` for a "did you mean", if one is close enough to be
// a likely slip: at most one edit in four characters, and at least one; on a tie the
// earliest candidate.
std::optional<std::size_t> closest_name(std::string_view name,
                                        const std::vector<std::string_view>& candidates);

}  // namespace kelvidor::check
