// Fuzzed document bytes through the whole document path, under a fixed configuration
// or a fuzzed one that loads, under either scan rule, with or without the text rule
// (TEXT/E). Properties: the run ends
// normally or with a fatal message; a document without any lead-in byte comes out
// identical to its input (under the UTF-8 rule: without any byte equal to lead_in_1,
// whatever its other bytes of 0x80 and above); pass 1 scanned from memory with an
// observer, as kelvidor-check scans, writes the same listing entries and defines the
// same symbols, and the observer hears of bytes in order, none past the end; as a book
// of two documents, written once on two threads, and again read ahead in parts of a
// few bytes, it gives what the sequential passes give; under the fixed configuration,
// a document whose heading and caption lines hold no marker but their own has the same
// listings with the text rule and without it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/byte_sink.hpp"
#include "base/bytes.hpp"
#include "base/console.hpp"
#include "config/attributes.hpp"
#include "config/config_block.hpp"
#include "config/config_fields.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "document/scan_effects.hpp"
#include "document/scan_observer.hpp"
#include "fuzz_support.hpp"
#include "listings/toc.hpp"
#include "support/book_outcome.hpp"
#include "support/config_builder.hpp"
#include "symbols/symbol_table.hpp"

namespace {

using namespace kelvidor;

// Checks that every call names a byte at or after the one before, within the document.
class OrderObserver final : public ScanObserver {
 public:
  explicit OrderObserver(std::size_t size) : size_(size) {}
  void marker_started(std::uint64_t offset) override {
    at(offset);
    marker_start_ = offset;
  }
  void marker_refused(std::uint64_t offset, int held) override {
    at(offset);
    // The held bytes are the marker's own, from its start on.
    if (held < 0 || offset < marker_start_ + static_cast<std::uint64_t>(held)) std::abort();
  }
  void command(std::uint64_t offset, unsigned char /*c*/) override { at(offset); }
  void heading(std::uint64_t offset, int level) override {
    at(offset);
    if (level < 1 || level > 9) std::abort();
  }
  void symbol_name(std::uint64_t offset, const char* name, bool /*definition*/) override {
    at(offset);
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > 10) std::abort();
  }
  void line_closed(std::uint64_t offset) override { at(offset); }

 private:
  void at(std::uint64_t offset) {
    if (offset < last_ || offset > size_) std::abort();
    last_ = offset;
  }
  std::size_t size_;
  std::uint64_t last_ = 0;
  std::uint64_t marker_start_ = 0;
};

// The settings that `kelvidor-cfg init` writes, made busier: every number style,
// chapter pages, figures by chapter and short pages, so that the fuzzer reaches them.
ConfigBlock fixed_configuration() {
  test_support::ConfigBuilder builder;
  for (std::size_t level = 0; level < kLevelCount; ++level) {
    builder.edit().level_styles[level] = {'.', static_cast<NumberStyle>(level % 5)};
  }
  return builder.codes(&ConfigBlock::heading_attributes, 1, "BU")
      .codes(&ConfigBlock::figure_caption_attributes, "U")
      .codes(&ConfigBlock::toc_entry_attributes, 2, "B")
      .set(&ConfigBlock::toc_depth, 9)
      .set(&ConfigBlock::chapter_page_numbering, 1)
      .set(&ConfigBlock::figures_by_chapter, 1)
      .set(&ConfigBlock::toc_lines_per_page, 5)
      .set(&ConfigBlock::figure_list_lines_per_page, 4)
      .set(&ConfigBlock::table_list_lines_per_page, 3)
      .build();
}

