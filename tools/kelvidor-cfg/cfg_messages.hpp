#pragma once

// Every fixed text kelvidor-cfg prints, in one place; the README's table of messages
// is checked against this list. Settings errors are built from the table of
// configuration fields in the compiler, and the loader's messages are kelvidor's own.
namespace kelvidor::cfg::messages {

inline constexpr const char* kCannotRead = "kelvidor-cfg: cannot read %s: %s\n";
inline constexpr const char* kCannotWrite = "kelvidor-cfg: cannot write %s: %s\n";
// Not a message of its own: the name kCannotWrite gives standard output.
constexpr const char* kStandardOutput = "standard output";
// Not a message of its own: the reason kCannotRead gives a file beyond its bound.
constexpr const char* kMoreThanMiB = "it holds more than %d MiB";
inline constexpr const char* kOutputIsInput =
    "kelvidor-cfg: output file %s would overwrite input file %s\n";
inline constexpr const char* kStandardOutputIsInput =
    "kelvidor-cfg: standard output would overwrite input file %s\n";
inline constexpr const char* kStandardErrorIsInput =
    "kelvidor-cfg: standard error would overwrite input file %s\n";
inline constexpr const char* kStandardErrorIsOutput =
    "kelvidor-cfg: standard error would overwrite output file %s\n";
inline constexpr const char* kAlreadyExists =
    "kelvidor-cfg: %s already exists; use --force to replace it\n";
inline constexpr const char* kUnknownCommand =
    "kelvidor-cfg: unknown command '%s'; the commands are %s\n";
inline constexpr const char* kRunWithHelp = "Run with --help for more information.\n";
inline constexpr const char* kWarning = "kelvidor-cfg: warning: %s: %s\n";
inline constexpr const char* kUsable = "%s: usable configuration data\n";

}  // namespace kelvidor::cfg::messages
