#include "app/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "base/fatal_error.hpp"
#include "base/file.hpp"
#include "base/messages.hpp"
#include "base/stop_signal.hpp"

namespace kelvidor {

namespace {

// How often a run that waits no longer than it was told tries the lock again.
constexpr long kLockRetryNanoseconds = 20'000'000;

}  // namespace

RunLock::RunLock(const std::string& control_file, std::optional<unsigned> wait_seconds) {
  // Without blocking: the control file may be a pipe, which would wait for a writer.
  descriptor_ = ::open(control_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) return;
  if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) {
    const auto refuse = [&] {
      (void)::close(descriptor_);
      descriptor_ = -1;
      throw FatalError(format_message(messages::kAnotherRun, control_file.c_str()));
    };
    if (wait_seconds == 0U) refuse();
    (void)write_to_descriptor(
        2, format_message(messages::kWaitingForRun, control_file.c_str()));
    const auto stopped = [&] {
      // Stopped while waiting: nothing was begun.
      if (stop_signal() == 0) return;
      (void)::close(descriptor_);
      descriptor_ = -1;
      throw_if_stopped();
    };
    if (!wait_seconds) {
      for (;;) {
        if (::flock(descriptor_, LOCK_EX) == 0) return;
        if (errno != EINTR) break;
        stopped();
      }
    } else {
      // flock has no time limit of its own: the lock is tried again every little while.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(*wait_seconds);
      for (;;) {
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        stopped();
        if (std::chrono::steady_clock::now() >= until) refuse();
        const timespec pause{0, kLockRetryNanoseconds};
        (void)::nanosleep(&pause, nullptr);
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