// Whether each line of `document` holds lead_in_1 only at its start, if at all, and a
// heading or caption marker there is followed, after its level digit and name, by a
// blank: its line then ends in plain text under either rule, and no stray lead-in
// stands on it.
bool headings_hold_no_marker(std::span<const std::uint8_t> document, const ConfigBlock& config,
                             ScanRule rule) {
  auto decide = [&](std::size_t at) {
    return rule == ScanRule::Utf8 ? document[at] : decision_character(document[at]);
  };
  auto is_name_character = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '-' || c == '_';
  };
  const std::size_t size = document.size();
  for (std::size_t start = 0; start < size;) {
    std::size_t end = start;
    while (end < size && decide(end) != kCarriageReturn && decide(end) != kLineFeed &&
           decide(end) != kFormFeed) {
      ++end;
    }
    std::size_t at = start;
    if (at < end && decide(at) == config.lead_in_1) {
      ++at;
      const unsigned char rest[] = {config.lead_in_2,
                                    config.lead_in_2 != 0 ? config.lead_in_3 : std::uint8_t{0}};
      bool whole = true;
      for (const unsigned char lead_in : rest) {
        if (lead_in == 0) break;
        if (at < end && decide(at) == lead_in) {
          ++at;
        } else {
          whole = false;
          break;
        }
      }
      const unsigned char c = whole && at < end ? decide(at) : 0;
      if (c == ' ') return false;
      if (c == '#' || c == '*' || c == 'F' || c == 'f' || c == 'T' || c == 't') {
        ++at;
        if (c == '#' || c == '*') {
          if (at == end || decide(at) < '1' || decide(at) > '9') return false;
          ++at;
        }
        while (at < end && is_name_character(decide(at))) ++at;
        if (at == end || decide(at) != ' ') return false;
      }
    }
    for (; at < end; ++at) {
      if (decide(at) == config.lead_in_1) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const ConfigBlock kFixed = fixed_configuration();
  ConfigBlock fuzzed;
  const ConfigBlock* config = &kFixed;
  std::span<const std::uint8_t> document(data + 1, size - 1);
  const ScanRule rule = (data[0] & 2) != 0 ? ScanRule::Utf8 : ScanRule::LowSevenBits;
  const ScanOptions scan{rule, (data[0] & 4) != 0};
  if ((data[0] & 1) != 0) {
    if (document.size() < kConfigBlockSize) return 0;
    unsigned char block[kConfigBlockSize];
    std::copy_n(document.data(), kConfigBlockSize, block);
    // Only loadable configurations are interesting here: give it the signature.
    std::memcpy(block + find_config_field("signature")->offset, kConfigSignature,
                sizeof kConfigSignature);
    fuzzed = decode_config_block(std::span<const unsigned char, kConfigBlockSize>(block));
    try {
      resolve_attribute_sets(fuzzed);
    } catch (const FatalError& error) {
      fuzz::expect_fatal_message(error);
      return 0;
    }
    config = &fuzzed;
    document = document.subspan(kConfigBlockSize);
  }

  Console console = Console::capturing();
  RunState state(console);
  const std::string text(reinterpret_cast<const char*>(document.data()), document.size());
  state.input_file_name = fuzz::write_scratch_file("DOC.TXT", text);
  const DocumentFiles files{state.input_file_name, (fuzz::scratch_folder() / "DOC.APN").string(),
                            nullptr};
  SymbolTable symbols(64);
  StringSink toc, figures, tables;
  const TextColumns columns = rule == ScanRule::Utf8 ? TextColumns::Utf8 : TextColumns::Bytes;
  Listings listings(toc, figures, tables, columns);
  DocumentStreams streams;
  try {
    for (state.pass_number = 1; state.pass_number < 3; ++state.pass_number) {
      if (state.pass_number == 2 && !state.needs_pass_2) break;
      ScanEffects effects(state, *config, symbols, listings, &streams);
      MarkerScanner scanner(state.numbering, *config, streams, effects, scan);
      streams.open_document_streams(files);
      scanner.scan_open_document();
      streams.close_document_streams();
    }
  } catch (const FatalError& error) {
    fuzz::expect_fatal_message(error);
    return 0;
  }

  // Pass 1 again, from memory and observed; its listings and symbols are the same.
  Console quiet = Console::capturing();
  RunState observed(quiet);
  SymbolTable observed_symbols(64);
  StringSink toc_again, figures_again, tables_again;
  Listings listings_again(toc_again, figures_again, tables_again, columns);
  DocumentStreams memory;
  OrderObserver observer(document.size());
  ScanEffects observed_effects(observed, *config, observed_symbols, listings_again, &memory);
  MarkerScanner scanner(observed.numbering, *config, memory, observed_effects, scan);
  scanner.set_observer(&observer);
  memory.open_memory_input(document);
  scanner.scan_open_document();
  memory.close_document_streams();
  if (toc_again.bytes != toc.bytes || figures_again.bytes != figures.bytes ||
      tables_again.bytes != tables.bytes || observed_symbols.size() != symbols.size()) {
    std::abort();
  }

  const bool has_lead_in = std::any_of(document.begin(), document.end(), [&](std::uint8_t b) {
    const unsigned char c = rule == ScanRule::Utf8 ? b : decision_character(b);
    return c == config->lead_in_1;
  });
  if (!has_lead_in && fuzz::read_scratch_file(files.output_name) != text) std::abort();

  // The same bytes as a book of two documents, cut where the first byte says: written
  // once on two threads, it must come out as the sequential passes write it, every
  // copy, listing and console byte.
  const std::size_t cut = text.size() * (data[0] >> 3) / 32;
  const std::vector<DocumentLine> documents = {
      {fuzz::write_scratch_file("ONE.TXT", text.substr(0, cut)),
       (fuzz::scratch_folder() / "ONE.APN").string()},
      {fuzz::write_scratch_file("TWO.TXT", text.substr(cut)),
       (fuzz::scratch_folder() / "TWO.APN").string()}};
  const test_support::BookOutcome sequential =
      test_support::run_book(documents, *config, scan, 0, 64);
  if (!(test_support::run_book(documents, *config, scan, 2, 64) == sequential)) std::abort();
  // And read ahead in parts of a few bytes, so that most of them begin where the scan
  // before does not stand at a fresh line.
  const std::uint64_t part_size = 1 + data[0] % 32;
  if (!(test_support::run_book(documents, *config, scan, 6, 64, part_size) == sequential)) {
    std::abort();
  }

  // The text rule changes nothing in the listings of headings and captions without a
  // stray marker.
  if (config == &kFixed && headings_hold_no_marker(document, *config, rule)) {
    const test_support::BookOutcome other =
        test_support::run_book(documents, *config, {rule, !scan.text}, 0, 64);
    if (other.toc != sequential.toc || other.figures != sequential.figures ||
        other.tables != sequential.tables) {
      std::abort();
    }
  }
  return 0;
}
