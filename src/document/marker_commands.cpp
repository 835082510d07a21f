/*
 * Sorts a marker's command character into the case that MarkerScanner::handle_command acts on; it
 * keeps no state and writes nothing.
 */
#include "document/marker_commands.hpp"

#include "base/bytes.hpp"

namespace kelvidor {

// Expects c already masked by the scanner: under the UTF-8 rule 0xA0 arrives whole and gives None,
// not Blank.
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
    // A digit lands here too, since a level counts only after "#" or "*".
    default:
      return MarkerCommand::None;
  }
}

}  // namespace kelvidor
