#pragma once

#include "base/messages.hpp"

// Every fixed text kelvidor-cfg prints, in one place; the README's table of messages
// is checked against this list. Settings errors are built from the table of
// configuration fields in the compiler, and the loader's messages are kelvidor's own.
namespace kelvidor::cfg::messages {

inline constexpr Message<ByteText, ByteText> kCannotRead = "kelvidor-cfg: cannot read {}: {}\n";
inline constexpr Message<ByteText, ByteText> kCannotWrite = "kelvidor-cfg: cannot write {}: {}\n";
// Not a message of its own: the name kCannotWrite gives standard output.
constexpr const char* kStandardOutput = "standard output";
// Not a message of its own: the reason kCannotRead gives a file beyond its bound.
constexpr Message<int> kMoreThanMiB = "it holds more than {} MiB";
inline constexpr Message<ByteText, ByteText> kOutputIsInput =
    "kelvidor-cfg: output file {} would overwrite input file {}\n";
inline constexpr Message<ByteText> kStandardOutputIsInput =
    "kelvidor-cfg: standard output would overwrite input file {}\n";
inline constexpr Message<ByteText> kStandardErrorIsInput =
    "kelvidor-cfg: standard error would overwrite input file {}\n";
inline constexpr Message<ByteText> kStandardErrorIsOutput =
    "kelvidor-cfg: standard error would overwrite output file {}\n";
inline constexpr Message<ByteText> kAlreadyExists =
    "kelvidor-cfg: {} already exists; use --force to replace it\n";
inline constexpr Message<ByteText, ByteText> kUnknownCommand =
    "kelvidor-cfg: unknown command '{}'; the commands are {}\n";
inline constexpr const char* kRunWithHelp = "Run with --help for more information.\n";
inline constexpr Message<ByteText, ByteText> kWarning = "kelvidor-cfg: warning: {}: {}\n";
inline constexpr Message<ByteText> kUsable = "{}: usable configuration data\n";

}  // namespace kelvidor::cfg::messages
