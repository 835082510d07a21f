#include "document/scan_effects.hpp"

#include <cstddef>
#include <cstdint>

#include "base/invariant.hpp"
#include "listings/caption_lists.hpp"
#include "numbering/caption_number.hpp"
#include "numbering/heading_numbering.hpp"
#include "numbering/level_number.hpp"
#include "symbols/symbol_references.hpp"

namespace kelvidor {

ScanEffects::ScanEffects(RunState& state, const ConfigBlock& config, SymbolTable& symbols,
                         Listings& listings, DocumentStreams* marked)
    : state_(state),
      config_(config),
      symbols_(symbols),
      listings_(listings),
      marked_(marked),
      role_(state.pass_number == 1 ? Role::Pass1 : Role::Copy) {
  // I1: pass 1's effects are made on its own thread, the one that defines the names.
  KELVIDOR_ASSERT(I1, role_ == Role::Copy || symbols.defines_here());
}

void ScanEffects::pages(int count) {
  Numbering& numbering = state_.numbering;
  numbering.page_number = static_cast<std::int16_t>(numbering.page_number + count);
}

void ScanEffects::heading(int level) {
  Numbering& numbering = state_.numbering;
  count_heading(numbering, level, config_);
  // The messages of the number the heading shows, each of its levels in its style.
  for (std::size_t i = 0; i < static_cast<std::size_t>(level); ++i) {
    report_too_large(numbering.level_counters[i], config_.level_styles[i].style, *state_.console);
  }
}

void ScanEffects::caption(bool figure) {
  Numbering& numbering = state_.numbering;
  const bool by_chapter = count_caption(numbering, figure, config_);
  const CaptionNumbers& numbers = figure ? numbering.figure_numbers : numbering.table_numbers;
  // Before the first chapter a caption numbered by chapter shows no number at all.
  if (by_chapter && numbers[0] != 0) {
    report_too_large(numbering.level_counters[0], config_.level_styles[0].style, *state_.console);
  }
}

void ScanEffects::chapter() {
  const Numbering& numbering = state_.numbering;
  report_too_large(numbering.level_counters[0], config_.level_styles[0].style, *state_.console);
}

void ScanEffects::entry(Entry listing, std::string_view text) {
  // The listings are written by pass 1 alone.
  if (role_ != Role::Pass1) return;
  // A line longer than the capture is cut after its bytes; in UTF-8 text the cut may
  // fall inside a character, whose first bytes are then no text of the line.
  if (listings_.text_columns == TextColumns::Utf8 && text.size() == CapturedText::kLimit) {
    text = without_cut_character(text);
  }
  switch (listing) {
    case Entry::Toc:
      write_toc_entry(state_.numbering, text, config_, *state_.console, listings_);
      return;
    case Entry::Figure:
      write_figure_entry(state_.numbering, text, config_, *state_.console, listings_);
      return;
    case Entry::Table:
      write_table_entry(state_.numbering, text, config_, *state_.console, listings_);
      return;
  }
}

void ScanEffects::define(SymbolKind kind, const char* name) {
  // Names are defined once, in pass 1; a copy only resolves references.
  if (role_ != Role::Pass1) return;
  symbols_.define_symbol(name, kind, state_.numbering, config_.chapter_page_numbering == 1,
                         {state_.input_file_name, *state_.console});
}

const SymbolNode* ScanEffects::reference(const char* name) {
  const SymbolNode* node = symbols_.find_symbol(name);
  if (node != nullptr) return node;
  if (role_ == Role::Copy) {
    // I3: a copy calls a name undefined only once every definition is made.
    KELVIDOR_ASSERT(I3, symbols_.definitions_final());
    state_.report(undefined_symbol_message(name, state_.input_file_name));
  } else {
    // Perhaps defined later in the run: the document is processed again in pass 2.
    state_.needs_pass_2 = true;
    if (marked_ != nullptr) marked_->document_marked();
  }
  return nullptr;
}

}  // namespace kelvidor
