/*
 * Reads and writes whole files and standard output for the tool, and keeps it from overwriting its
 * own input. The read and write functions catch FatalError, print its text on standard error and
 * return an empty or false result, so callers need only test that. The two clash checks compare
 * files by identity as well as by name, and they belong before any file is created, since creating
 * one empties it.
 */
#include "tool_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/console.hpp"
#include "base/fatal_error.hpp"
#include "base/file.hpp"
#include "cfg_messages.hpp"

namespace kelvidor::cfg {

namespace {

constexpr FileMessages kReading{messages::kCannotRead, messages::kCannotRead};
constexpr FileMessages kWriting{messages::kCannotWrite, messages::kCannotWrite};

bool same_inode(const struct stat& a, const struct stat& b) {
  // An inode number is unique only within its device, so both must match.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string overwrite_reason(const std::string& output, const std::string& input) {
  return format_message(messages::kOutputIsInput, output.c_str(), input.c_str());
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& name, std::size_t most) {
  try {
    File file = File::open_for_reading(name, kReading);
    std::string text = file.read_all(most);
    file.close();
    if (text.size() > most) {
      // The shift turns bytes into MiB: 16777216 >> 20 = 16. A limit below 1 MiB would show as 0.
      const std::string reason =
          format_message(messages::kMoreThanMiB, static_cast<int>(most >> 20));
      (void)std::fputs(format_message(messages::kCannotRead, name.c_str(), reason.c_str()).c_str(),
                       stderr);
      return std::nullopt;
    }
    return text;
  } catch (const FatalError& error) {
    (void)std::fputs(error.what(), stderr);
    return std::nullopt;
  }
}

bool write_whole_file(const std::string& name, std::string_view bytes) {
  try {
    File file = File::create(name, kWriting);
    file.write(bytes);
    // Closing inside the try lets an error thrown at that point count as a failed write too.
    file.close();
    return true;
  } catch (const FatalError& error) {
    (void)std::fputs(error.what(), stderr);
    return false;
  }
}

bool write_standard_output(std::string_view bytes) {
  // Straight to the descriptor: nothing is held back in a buffer that could fail later.
  if (std::fflush(stdout) == 0 && write_to_descriptor(1, bytes)) return true;
  (void)std::fputs(
      format_message(messages::kCannotWrite, messages::kStandardOutput, std::strerror(errno))
          .c_str(),
      stderr);
  return false;
}

std::string same_file_reason(const std::string& output, const std::string& input) {
  // Equal names need no stat, so this also catches a file that does not exist yet.
  if (output == input) return overwrite_reason(output, input);
  struct stat out_stat {};
  struct stat in_stat {};
  // stat follows links. If either call fails, as for an output still to be created, the files
  // count as different.
  if (::stat(output.c_str(), &out_stat) == 0 && ::stat(input.c_str(), &in_stat) == 0 &&
      same_inode(out_stat, in_stat)) {
    return overwrite_reason(output, input);
  }
  return "";
}

bool refuse_standard_stream_clash(const std::vector<std::string>& inputs,
                                  const std::vector<std::string>& outputs, bool writes_output) {
  const std::string* const error_input = stream_file_among(2, inputs);
  const std::string* const error_output = stream_file_among(2, outputs);
  const bool output_clash =
      stream_file_among(1, inputs) != nullptr || stream_file_among(1, outputs) != nullptr;
  // Standard error as one of the files is refused whatever the command writes, because any message
  // would end up in that file.
  if (error_input != nullptr || error_output != nullptr) {
    if (!output_clash) {
      (void)write_to_descriptor(
          1, error_input != nullptr
                 ? format_message(messages::kStandardErrorIsInput, error_input->c_str())
                 : format_message(messages::kStandardErrorIsOutput, error_output->c_str()));
    }
    return true;
  }
  // A standard output among the outputs alone is not refused here; only an input is, and only if
  // the command writes there.
  if (const std::string* input = stream_file_among(1, inputs); writes_output && input != nullptr) {
    (void)std::fputs(format_message(messages::kStandardOutputIsInput, input->c_str()).c_str(),
                     stderr);
    return true;
  }
  return false;
}

}  // namespace kelvidor::cfg
