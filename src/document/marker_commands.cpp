#include "document/marker_commands.hpp"

#include "base/bytes.hpp"

namespace kelvidor {

MarkerCommand marker_command(unsigned char c) {
  switch (c) {
    case ' ':  // also 0xA0, whose low seven bits are a blank
      return MarkerCommand::Blank;
    case '#':
      return MarkerCommand::TocHeading;
    case '*':
      return MarkerCommand::Heading;
    case '?':
      return MarkerCommand::NumberReference;
    case 'P':
    case 'p':
      return MarkerCommand::PageReference;
    case 'F':
    case 'f':
      return MarkerCommand::FigureCaption;
    case 'T':
    case 't':
      return MarkerCommand::TableCaption;
    case '@':
      return MarkerCommand::Chapter;
    case kFormFeed:
      return MarkerCommand::FormFeed;
    default:
      return MarkerCommand::None;
  }
}

bool caption_by_chapter(bool figure, const ConfigBlock& config) {
  return (figure ? config.figures_by_chapter : config.tables_by_chapter) == 1;
}

bool count_caption(Numbering& numbering, bool figure, const ConfigBlock& config) {
  CaptionNumbers& numbers = figure ? numbering.figure_numbers : numbering.table_numbers;
  const bool by_chapter = caption_by_chapter(figure, config);
  if (by_chapter) {
    numbers[0] = numbering.level_counters[0];
    numbers[1] = static_cast<std::int16_t>(numbers[1] + 1);
  } else {
    numbers[0] = static_cast<std::int16_t>(numbers[0] + 1);
  }
  return by_chapter;
}

}  // namespace kelvidor
