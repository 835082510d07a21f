// A symbol name written straight after a marker: a definition after a heading or
// caption, a reference after "?" or "P".
#include "common/bytes.hpp"
#include "document/marker_scanner.hpp"
#include "symbols/symbol_references.hpp"

namespace kelvidor {

namespace {

constexpr int kNameLimit = 10;

constexpr bool is_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

ScanState MarkerScanner::handle_name_character(unsigned char c, unsigned char b) {
  MarkerState& marker = marker_;
  if (c == kFormFeed) {
    // The name so far is dropped; the line's capture goes on.
    count_page();
    put(b);
    return ScanState::ScanText;
  }
  if ((c == '-' || c == '_') && marker.symbol_name_length < kNameLimit) {
    marker.symbol_name[marker.symbol_name_length++] = static_cast<char>(c);
    return ScanState::ScanName;
  }
  if (is_letter_or_digit(c)) {
    // Letters beyond the tenth are read and dropped; names do not depend on case.
    if (marker.symbol_name_length < kNameLimit) {
      const auto upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      marker.symbol_name[marker.symbol_name_length++] = upper;
    }
    return ScanState::ScanName;
  }

  // Any other byte, a "-" or "_" after ten characters included, ends the name.
  marker.symbol_name[marker.symbol_name_length] = 0;
  if (marker.symbol_name_length != 0) {
    if (observer_ != nullptr && (marker.capturing || marker.symbol_reference)) {
      observer_->symbol_name(offset(), marker.symbol_name, marker.capturing);
    }
    if (marker.capturing) {
      define_symbol(marker.symbol_name);
    } else if (marker.symbol_reference) {
      reference_symbol(marker.symbol_name);
    }
    marker.symbol_name_length = 0;
  }
  // After a reference this byte follows the inserted text; after a heading or caption
  // it is the first byte of the captured text.
  put(b);
  return ScanState::ScanText;
}

void MarkerScanner::define_symbol(const char* name) {
  // Symbols are defined once, in pass 1; pass 2 only resolves references.
  if (state_.pass_number != 1) return;
  const SymbolKind kind = marker_.figure_caption  ? SymbolKind::Figure
                          : marker_.table_caption ? SymbolKind::Table
                                                  : SymbolKind::Heading;
  symbols_.define_symbol(name, kind, state_.numbering, config_.chapter_page_numbering == 1,
                         {state_.input_file_name, *state_.console});
}

void MarkerScanner::reference_symbol(const char* name) {
  if (kelvidor::reference_symbol(symbols_, name, marker_.number_reference, output_)) return;
  if (state_.pass_number == 2) {
    state_.report(undefined_symbol_message(name, state_.input_file_name));
  } else {
    // Perhaps defined later in the run: the document is processed again in pass 2.
    state_.current_record().status = 2;
  }
}

}  // namespace kelvidor
