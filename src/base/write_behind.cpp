/*
 * Passes blocks one at a time to a worker thread. Releasing job_ wakes run(), and done_ tells the
 * caller that the write has ended, well or not. busy_ is touched by the caller's side alone and
 * records that a done_ is still owed, so a second settle() returns at once.
 */
#include "base/write_behind.hpp"

#include <span>
#include <utility>

namespace kelvidor {

WriteBehind::WriteBehind(std::size_t block_size, const ThreadStart& start)
    : block_(std::make_unique_for_overwrite<unsigned char[]>(block_size)) {
  start_threads(thread_, 1, [this](std::size_t) { run(); }, start);
}

WriteBehind::~WriteBehind() {
  if (!started()) return;
  (void)settle();
  // Requested before the release, since run() tests for it as soon as it wakes and would otherwise
  // take the release for another block.
  stop_.request_stop();
  job_.release();
}

void WriteBehind::run() {
  for (;;) {
    job_.acquire();
    if (stop_.stop_requested()) return;
    try {
      file_->write(std::span<const unsigned char>(block_.get(), count_));
    } catch (...) {
      error_ = std::current_exception();
    }
    done_.release();
  }
}

bool WriteBehind::settle() noexcept {
  if (busy_) {
    done_.acquire();
    busy_ = false;
  }
  return error_ == nullptr;
}

void WriteBehind::wait() {
  settle();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::hand_over(File& file, std::unique_ptr<unsigned char[]>& block,
                            std::size_t count) {
  wait();
  std::swap(block, block_);
  file_ = &file;
  count_ = count;
  busy_ = true;
  job_.release();
}

}  // namespace kelvidor
