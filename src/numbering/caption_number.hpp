#pragma once

#include <string_view>

#include "base/fixed_text.hpp"
#include "config/config_block.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// Whether figures (or tables) are numbered within chapters.
bool caption_by_chapter(bool figure, const ConfigBlock& config);

// Counts a figure (or a table) caption: its running number one up or, numbered within
// chapters, the chapter and the number within it. True when numbered within chapters.
bool count_caption(Numbering& numbering, bool figure, const ConfigBlock& config);

// A figure's or table's number as text: the running number, or the chapter's text
// when numbering within chapters; then "-" and the second value when it is not 0.
using CaptionNumberText = FixedText<32>;
CaptionNumberText caption_number_text(const CaptionNumbers& numbers, bool by_chapter,
                                      std::string_view chapter_text);

}  // namespace kelvidor
