#pragma once

#include <optional>
#include <string>

namespace kelvidor {

// One run of a book at a time: an exclusive lock on the book's control file, taken
// before the run looks at its outputs and held until it ends (the system lets it go
// when the process ends in any way). Two runs of one book at once would write the same
// outputs, each from the other's state.
class RunLock {
 public:
  // Waits for another run of the book to end, and says so once on standard error;
  // with `wait_seconds`, no longer than that (0: not at all), and then throws
  // FatalError "Another run of BOOK.CTL is under way". A control file that cannot be
  // opened again, or that the system cannot lock (a file system without locks), is
  // not locked: the run goes on as before.
  explicit RunLock(const std::string& control_file,
                   std::optional<unsigned> wait_seconds = std::nullopt);
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

 private:
  int descriptor_ = -1;
};

}  // namespace kelvidor
