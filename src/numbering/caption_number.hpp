#pragma once

#include <string_view>

#include "base/fixed_text.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// A figure's or table's number as text: the running number, or the chapter's text
// when numbering within chapters; then "-" and the second value when it is not 0.
using CaptionNumberText = FixedText<32>;
CaptionNumberText caption_number_text(const CaptionNumbers& numbers, bool by_chapter,
                                      std::string_view chapter_text);

}  // namespace kelvidor
