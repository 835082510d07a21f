/*
 * Measures how far apart two names are and picks the nearest candidate within a limit that grows
 * with the name's length.
 */
#include "suggest.hpp"

#include <algorithm>
#include <cstdint>

namespace kelvidor::check {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::size_t name_distance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // Each insertion or deletion changes the length by one, so the difference in length is a lower
  // bound: "a" against "abcdef" with limit 2 gives 3 at once.
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  // Three rows of the table of the optimal string alignment distance.
  std::vector<std::size_t> before(m + 1);
  std::vector<std::size_t> previous(m + 1);
  std::vector<std::size_t> current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  std::size_t previous_best = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    std::size_t row_best = current[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = upper(a[i - 1]) == upper(b[j - 1]);
      std::size_t best =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      // A swap continues from two rows up and two cells back: "itnro" against "intro" reaches 1 at
      // i = 3, j = 3, from before[1] = 0.
      if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) &&
          upper(a[i - 2]) == upper(b[j - 1])) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
      row_best = std::min(row_best, best);
    }
    // A cell builds on the two rows above it only: when both are past the limit, so
    // is every later one.
    if (row_best > limit && previous_best > limit) return limit + 1;
    previous_best = row_best;
    // Turns the rows round; current gets the oldest one, which the next pass overwrites.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[m], limit + 1);
}

std::optional<std::size_t> closest_name(std::string_view name,
                                        const std::vector<std::string_view>& candidates) {
  // Six characters allow one edit, eight allow two.
  const std::size_t limit = std::max<std::size_t>(1, name.size() / 4);
  std::optional<std::size_t> best;
  std::size_t best_distance = limit + 1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::size_t distance = name_distance(name, candidates[i], limit);
    // Distance 0 is the same name; the strict comparison keeps the earliest of equals.
    if (distance != 0 && distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace kelvidor::check
