#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "book_file.hpp"
#include "config/config_block.hpp"
#include "document/scan_observer.hpp"
#include "findings.hpp"
#include "numbering/numbering.hpp"
#include "report.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::check {

// The first definition of a symbol, the one that counts.
struct Definition {
  Site site;            // of the name's first byte
  std::string written;  // as it stands in the document
  bool referenced = false;
};

// A reference to a name the table did not have when it was met: a forward reference,
// or one to a name that no document defines, as the end of the book tells.
struct OpenReference {
  Site site;
  std::string written;
  std::string key;  // as the symbol table has it
};

// A reference at `site`, written `written` and held by the symbol table as `key`, to
// the first definition of its symbol: marks that referenced, and finds a collision
// when the name is another one that is cut to the same symbol.
void refer_to(Definition& defined, const Site& site, const std::string& written,
              std::string_view key, Findings& findings);

// A document mapped into memory, with what can be known of it before the scan: the
// bytes 0x8C that belong to UTF-8 characters (a form feed to the scanner in every
// state). Loaded on a helper thread while the document before it is scanned.
struct LoadedDocument {
  BookFile file;
  std::optional<std::size_t> first_form_feed;
  std::size_t more_form_feeds = 0;
};

LoadedDocument load_document(const std::string& name, bool utf8);
LoadedDocument load_document(BookFile file, bool utf8);

// What the observers of one book's documents add up: the counts, the definitions and
// the references still open (a reference resolved when it is met needs nothing more),
// and the page number as last seen, to count pages and find the one that wraps.
struct BookTally {
  Summary summary;
  std::vector<Definition> definitions;
  std::unordered_map<std::string, std::size_t> definition_of;  // by the table's name
  std::vector<OpenReference> open_references;
  std::int16_t last_page = 1;
  bool page_wrapped = false;
  std::uint64_t page_increments = 0;
};

// What an observer reads of the run it listens to.
struct ObservedRun {
  const ConfigBlock& config;
  const Numbering& numbering;
  const SymbolTable& symbols;
  bool utf8;  // the scan rule of UTF-8/E
  bool text;  // TEXT/E: what starts no marker is text, and a line end always ends its line
  std::string_view text_switch;  // how the findings name the switch for TEXT/E here
};

// Listens to the scanner over one document and turns what it hears into findings.
class DocumentObserver final : public ScanObserver {
 public:
  DocumentObserver(const ObservedRun& run, Findings& findings, BookTally& tally,
                   std::size_t document, std::span<const unsigned char> bytes)
      : run_(run), findings_(findings), tally_(tally), document_(document), bytes_(bytes) {}

  void marker_started(std::uint64_t offset) override {
    settle_name();
    marker_start_ = offset;
  }
  void marker_refused(std::uint64_t offset, int held) override;
  void command(std::uint64_t offset, unsigned char c) override;
  void heading(std::uint64_t offset, int level) override;
  void symbol_name(std::uint64_t offset, const char* name, bool definition) override;
  void line_closed(std::uint64_t offset) override;

  // After the scan: the form feeds of UTF-8 characters, and the page count.
  void finish(const LoadedDocument& document);

 private:
  // A finding about the `length` bytes at `offset`; the one kept, or nullptr.
  Found* warn(const Rule& rule, std::uint64_t offset, std::uint64_t length, std::string message,
              std::string symbol = "");
  // What the last byte of a stretch of marker bytes is.
  enum class MarkerPart { Command, LevelDigit, Name };
  // A warning for the first byte of bytes_[from, last] that belongs to a UTF-8
  // character and so is read as part of a marker.
  void check_marker_bytes(std::uint64_t from, std::uint64_t last, MarkerPart last_part);
  void observe_page(std::uint64_t offset);
  // A marker that takes a name was followed by none the scanner handed on: warn when
  // a reference has none, or when a form feed or the end of the document dropped it.
  void expect_name(std::uint64_t offset, bool reference);
  void settle_name();
  // The name as it stands in the document, from name_start_ to `end`, each byte by its
  // low seven bits.
  std::string written_name(std::uint64_t end) const;
  // Warnings for a name that the ten-character limit cuts: one that runs on past it
  // with '-' or '_', and one longer than the limit.
  void check_name_length(std::uint64_t offset, const char* name, const std::string& written);
  // A reference resolved now, or kept open until the end of the book; a reference to a
  // cut name that differs from the definition's collides.
  void symbol_referenced(const Site& site, const char* name, std::string written);
  // A first definition, one the table has no room for, or one again of a name defined
  // already: a duplicate, or a collision of cut names.
  void symbol_defined(const Site& site, const char* name, std::string written);
  // The heading or caption marker whose line is being captured, from its first byte
  // to its level digit or command character.
  struct OpenEntry {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    unsigned char kind = '#';  // '#' for a heading, 'F' or 'T' for a caption
  };
  void open_entry(unsigned char kind, std::uint64_t last);
  // A finding when the open entry runs over a line end before `end`.
  void report_merged(std::uint64_t end);
  // The open entry is lost, because of the byte at `offset`.
  void entry_lost(std::uint64_t offset, std::string_view why, bool text_rule_keeps);
  // "; TEXT/E (--text here)", naming the switch as the check's caller has it.
  std::string text_rule_note() const {
    return "; TEXT/E (" + std::string(run_.text_switch) + ")";
  }
  // The name's decision character at `at`.
  unsigned char decision(std::size_t at) const {
    return run_.utf8 ? bytes_[at] : static_cast<unsigned char>(bytes_[at] & 0x7F);
  }

  const ObservedRun& run_;
  Findings& findings_;
  BookTally& tally_;
  std::size_t document_;
  std::span<const unsigned char> bytes_;
  std::uint64_t marker_start_ = 0;
  std::uint64_t name_start_ = 0;
  bool name_pending_ = false;
  bool name_is_reference_ = false;
  std::uint64_t name_marker_ = 0;
  std::optional<OpenEntry> entry_;
  // Where the page number was last looked at in this document, and whether it was in
  // this document at all, to find the form feed that makes it wrap.
  std::uint64_t last_look_ = 0;
};

}  // namespace kelvidor::check
