#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <array>
#include <deque>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file.hpp"

namespace kelvidor {

// Where one output of a run goes, settled once by the checks before the run.
struct OutputPlace {
  std::string name;  // as the run names it: in its messages, and to find it here
  std::string path;  // where the file is or will be: the name with its links followed
  FileMessage open_message;
  bool exists = false;
  // Not a regular file (a device, a pipe): written in place, as it is.
  bool direct = false;
  std::pair<dev_t, ino_t> id{};  // of the file that exists
  mode_t mode = 0;
};

// The outputs of a run. Each one that is a regular file, or new, is written to a
// temporary file of its own beside the file it replaces (`.NAME.kelvidor-XXXXXX`, made
// anew, never through a link) and put in that file's place only once the whole run has
// succeeded; whatever ends the run before then removes every temporary file and leaves
// every output as it was. An output whose new bytes are its old ones is left alone,
// with its inode and times. The outputs are put in place in the order they were added.
class OutputFiles {
 public:
  OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  // Removes every temporary file that was not put in place.
  ~OutputFiles();

  // Before anything is created: an input of the run, which no output may become (its
  // name outlives this), and the outputs, in the order in which they are to be put in
  // place.
  void add_input(const std::string& name, std::pair<dev_t, ino_t> id);
  void add(OutputPlace place);

  // Removes the temporary files that an earlier run of these outputs left beside them
  // (a run killed outright, or a power cut): only names this class makes, and only for
  // these outputs.
  void remove_stale() const;

  // The file that output `name` is written to: a new temporary file, or the output
  // itself when it is not a regular file. Made again, it replaces the one made before.
  // A name that was not added is created as it is. Throws FatalError with `messages`.
  // One thread at a time for each output.
  File create(const std::string& name, FileMessages messages);

  // Puts every output that was written in its place, in order: each one only when the
  // file there is still the one the checks saw (else the run ends with the clash and
  // puts no more in place). Throws FatalError with the output's open message when its
  // file cannot be replaced, and leaves the outputs after it as they were.
  void put_in_place();

 private:
  // An output as kept for the run: a book of many documents keeps one for each, so
  // it holds no more than it must.
  struct Entry {
    std::string name;
    std::unique_ptr<std::string> linked_path;  // only when the links lead elsewhere
    FileMessage open_message;
    std::pair<dev_t, ino_t> id{};
    mode_t mode = 0;
    bool exists = false;
    bool direct = false;
    bool has_temporary = false;
    std::array<char, 6> suffix{};  // of the temporary file's name
    std::unique_ptr<OldBytes> old;

    const std::string& path() const { return linked_path ? *linked_path : name; }
    std::string temporary() const;
  };
  // The message for an output whose file is no longer what the checks saw.
  std::string clash(const Entry& entry) const;
  void discard(Entry& entry) noexcept;
  Entry* find(const std::string& name);

  std::deque<Entry> entries_;
  // The entries by name, sorted when the first output is created.
  std::vector<Entry*> by_name_;
  std::once_flag sorted_;
  std::vector<std::pair<std::pair<dev_t, ino_t>, const std::string*>> inputs_;
  std::uint64_t seed_;
  std::atomic<std::uint64_t> made_{0};  // temporary names made, for the next one
};

}  // namespace kelvidor
