/*
 * Holds the texts as compile-time constants, so that a text and its values are checked against
 * each other before the program runs. The template arguments of a Message give the kinds of its
 * values in the order of its {} places; its constructor runs in the compiler and stops the build
 * when a kind doesn't suit its place or the counts differ. Text and type must therefore change
 * together, and a literal brace in a Message must be doubled. Two values of the same kind can be
 * swapped without an error, so callers must keep to the order of the places.
 */
#pragma once

#include "base/byte_text.hpp"
#include "base/message_format.hpp"

// Every text a person reads on the console, in one place: a Message where it takes
// values (made with format_message, base/message_format.hpp), else a text printed as
// it stands.
namespace kelvidor::messages {

// KELVIDOR_VERSION must be a macro for a string literal, since the compiler joins it to its
// neighbours; a variable would not build.
inline constexpr const char* kSignOn = "KELVIDOR " KELVIDOR_VERSION " - document numbering post-processor\n";

// Run control
inline constexpr const char* kInvalidCommandLine = "Invalid command line format\n";
// The width counts bytes and pads on the left: "CH1.DOC" gets 18 blanks, and a name over 25 bytes
// is shown whole. The closing \r returns to the start of the line without ending it, so on a
// terminal the next progress text is written over this one.
inline constexpr Message<int, ByteText> kProgress = "Pass {}, file {:>25}\r";
// A leading \n, here and in many texts below, moves off a progress line that \r left open; without
// it the message would overwrite that line on a terminal.
inline constexpr Message<ByteText> kUnableToOpenControlFile = "\nUnable to open control file {}\n";
inline constexpr Message<ByteText> kUnableToOpenTocFile =
    "\nUnable to open table of contents file {}\n";
inline constexpr Message<ByteText> kUnableToOpenFigureListFile =
    "\nUnable to open list of figures file {}\n";
inline constexpr Message<ByteText> kUnableToOpenTableListFile =
    "\nUnable to open list of tables file {}\n";
inline constexpr Message<ByteText> kControlFileReadError = "\nControl file read error, file {}\n";
// The second value is a count of MiB, not of bytes, and must fit an int.
inline constexpr Message<ByteText, int> kControlFileTooLarge =
    "\nControl file {} holds more than {} MiB, far more than any book lists\n";
inline constexpr const char* kControlFileError =
    "\nControl file error, unexpected end of line or end of file\n";
// The output comes first and the input second; exchanged names would still build and would tell
// the user the reverse.
inline constexpr Message<ByteText, ByteText> kOutputIsInput =
    "\nOutput file {} would overwrite input file {}\n";
// The doubly written output comes first, then the two names it is written as: A.APN, A.DOC and
// A.TXT give "A.APN would be written twice, as A.DOC and as A.TXT".
inline constexpr Message<ByteText, ByteText, ByteText> kOutputWrittenTwice =
    "\nOutput file {} would be written twice, as {} and as {}\n";
inline constexpr Message<ByteText> kWaitingForRun =
    "kelvidor: waiting for another run of {} to finish\n";
inline constexpr Message<ByteText> kAnotherRun =
    "\nAnother run of {} is under way; nothing was written\n";
inline constexpr const char* kConsoleLost = "kelvidor: console output was lost\n";
inline constexpr Message<ByteText> kLimitReason = "kelvidor: {}\n";
inline constexpr Message<ByteText> kBadPartSize =
    "kelvidor: KELVIDOR_PART_SIZE={} is not a count of bytes\n";
inline constexpr Message<ByteText> kConsoleIsInput =
    "kelvidor: standard output would overwrite input file {}\n";
inline constexpr Message<ByteText, ByteText> kConsoleIsOutput =
    "kelvidor: standard output would be written twice, as the console and as {} ({})\n";
inline constexpr Message<ByteText> kErrorStreamIsInput =
    "kelvidor: standard error would overwrite input file {}\n";
inline constexpr Message<ByteText, ByteText> kErrorStreamIsOutput =
    "kelvidor: standard error would be written twice, as the error stream and as {} ({})\n";

// Configuration
inline constexpr Message<ByteText> kUnableToOpenConfigFile =
    "\nUnable to open configuration file {}\n";
inline constexpr Message<ByteText> kUnableToReadConfigFile =
    "\nUnable to read configuration data from file {}\n";
inline constexpr Message<ByteText> kUnusableConfigFile =
    "File {} does not contain a usable copy of configuration data\n";
// The char kind writes exactly one byte, even 0 or one with the top bit set: '\xe9' comes out as
// that byte, not as the number 233.
inline constexpr Message<char> kInvalidAttributeCode = "Invalid attribute code {:c}\n";

// Document streams and scanner
inline constexpr Message<ByteText> kUnableToOpenInputFile = "\nUnable to open input file {}\n";
// Shows the file's name alone. Message's converting constructor lets such a text also serve where
// a holder passes further values, which are then left unshown.
inline constexpr Message<ByteText> kUnableToOpenOutputFile = "\nUnable to open output file {}\n";
inline constexpr Message<ByteText> kInputNotRegular = "\nInput file {} is not a regular file\n";
inline constexpr Message<ByteText> kOutputIsPipe =
    "\nOutput file {} is a pipe, which cannot take a copy written in both passes\n";
inline constexpr Message<ByteText> kOutputChanged =
    "\nOutput file {} changed during the run\n";
inline constexpr Message<ByteText> kInputChanged =
    "\nInput file {} changed between the two passes\n";
inline constexpr Message<ByteText> kInputReadError = "\nInput file read error, file {}\n";
inline constexpr Message<ByteText> kFileWriteError = "\nFile write error, file {}\n";
inline constexpr const char* kProgramError = "\nProgram error # 01, unable to continue\n";

// Numbering
inline constexpr Message<int> kTooLargeForRoman =
    "\nLevel number {} too large for conversion to roman numerals\n";
// A narrower integer converts to int on the way in, and a negative one keeps its sign: -32768 is
// shown as "-32768".
inline constexpr Message<int> kTooLargeForAlpha =
    "\nLevel number {} too large for conversion to alpha\n";

// Symbols
inline constexpr Message<int> kRoomForSymbols = "Room for {} symbol table entries\n\n";
// Takes no value, so it can be printed without building a std::string, which would need memory
// just when it has run out.
inline constexpr const char* kInsufficientMemory = "\nInsufficient memory for program execution\n";
inline constexpr Message<ByteText> kSystemError = "\nUnable to continue: {}\n";
inline constexpr Message<ByteText, ByteText> kSymbolPreviouslyDefined =
    "\nSymbol {} in file {} was previously defined\n";
inline constexpr Message<ByteText, ByteText> kNoRoomForSymbol =
    "\nNo room for symbol {} in file {}\n";
inline constexpr Message<ByteText, ByteText> kUndefinedSymbol =
    "\nUndefined symbol {} in file {}\n";
inline constexpr Message<ByteText> kUnableToOpenSymbolFile =
    "\nUnable to open output symbol file {}\n";

// Hints, on standard error after the message above them: what to do about it. Those
// of the command line are followed by its usage lines (app/help.hpp).
inline constexpr const char* kHintMoreHelp = "Run 'kelvidor --help' for more information.\n";
// The pieces are joined as they stand, so a piece that ends between words must keep its trailing
// blank.
inline constexpr Message<ByteText> kHintSecondControlFile =
    "hint: '{}' would be a second control file: an option is written VALUE/LETTER, one "
    "letter after the slash, such as SYMBOLS.LST/O\n";
inline constexpr const char* kHintEmptyArgument = "hint: an empty argument names no control file\n";
inline constexpr Message<ByteText> kHintNoOptionLetter =
    "hint: '{}' has no option letter after its slash\n";
// The argument is shown whole and its letter again by itself. The list of options is plain text,
// so adding or removing an option means changing it here too.
inline constexpr Message<ByteText, char> kHintUnknownOption =
    "hint: '{}': /{:c} is no option; the options are /C, /O, /E, /J, /W and /S\n";
// The limit of five is spelled out in words, with no place for a number, and must be kept in step
// by hand.
inline constexpr Message<ByteText> kHintSixthSOption =
    "hint: '{}' is a sixth VALUE/S, and five are the most that are taken\n";
inline constexpr Message<ByteText> kHintEValue =
    "hint: '{}': the values of /E are UTF-8 and TEXT\n";
inline constexpr Message<ByteText> kHintJValue =
    "hint: '{}': the value of /J is a whole number of 1 or more\n";
// Zero is accepted here, whereas the count of /J starts at 1.
inline constexpr Message<ByteText> kHintWValue =
    "hint: '{}': the value of /W is a whole number of seconds, 0 or more\n";
inline constexpr const char* kHintNoControlFile = "hint: no control file is named\n";
// The source of the settings comes first, then the file that -o names for the result.
inline constexpr Message<ByteText, ByteText> kHintCompileSettings =
    "hint: compile the settings first: kelvidor-cfg compile {} -o {}\n";
// The first value is the name found beside the control file, the second the folder to run in; both
// are ByteText, so the compiler can't tell them apart.
inline constexpr Message<ByteText, ByteText> kHintNamesFromCurrentFolder =
    "hint: names in the control file are taken from the current folder, and {} is "
    "beside the control file: run kelvidor in {}, or write the names with their "
    "folder\n";

}  // namespace kelvidor::messages
