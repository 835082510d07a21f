#pragma once

#include <array>
#include <cstdint>

namespace kelvidor {

// Nine heading counters, index 0 = level 1 (the chapter). 16-bit and signed: counting
// past 32767 wraps to negative values (well defined in C++20).
using Counters = std::array<std::int16_t, 9>;

// Running number, or chapter and number within the chapter.
using CaptionNumbers = std::array<std::int16_t, 2>;

// Where the numbering stands: the heading counters, the page and the figure and table
// numbers. What a document starts with, and so what pass 2 gives it again.
struct Numbering {
  Counters level_counters{};
  std::int16_t page_number = 1;
  CaptionNumbers figure_numbers{};
  CaptionNumbers table_numbers{};

  void count_page() { page_number = static_cast<std::int16_t>(page_number + 1); }

  friend bool operator==(const Numbering&, const Numbering&) = default;
};

}  // namespace kelvidor
