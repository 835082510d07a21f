#pragma once

namespace kelvidor {

// What the command character of a marker (its decision character) asks for.
enum class MarkerCommand {
  Blank,            // " ": the command is still to come
  TocHeading,       // "#": a heading in the table of contents; a level digit follows
  Heading,          // "*": a heading left out of it
  NumberReference,  // "?": the number of a symbol
  PageReference,    // "P", "p": the page of a symbol
  FigureCaption,    // "F", "f"
  TableCaption,     // "T", "t"
  Chapter,          // "@": the chapter's number
  FormFeed,         // no command, but still a new page
  None,             // no command: the marker is text
};

MarkerCommand marker_command(unsigned char c);

}  // namespace kelvidor
