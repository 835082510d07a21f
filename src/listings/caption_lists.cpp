/*
 * Writes one entry to the list of figures or the list of tables. Each public function gathers its
 * list's file, line counter, page settings, numbers and label into a CaptionList and passes it to
 * one shared routine. That routine starts a page when the last one is full, builds the line from
 * label, number, text, leader and page number, and then puts it out whole. Paging carries over
 * from call to call in the line counters of Listings, one for each list.
 */
#include "listings/caption_lists.hpp"

#include <algorithm>
#include <string_view>

#include "numbering/caption_number.hpp"
#include "numbering/level_number.hpp"

namespace kelvidor {

namespace {

// What distinguishes the list of figures from the list of tables.
struct CaptionList {
  ByteSink& file;
  std::string& entry_bytes;
  // A reference, so that counting an entry moves the counter in Listings.
  std::int16_t& lines;
  std::int16_t lines_per_page;
  const std::string& page_heading;
  const AttributeSet& page_heading_attributes;
  const CaptionNumbers& numbers;
  bool by_chapter;
  const std::string& label;
  TextColumns text_columns;
};

constexpr int kNumberField = 6;

void write_caption_entry(const Numbering& numbering, std::string_view caption_text,
                         const ConfigBlock& config, Console& console, const CaptionList& list) {
  // Tested before the entry is written, so a full page is followed by a new heading only once
  // another caption comes.
  if (list.lines >= list.lines_per_page) {
    start_listing_page(config, list.file, list.page_heading_attributes, list.page_heading,
                       list.lines);
  }
  EntryLine out(list.entry_bytes);

  // Chapter text or running number, and "-" with the number within the chapter.
  const LevelText chapter =
      list.by_chapter
          ? format_level_number(numbering.level_counters[0], config.level_styles[0].style, console)
          : LevelText();
  const CaptionNumberText number_text = caption_number_text(list.numbers, list.by_chapter, chapter);

  // The label as configured, then the number left-justified in exactly six columns.
  out.put(list.label);
  // A longer number text loses its end: XXVIII-12 is shown as XXVIII, with no blanks after it.
  const int shown = std::min(static_cast<int>(number_text.size()), kNumberField);
  out.put(number_text.view().substr(0, static_cast<std::size_t>(shown)));
  listing_detail::write_blanks(out, kNumberField - shown);
  // The column, counted from 1, at which the caption text starts: 7 + 6 + 1 = 14 for the label
  // "Figure ".
  const int n = text_columns(list.label, list.text_columns) + kNumberField + 1;

  const std::string_view text = listing_detail::entry_text(caption_text);
  // Text ends at column 55 or before, which leaves the leader at least columns 56 and 57. With n =
  // 14, 42 columns fit. The cut is made in bytes, the leader is measured in columns.
  const ColumnFit text_fit = fit_columns(text, 56 - n, list.text_columns);
  out.put(text.substr(0, text_fit.bytes));
  listing_detail::write_leader(out, 58 - n - text_fit.columns);

  write_page_field(numbering, config, console, out);
  out.put(config.line_end);
  list.file.put(out.bytes());
  list.lines = static_cast<std::int16_t>(list.lines + 1);
}

}  // namespace

void write_figure_entry(const Numbering& numbering, std::string_view caption_text,
                        const ConfigBlock& config, Console& console, Listings& listings) {
  // Only the value 1 numbers by chapter; 2, for example, gives running numbers.
  write_caption_entry(
      numbering, caption_text, config, console,
      CaptionList{listings.figure_list_file, listings.entry_bytes, listings.figure_list_lines,
                  config.figure_list_lines_per_page, config.figure_list_page_heading,
                  config.figure_list_page_heading_attributes, numbering.figure_numbers,
                  config.figures_by_chapter == 1, config.figure_label, listings.text_columns});
}

void write_table_entry(const Numbering& numbering, std::string_view caption_text,
                       const ConfigBlock& config, Console& console, Listings& listings) {
  write_caption_entry(numbering, caption_text, config, console,
                      CaptionList{listings.table_list_file, listings.entry_bytes,
                                  listings.table_list_lines,
                                  config.table_list_lines_per_page, config.table_list_page_heading,
                                  config.table_list_page_heading_attributes, numbering.table_numbers,
                                  config.tables_by_chapter == 1, config.table_label,
                                  listings.text_columns});
}

}  // namespace kelvidor
