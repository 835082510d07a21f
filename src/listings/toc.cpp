#include "listings/toc.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "base/bytes.hpp"
#include "base/fixed_text.hpp"
#include "config/attributes.hpp"
#include "numbering/level_number.hpp"

namespace kelvidor {

namespace {

constexpr int kLevels = 9;

// Nine levels of at most eight characters and a separator each.
constexpr int kNumberTextSize = kLevels * 9;

// An entry's number text and level, from the leading non-zero counters: every level's
// text and separator with full numbers, else the last one's alone.
struct TocNumber {
  FixedText<kNumberTextSize> text;
  int level = 0;
};

TocNumber toc_number(const Counters& counters, const ConfigBlock& config, Console& console) {
  TocNumber number;
  while (number.level < kLevels && counters[static_cast<std::size_t>(number.level)] != 0) {
    if (config.toc_full_number == 0) number.text = {};
    const auto index = static_cast<std::size_t>(number.level);
    number.text.append(format_level_number(counters[index], config.level_styles[index].style,
                                           console));
    const unsigned char separator = config.level_styles[index].separator;
    if (separator != 0) number.text.push_back(static_cast<char>(separator));
    ++number.level;
  }
  // A heading before the first chapter heading has no level of its own; it is
  // entered like a level-1 entry with an empty number text.
  number.level = std::max(number.level, 1);
  return number;
}

}  // namespace

namespace listing_detail {

std::string_view entry_text(std::string_view captured) {
  return captured.substr(0, captured.find('\0'));
}

void write_blanks(EntryLine& out, int count) {
  constexpr int kRun = static_cast<int>(sizeof kBlankText) - 1;
  while (count > 0) {
    const int run = std::min(count, kRun);
    out.put(std::string_view(kBlankText, static_cast<std::size_t>(run)));
    count -= run;
  }
}

void write_leader(EntryLine& out, int width) {
  if (width <= 0) return;
  // Starting one character in for an odd width keeps the dots on the even columns.
  const int start = (width % 2 != 0) ? 1 : 0;
  const int available = static_cast<int>(sizeof kLeaderText) - 1 - start;
  const int count = std::min(width, available);
  out.put(std::string_view(kLeaderText + start, static_cast<std::size_t>(count)));
}

}  // namespace listing_detail

void start_listing_page(const ConfigBlock& config, ByteSink& out, const AttributeSet& set,
                        const std::string& heading, std::int16_t& line_counter) {
  out.put(kFormFeed);
  write_attributes_on(config, out, set);
  out.put(heading);
  write_attributes_off(config, out, set);
  out.put(config.line_end);
  out.put(config.line_end);
  line_counter = 2;
}

void write_page_field(const Numbering& numbering, const ConfigBlock& config, Console& console,
                      EntryLine& out) {
  if (config.chapter_page_numbering == 1) {
    // "%6.6s": the chapter cut to six characters, right-aligned in six columns.
    const LevelText chapter_text =
        format_level_number(numbering.level_counters[0], config.level_styles[0].style, console);
    std::string_view chapter = chapter_text;
    chapter = chapter.substr(0, 6);
    listing_detail::write_blanks(out, 6 - static_cast<int>(chapter.size()));
    out.put(chapter);
    out.put(static_cast<unsigned char>('-'));
  } else {
    out.put(std::string_view("  "));
  }
  const fmt::format_int page(numbering.page_number);
  out.put(std::string_view(page.data(), page.size()));
}

void write_toc_entry(const Numbering& numbering, std::string_view heading_text,
                     const ConfigBlock& config, Console& console, Listings& listings) {
  const auto [number_text, level] = toc_number(numbering.level_counters, config, console);

  if (level > config.toc_depth) return;

  if (listings.toc_lines >= config.toc_lines_per_page) {
    start_listing_page(config, listings.toc_file, config.toc_page_heading_attributes,
                       config.toc_page_heading, listings.toc_lines);
  }
  EntryLine out(listings.entry_bytes);

  const int prefix =
      config.toc_indent == 0 ? 0 : listings.toc_level_indent[static_cast<std::size_t>(level - 1)];
  listing_detail::write_blanks(out, prefix);

  const AttributeSet& attributes = config.toc_entry_attributes[static_cast<std::size_t>(level - 1)];
  write_attributes_on(config, out, attributes);

  int n = 1;
  if (number_text.empty()) {
    out.put(static_cast<unsigned char>(' '));
  } else {
    out.put(number_text.view());
    n = text_columns(number_text.view(), listings.text_columns);
  }

  int column = 0;
  if (config.toc_indent == 0) {
    const int pad = std::max(config.toc_text_column - n, 1);
    listing_detail::write_blanks(out, pad);
    column = n + pad;
  } else {
    column = prefix + n;
  }
  const int e = column + 1;
  // Only the indented layout reads it back; there e stays far inside 16 bits.
  listings.toc_level_indent[static_cast<std::size_t>(level)] = static_cast<std::int16_t>(e);

  // Past column 56 neither heading text nor leader fits.
  const std::string_view text = listing_detail::entry_text(heading_text);
  const ColumnFit shown = fit_columns(text, 57 - e, listings.text_columns);
  out.put(text.substr(0, shown.bytes));
  listing_detail::write_leader(out, 58 - e - shown.columns);

  write_page_field(numbering, config, console, out);
  write_attributes_off(config, out, attributes);
  out.put(config.line_end);
  listings.toc_file.put(out.bytes());
  listings.toc_lines = static_cast<std::int16_t>(listings.toc_lines + 1);
}

}  // namespace kelvidor
