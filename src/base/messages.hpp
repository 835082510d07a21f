#pragma once

#include "base/format.hpp"

// Every text a person reads on the console, in one place. Formats use the printf
// conversions %s, %d and %c; build the text with format_message (base/format.hpp).
namespace kelvidor::messages {

inline constexpr const char* kSignOn = "KELVIDOR " KELVIDOR_VERSION " - document numbering post-processor\n";

// Run control
inline constexpr const char* kInvalidCommandLine = "Invalid command line format\n";
inline constexpr const char* kProgress = "Pass %d, file %25s\r";
inline constexpr const char* kUnableToOpenControlFile = "\nUnable to open control file %s\n";
inline constexpr const char* kUnableToOpenTocFile = "\nUnable to open table of contents file %s\n";
inline constexpr const char* kUnableToOpenFigureListFile = "\nUnable to open list of figures file %s\n";
inline constexpr const char* kUnableToOpenTableListFile = "\nUnable to open list of tables file %s\n";
inline constexpr const char* kControlFileReadError = "\nControl file read error, file %s\n";
inline constexpr const char* kControlFileTooLarge =
    "\nControl file %s holds more than %d MiB, far more than any book lists\n";
inline constexpr const char* kControlFileError =
    "\nControl file error, unexpected end of line or end of file\n";
inline constexpr const char* kOutputIsInput =
    "\nOutput file %s would overwrite input file %s\n";
inline constexpr const char* kOutputWrittenTwice =
    "\nOutput file %s would be written twice, as %s and as %s\n";
inline constexpr const char* kWaitingForRun =
    "kelvidor: waiting for another run of %s to finish\n";
inline constexpr const char* kAnotherRun =
    "\nAnother run of %s is under way; nothing was written\n";
inline constexpr const char* kConsoleLost = "kelvidor: console output was lost\n";
inline constexpr const char* kLimitReason = "kelvidor: %s\n";
inline constexpr const char* kBadPartSize =
    "kelvidor: KELVIDOR_PART_SIZE=%s is not a count of bytes\n";
inline constexpr const char* kConsoleIsInput =
    "kelvidor: standard output would overwrite input file %s\n";
inline constexpr const char* kConsoleIsOutput =
    "kelvidor: standard output would be written twice, as the console and as %s (%s)\n";
inline constexpr const char* kErrorStreamIsInput =
    "kelvidor: standard error would overwrite input file %s\n";
inline constexpr const char* kErrorStreamIsOutput =
    "kelvidor: standard error would be written twice, as the error stream and as %s (%s)\n";

// Configuration
inline constexpr const char* kUnableToOpenConfigFile = "\nUnable to open configuration file %s\n";
inline constexpr const char* kUnableToReadConfigFile =
    "\nUnable to read configuration data from file %s\n";
inline constexpr const char* kUnusableConfigFile =
    "File %s does not contain a usable copy of configuration data\n";
inline constexpr const char* kInvalidAttributeCode = "Invalid attribute code %c\n";

// Document streams and scanner
inline constexpr const char* kUnableToOpenInputFile = "\nUnable to open input file %s\n";
inline constexpr const char* kUnableToOpenOutputFile = "\nUnable to open output file %s\n";
inline constexpr const char* kInputNotRegular = "\nInput file %s is not a regular file\n";
inline constexpr const char* kOutputIsPipe =
    "\nOutput file %s is a pipe, which cannot take a copy written in both passes\n";
inline constexpr const char* kOutputChanged =
    "\nOutput file %s changed during the run\n";
inline constexpr const char* kInputChanged =
    "\nInput file %s changed between the two passes\n";
inline constexpr const char* kInputReadError = "\nInput file read error, file %s\n";
inline constexpr const char* kFileWriteError = "\nFile write error, file %s\n";
inline constexpr const char* kProgramError = "\nProgram error # 01, unable to continue\n";

// Numbering
inline constexpr const char* kTooLargeForRoman =
    "\nLevel number %d too large for conversion to roman numerals\n";
inline constexpr const char* kTooLargeForAlpha =
    "\nLevel number %d too large for conversion to alpha\n";

// Symbols
inline constexpr const char* kRoomForSymbols = "Room for %d symbol table entries\n\n";
inline constexpr const char* kInsufficientMemory = "\nInsufficient memory for program execution\n";
inline constexpr const char* kSystemError = "\nUnable to continue: %s\n";
inline constexpr const char* kSymbolPreviouslyDefined =
    "\nSymbol %s in file %s was previously defined\n";
inline constexpr const char* kNoRoomForSymbol = "\nNo room for symbol %s in file %s\n";
inline constexpr const char* kUndefinedSymbol = "\nUndefined symbol %s in file %s\n";
inline constexpr const char* kUnableToOpenSymbolFile = "\nUnable to open output symbol file %s\n";

// Hints, on standard error after the message above them: what to do about it. Those
// of the command line are followed by its usage lines (app/help.hpp).
inline constexpr const char* kHintMoreHelp = "Run 'kelvidor --help' for more information.\n";
inline constexpr const char* kHintSecondControlFile =
    "hint: '%s' would be a second control file: an option is written VALUE/LETTER, one "
    "letter after the slash, such as SYMBOLS.LST/O\n";
inline constexpr const char* kHintEmptyArgument = "hint: an empty argument names no control file\n";
inline constexpr const char* kHintNoOptionLetter = "hint: '%s' has no option letter after its slash\n";
inline constexpr const char* kHintUnknownOption =
    "hint: '%s': /%c is no option; the options are /C, /O, /E, /J, /W and /S\n";
inline constexpr const char* kHintSixthSOption =
    "hint: '%s' is a sixth VALUE/S, and five are the most that are taken\n";
inline constexpr const char* kHintEValue = "hint: '%s': the values of /E are UTF-8 and TEXT\n";
inline constexpr const char* kHintJValue =
    "hint: '%s': the value of /J is a whole number of 1 or more\n";
inline constexpr const char* kHintWValue =
    "hint: '%s': the value of /W is a whole number of seconds, 0 or more\n";
inline constexpr const char* kHintNoControlFile = "hint: no control file is named\n";
inline constexpr const char* kHintCompileSettings =
    "hint: compile the settings first: kelvidor-cfg compile %s -o %s\n";
inline constexpr const char* kHintNamesFromCurrentFolder =
    "hint: names in the control file are taken from the current folder, and %s is "
    "beside the control file: run kelvidor in %s, or write the names with their "
    "folder\n";

}  // namespace kelvidor::messages
