#include "numbering/caption_number.hpp"

#include "base/format.hpp"

namespace kelvidor {

CaptionNumberText caption_number_text(const CaptionNumbers& numbers, bool by_chapter,
                                      std::string_view chapter_text) {
  CaptionNumberText text;
  if (by_chapter) {
    text.append(chapter_text);
  } else {
    text.append(decimal_text(numbers[0]));
  }
  if (numbers[1] != 0) {
    text.push_back('-');
    text.append(decimal_text(numbers[1]));
  }
  return text;
}

}  // namespace kelvidor
