/*
 * Answers the two requests for information that need no book: it scans the arguments for a help or
 * version option and returns the text to print. The text is returned, not printed, so the caller
 * chooses the stream and whether to go on.
 */
#include "app/help.hpp"

#include <string_view>

namespace kelvidor {

namespace {

// Adjacent literals are joined at compile time, so KELVIDOR_VERSION must be defined as a quoted
// string.
constexpr const char* kVersionLine = "kelvidor " KELVIDOR_VERSION "\n";

// Not a message of the run, so not in the list of messages: what --help prints after
// the usage lines.
constexpr const char* kUsageRest =
    "       kelvidor --help | --version\n"
    "\n"
    "Numbers the headings, figures and tables of the documents that CONTROL-FILE\n"
    "lists, one name a line, and resolves their cross-references. Writes a copy of\n"
    "each document (CH1.DOC gives CH1.APN) and the table of contents, list of figures\n"
    "and list of tables named after CONTROL-FILE (.TOC, .FIG, .TBL).\n"
    "\n"
    "Options are written value/letter, the letter in either case:\n"
    "  CONFIG/C       read the configuration from CONFIG instead of VRX.CFG\n"
    "  SYMBOLS/O      write a listing of the symbols to SYMBOLS\n"
    "  UTF-8/E        documents in UTF-8: only bytes below 0x80 can be part of a\n"
    "                 marker or end a line, so other characters are copied unchanged\n"
    "  TEXT/E         what is no marker stays text: a line end always ends its line,\n"
    "                 and stray lead-in characters keep their blanks and leave the\n"
    "                 line's heading or caption as it was (use it for new books)\n"
    "  N/J            write up to N documents' copies at the same time (default: one\n"
    "                 for each processor; 1/J writes them one after the other)\n"
    "  SECONDS/W      wait at most SECONDS for another run of the same book to end\n"
    "                 (default: as long as it takes; 0/W refuses at once)\n"
    "  VALUE/S        accepted up to five times and ignored\n"
    "  -h, --help     print this text\n"
    "  -V, --version  print the version\n"
    "\n"
    "Before anything is written the run checks that no output would replace an input\n"
    "or another output, and that every document is a regular file.\n"
    "\n"
    "Exit status: 0 the run completed; 1 an error stopped it (the message says which),\n"
    "or its console output could not be written.\n";

}  // namespace

std::optional<std::string> help_or_version(int argc, const char* const* argv) {
  // The scan starts after the program's name and covers the whole line, so an option counts even
  // behind other arguments. With "BOOK.CTL --version --help" the version line is returned, as that
  // option comes first.
  for (int i = 1; i < argc; ++i) {
    // As a string_view the argument is compared by its characters; comparing the bare pointers
    // would compare addresses. The match is exact, so --HELP or -hV is not recognised.
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      // One side must be a std::string, since two character pointers cannot be added.
      return std::string(kUsageLines) + kUsageRest;
    }
    if (argument == "--version" || argument == "-V") return kVersionLine;
  }
  return std::nullopt;
}

}  // namespace kelvidor
