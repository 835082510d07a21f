#include "run/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "common/file.hpp"
#include "common/messages.hpp"
#include "common/stop_signal.hpp"

namespace kelvidor {

RunLock::RunLock(const std::string& control_file) {
  // Without blocking: the control file may be a pipe, which would wait for a writer.
  descriptor_ = ::open(control_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) return;
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) {
    (void)write_to_descriptor(
        2, format_message(messages::kWaitingForRun, control_file.c_str()));
    for (;;) {
      if (::flock(descriptor_, LOCK_EX) == 0) return;
      if (errno != EINTR) break;
      // Stopped while waiting: nothing was begun.
      if (stop_signal() != 0) {
        (void)::close(descriptor_);
        throw_if_stopped();
      }
    }
  }
  (void)::close(descriptor_);
  descriptor_ = -1;
}

RunLock::~RunLock() {
  if (descriptor_ >= 0) (void)::close(descriptor_);
}

}  // namespace kelvidor
