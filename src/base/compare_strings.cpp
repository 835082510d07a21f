/*
 * Walks both texts in step until a pair differs; the terminator counts as 0, above 0x80 (-128).
 */
#include "base/compare_strings.hpp"

namespace kelvidor {

int compare_strings(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<signed char>(*a);
    const auto y = static_cast<signed char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace kelvidor
