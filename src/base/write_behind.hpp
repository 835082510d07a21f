#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

#include "base/file.hpp"
#include "base/start_threads.hpp"

namespace kelvidor {

// Writes a file's full blocks on a thread of its own while the caller fills the next
// one. The two take turns through the semaphores, so that only one of them touches a
// block or the file at a time, and the file gets whole blocks in order: at any moment
// a prefix of what was handed over.
class WriteBehind {
 public:
  // Starts the thread, with an empty block of `block_size` to give back for the first
  // one handed over.
  explicit WriteBehind(std::size_t block_size, const ThreadStart& start = start_system_thread);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Writes the block in hand first, as it would have been without the thread; its
  // error is dropped, since only a fatal error on its way leaves one unreported.
  ~WriteBehind();

  // False when the system started no thread: the owner writes its blocks itself.
  bool started() const { return !thread_.empty(); }

  // Waits for the block in hand, then gives the thread the first `count` bytes of
  // `block` to write to `file`, and `block` the written one to fill next. Throws the
  // error of the block before, and then hands nothing over.
  void hand_over(File& file, std::unique_ptr<unsigned char[]>& block, std::size_t count);
  // Waits until the block in hand is written, and throws its error.
  void wait();
  // Waits until the block in hand is written; false when a block failed, whose error
  // waits for the next wait().
  bool settle() noexcept;

 private:
  void run();

  File* file_ = nullptr;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t count_ = 0;
  bool busy_ = false;
  std::stop_source stop_;  // requested, the thread ends at its next job
  std::exception_ptr error_;
  std::binary_semaphore job_{0};
  std::binary_semaphore done_{0};
  std::vector<std::jthread> thread_;  // last: it starts when everything else is there
};

}  // namespace kelvidor
