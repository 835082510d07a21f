#include "common/console.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "common/file.hpp"
#include "common/invariant.hpp"

namespace kelvidor {

void Console::print(std::string_view text) {
  // I5: the threads beside pass 1 print to consoles of their own, which pass 1 shows in
  // the order of the control file.
  KELVIDOR_ASSERT(I5, descriptor_ < 0 || std::this_thread::get_id() == owner_);
  if (descriptor_ < 0 || held_) {
    captured_.append(text);
    return;
  }
  // Unbuffered, so that each progress line shows at once. After one failure the rest
  // would only fail again, or land out of order on a console that came back.
  if (!lost_ && !write_to_descriptor(descriptor_, text)) lost_ = true;
}

void Console::hold_if_file() {
  if (descriptor_ < 0) return;
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    lost_ = true;
  } else if (S_ISREG(status.st_mode)) {
    held_ = true;
    file_.emplace(status.st_dev, status.st_ino);
  }
}

void Console::release() {
  if (!held_) return;
  held_ = false;
  file_.reset();
  const std::string text = std::move(captured_);
  captured_.clear();
  print(text);
}

void Console::divert_to_error() {
  held_ = false;
  file_.reset();
  captured_.clear();
  descriptor_ = 2;
}

void prepare_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is this one: the lower ones are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) (void)::close(opened);
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kelvidor
