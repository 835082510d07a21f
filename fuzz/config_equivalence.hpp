#pragma once

#include <cstddef>

#include "config/config_block.hpp"

namespace kelvidor::fuzz {

// True when the program treats the two resolved configurations identically: every
// field it reads is equal, and each switch is equal in meaning (some are on when not
// 0, others only when exactly 1). The attribute table is read only through the sets,
// so sets are equal when they resolve to the same sequences in the same order.
inline bool same_meaning(const ConfigBlock& a, const ConfigBlock& b) {
  auto same_set = [&](const AttributeSet& x, const AttributeSet& y) {
    for (std::size_t i = 0; i < x.entries.size(); ++i) {
      const bool x_end = x.entries[i] == kNoAttribute;
      if (x_end != (y.entries[i] == kNoAttribute)) return false;
      if (x_end) return true;
      const AttributeEntry& p = a.attribute_table[static_cast<std::size_t>(x.entries[i])];
      const AttributeEntry& q = b.attribute_table[static_cast<std::size_t>(y.entries[i])];
      if (p.on_sequence != q.on_sequence || p.off_sequence != q.off_sequence) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < 9; ++i) {
    if (!same_set(a.toc_entry_attributes[i], b.toc_entry_attributes[i])) return false;
    if (!same_set(a.heading_attributes[i], b.heading_attributes[i])) return false;
    if (a.level_styles[i].separator != b.level_styles[i].separator) return false;
    if (a.level_styles[i].style != b.level_styles[i].style) return false;
  }
  if (!same_set(a.toc_page_heading_attributes, b.toc_page_heading_attributes) ||
      !same_set(a.figure_list_page_heading_attributes, b.figure_list_page_heading_attributes) ||
      !same_set(a.table_list_page_heading_attributes, b.table_list_page_heading_attributes) ||
      !same_set(a.figure_caption_attributes, b.figure_caption_attributes) ||
      !same_set(a.table_caption_attributes, b.table_caption_attributes)) {
    return false;
  }
  auto nonzero = [](int v) { return v != 0; };
  auto exactly_one = [](int v) { return v == 1; };
  return a.toc_depth == b.toc_depth && nonzero(a.toc_indent) == nonzero(b.toc_indent) &&
         nonzero(a.toc_full_number) == nonzero(b.toc_full_number) &&
         exactly_one(a.chapter_page_numbering) == exactly_one(b.chapter_page_numbering) &&
         exactly_one(a.figures_by_chapter) == exactly_one(b.figures_by_chapter) &&
         exactly_one(a.tables_by_chapter) == exactly_one(b.tables_by_chapter) &&
         a.toc_lines_per_page == b.toc_lines_per_page &&
         a.figure_list_lines_per_page == b.figure_list_lines_per_page &&
         a.table_list_lines_per_page == b.table_list_lines_per_page &&
         a.toc_text_column == b.toc_text_column &&
         a.figure_number_suffix == b.figure_number_suffix &&
         a.table_number_suffix == b.table_number_suffix &&
         a.toc_page_heading == b.toc_page_heading &&
         a.figure_list_page_heading == b.figure_list_page_heading &&
         a.table_list_page_heading == b.table_list_page_heading &&
         a.figure_label == b.figure_label && a.table_label == b.table_label &&
         a.line_end == b.line_end && a.lead_in_1 == b.lead_in_1 && a.lead_in_2 == b.lead_in_2 &&
         (a.lead_in_2 == 0 || a.lead_in_3 == b.lead_in_3);
}

}  // namespace kelvidor::fuzz
