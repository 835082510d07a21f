#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_sink.hpp"
#include "base/console.hpp"
#include "config/config_block.hpp"
#include "listings/text_columns.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// The three listing streams and the paging state of each; lives for the whole run.
struct Listings {
  Listings(ByteSink& toc, ByteSink& figures, ByteSink& tables,
           TextColumns columns = TextColumns::Bytes)
      : toc_file(toc), figure_list_file(figures), table_list_file(tables),
        text_columns(columns) {}

  ByteSink& toc_file;
  ByteSink& figure_list_file;
  ByteSink& table_list_file;
  // How the texts of the entries count their columns: their bytes, or the columns
  // of their characters for UTF-8 documents.
  TextColumns text_columns;
  std::int16_t toc_lines = 99;
  std::array<std::int16_t, 10> toc_level_indent{};
  std::int16_t figure_list_lines = 99;
  std::int16_t table_list_lines = 99;
  // Where each entry is put together before it goes to its listing (EntryLine).
  std::string entry_bytes;
};

// One listing entry, put together in memory and handed to its listing in one piece:
// a call to the listing's file for each piece of an entry would cost more than its
// bytes. Final, so that the calls to it are direct.
class EntryLine final : public ByteSink {
 public:
  explicit EntryLine(std::string& bytes) : bytes_(bytes) { bytes_.clear(); }
  void put(unsigned char byte) override { bytes_.push_back(static_cast<char>(byte)); }
  void put(std::string_view bytes) override { bytes_.append(bytes); }
  std::string_view bytes() const { return bytes_; }

 private:
  std::string& bytes_;
};

// 55 characters: three blanks, then 26 times a dot and a blank.
inline constexpr char kLeaderText[] = "   . . . . . . . . . . . . . . . . . . . . . . . . . . ";

// 37 blanks, the source of indents and of the gap after the number.
inline constexpr char kBlankText[] = "                                     ";

// Form feed, the page heading inside its attributes, line_end twice; counter to 2.
void start_listing_page(const ConfigBlock& config, ByteSink& out, const AttributeSet& set,
                        const std::string& heading, std::int16_t& line_counter);

// "%6.6s-%d" (chapter in level 1's style, page) with chapter-page numbering, else "  %d".
// The chapter's text may print the "too large" message to `console`.
void write_page_field(const Numbering& numbering, const ConfigBlock& config, Console& console,
                      EntryLine& out);

// The table-of-contents entry of the heading line that just ended, whose text (after
// its number) is `heading_text`, as captured: the entry shows it up to a NUL byte.
void write_toc_entry(const Numbering& numbering, std::string_view heading_text,
                     const ConfigBlock& config, Console& console, Listings& listings);

// Pieces shared by the three listings.
namespace listing_detail {

// The part of a captured line an entry shows: up to its first NUL, which may be a
// captured byte.
std::string_view entry_text(std::string_view captured);

// Writes count blanks (none when count is 0 or less), in runs of kBlankText.
void write_blanks(EntryLine& out, int count);

// Writes a leader of width characters that ends with a dot in column 56: taken from
// kLeaderText at its second character when width is odd, else at its first, and cut
// short when kLeaderText runs out from there. Nothing when width is 0 or less.
void write_leader(EntryLine& out, int width);

}  // namespace listing_detail

}  // namespace kelvidor
