#pragma once

// The files kelvidor-cfg reads and writes. Every failure is reported with the
// system's reason, as "kelvidor-cfg: cannot read NAME: REASON".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvidor::cfg {

// A settings file is a few KiB; this bound keeps an endless one (/dev/zero) from
// taking all memory first.
inline constexpr std::size_t kMostSettingsBytes = std::size_t{16} << 20;

// The whole file, or nullopt after the message on standard error: also when it holds
// more than `most` bytes.
std::optional<std::string> read_whole_file(const std::string& name, std::size_t most);

// Creates or empties the file and writes the bytes; false after the message.
bool write_whole_file(const std::string& name, std::string_view bytes);

// Writes the bytes to standard output and flushes it; false after the message.
bool write_standard_output(std::string_view bytes);

// The message that refuses writing `output` when that is the file `input` (by name, or
// by device and inode, so also through a link), or "" when they are different files.
std::string same_file_reason(const std::string& output, const std::string& input);

// Refuses, before anything is read or written, a standard stream that is one of the
// command's files: standard error that is one of `inputs` or `outputs`, with the
// message on standard output unless that is one of them too (then with none), and,
// when the command writes standard output (`writes_output`), a standard output that
// is one of `inputs`, with the message on standard error. True when it refused.
bool refuse_standard_stream_clash(const std::vector<std::string>& inputs,
                                  const std::vector<std::string>& outputs, bool writes_output);

}  // namespace kelvidor::cfg
