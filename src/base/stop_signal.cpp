#include "base/stop_signal.hpp"

#include <signal.h>

#include <atomic>
#include <csignal>

#include "base/fatal_error.hpp"

namespace kelvidor {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A handler reaches nothing but what lives for the whole process, so the signal is
// kept here; a lock-free atomic may be stored from a handler.
std::atomic<int> stopped_by{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_stop_signal(int signal_number) {
  stopped_by.store(signal_number, std::memory_order_relaxed);
}

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = record_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal_number : kStopSignals) {
    struct sigaction old {};
    // A signal that the shell set to be ignored (a run started with nohup) stays so.
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    (void)::sigaction(signal_number, &action, nullptr);
  }
}

int stop_signal() noexcept { return stopped_by.load(std::memory_order_relaxed); }

void throw_if_stopped() {
  if (stop_signal() != 0) throw FatalError(std::string());
}

void end_if_stopped() noexcept {
  const int signal_number = stop_signal();
  if (signal_number == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  (void)::sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  (void)::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  (void)::raise(signal_number);
}

}  // namespace kelvidor
