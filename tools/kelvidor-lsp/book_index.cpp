#include "book_index.hpp"

#include <algorithm>

#include "numbering/caption_number.hpp"
#include "numbering/heading_numbering.hpp"
#include "numbering/level_number.hpp"
#include "symbols/symbol_references.hpp"

namespace kelvidor::lsp {

std::string IndexObserver::written(std::uint64_t from, std::uint64_t to) const {
  to = std::min<std::uint64_t>(to, bytes_.size());
  std::string text;
  for (std::uint64_t at = from; at < to; ++at) {
    text += static_cast<char>(bytes_[static_cast<std::size_t>(at)]);
  }
  return text;
}

void IndexObserver::end_reference() {
  if (!reference_open_) return;
  reference_open_ = false;
}

void IndexObserver::end_line(bool with_capture) {
  end_reference();
  if (!target_open_) return;
  target_open_ = false;
  Target& target = index_.targets.back();
  target.numbering = state_.numbering;
  if (with_capture) target.title = std::string(scanner_.captured_text());
}

void IndexObserver::marker_started(std::uint64_t offset) {
  end_reference();
  // Once the marker has counted, the numbering is the target's; it only changes again
  // at the next heading or caption, or a page end, which closes the line first.
  if (target_open_) index_.targets.back().numbering = state_.numbering;
  marker_ = offset;
}

void IndexObserver::marker_refused(std::uint64_t /*offset*/, int /*held*/) {
  // A marker that proves none ends the line's heading or caption, as the command
  // character before it did; under TEXT/E it is text and leaves the line as it was.
  if (!text_rule_) end_line(true);
}

void IndexObserver::command(std::uint64_t offset, unsigned char c) {
  end_line(true);
  if (c == '?' || c == 'P') {
    Reference reference;
    reference.marker = marker_;
    reference.name_start = reference.name_end = offset + 1;
    reference.number = c == '?';
    index_.references.push_back(std::move(reference));
    reference_open_ = true;
    return;
  }
  if (c != 'F' && c != 'T') return;
  Target target;
  target.marker = marker_;
  target.name_start = target.name_end = offset + 1;
  target.kind = c == 'F' ? SymbolKind::Figure : SymbolKind::Table;
  target.numbering = state_.numbering;
  index_.targets.push_back(std::move(target));
  target_open_ = true;
}

void IndexObserver::heading(std::uint64_t offset, int level) {
  end_line(true);
  Target target;
  target.marker = marker_;
  target.name_start = target.name_end = offset + 1;
  target.kind = SymbolKind::Heading;
  target.level = level;
  target.toc = offset > 0 && (bytes_[static_cast<std::size_t>(offset - 1)] & 0x7F) == '#';
  index_.targets.push_back(std::move(target));
  target_open_ = true;
}

void IndexObserver::symbol_name(std::uint64_t offset, const char* name, bool definition) {
  if (definition && target_open_) {
    Target& target = index_.targets.back();
    target.name_end = offset;
    target.key = name;
    target.written = written(target.name_start, offset);
    target.numbering = state_.numbering;
    return;
  }
  if (!definition && reference_open_) {
    Reference& reference = index_.references.back();
    reference.name_end = offset;
    reference.key = name;
    reference.written = written(reference.name_start, offset);
    reference_open_ = false;
  }
}

void IndexObserver::line_closed(std::uint64_t /*offset*/) { end_line(true); }

void IndexObserver::finish() {
  if (target_open_) {
    // The scan's captured text is gone at the end: the listing entry has the rest of
    // the line, which is all there is.
    Target& target = index_.targets.back();
    std::string rest = written(target.name_end, bytes_.size());
    if (rest.size() > CapturedText::kLimit) rest.resize(CapturedText::kLimit);
    end_line(false);
    target.title = std::move(rest);
  }
  end_reference();
}

namespace {

SymbolNode node_of(const Target& target, const ConfigBlock& config) {
  SymbolNode node{};
  record_definition(node, target.kind, target.numbering, config.chapter_page_numbering == 1);
  return node;
}

}  // namespace

std::string reference_number(const Target& target, const ConfigBlock& config) {
  StringSink out;
  write_symbol_number(out, node_of(target, config));
  return out.bytes;
}

std::string reference_page(const Target& target, const ConfigBlock& config) {
  StringSink out;
  write_symbol_page(out, node_of(target, config));
  return out.bytes;
}

std::string shown_number(const Target& target, const ConfigBlock& config) {
  // A number too large for its style is the run's message, not the editor's.
  if (target.kind == SymbolKind::Heading) {
    return std::string(std::string_view(
        heading_number_text(target.numbering.level_counters, target.level, config)));
  }
  const bool figure = target.kind == SymbolKind::Figure;
  const CaptionNumbers& numbers =
      figure ? target.numbering.figure_numbers : target.numbering.table_numbers;
  std::string text = figure ? config.figure_label : config.table_label;
  text += ' ';
  if (numbers[0] == 0) return text;
  const bool by_chapter = (figure ? config.figures_by_chapter : config.tables_by_chapter) == 1;
  const LevelText chapter = by_chapter ? level_number_text(target.numbering.level_counters[0],
                                                           config.level_styles[0].style)
                                       : LevelText();
  text += std::string_view(caption_number_text(numbers, by_chapter, chapter));
  return text;
}

}  // namespace kelvidor::lsp
