#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "base/cancelled.hpp"
#include "base/invariant.hpp"
#include "base/start_threads.hpp"

namespace kelvidor {

// What a job leaves: its own fields, and `error`, set when it failed.
template <typename Result>
concept JobResult = std::default_initializable<Result> && std::movable<Result> &&
                    requires(Result result, std::exception_ptr error) { result.error = error; };

// Jobs 0 .. count - 1 on up to `threads` threads of their own: the caller hands each
// out once it is ready to be done, in any order, the threads do the oldest handed out,
// and the caller takes the results in whatever order it likes, each once done. The
// first failure (a result with an error, or a job that threw) stops the pool: no
// further job begins, and one handed out then is done without being begun, as is one
// never handed out once the pool is closed; a job that throws Cancelled stopped
// unreported. Without a thread (the system started none) each job is done as it is
// handed out, on the caller's thread.
template <JobResult Result>
class OrderedPool {
 public:
  using Job = std::function<Result(std::size_t, const std::stop_token&)>;

  OrderedPool(std::size_t count, std::size_t threads, Job job,
              const ThreadStart& start = start_system_thread)
      : job_(std::move(job)), results_(count), done_(count), handed_out_(count) {
    start_threads(pool_, threads, [this](std::size_t) { run(); }, start);
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;
  // Closes the pool and waits for the jobs in hand.
  ~OrderedPool() {
    close();
    pool_.clear();
  }

  bool started() const { return !pool_.empty(); }
  // A job failed, or the stop was requested: what the caller does next is wasted.
  bool stopped() const { return stop_.stop_requested(); }
  // No further job begins; the jobs running see it in their stop token.
  void request_stop() { stop_.request_stop(); }

  // Hands out job k, unless it was handed out already; the caller's thread only.
  void hand_out(std::size_t k) {
    if (handed_out_[k]) return;
    handed_out_[k] = true;
    if (pool_.empty()) {
      finish(k, attempt(k));
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      ready_.push_back(k);
    }
    wake_.notify_one();
  }

  // Hands out no more: a job not handed out is done, without its result.
  void close() {
    {
      const std::lock_guard lock(mutex_);
      for (std::size_t k = 0; k < done_.size(); ++k) {
        if (!handed_out_[k]) done_[k] = true;
      }
      closed_ = true;
    }
    wake_.notify_all();
  }

  // What job k left, once it is done; each once.
  Result take(std::size_t k) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return static_cast<bool>(done_[k]); });
    return std::move(results_[k]);
  }

 private:
  // Does job k unless the pool has stopped; what it throws is its error all the same:
  // no thread ends the program.
  Result attempt(std::size_t k) {
    Result result;
    if (stop_.stop_requested()) return result;
    try {
      result = job_(k, stop_.get_token());
    } catch (const Cancelled&) {
      result = Result();
    } catch (...) {
      result = Result();
      result.error = std::current_exception();
    }
    if (result.error) stop_.request_stop();
    return result;
  }

  void finish(std::size_t k, Result result) {
    {
      const std::lock_guard lock(mutex_);
      // I9: every job is done at most once.
      KELVIDOR_ASSERT(I9, !done_[k]);
      results_[k] = std::move(result);
      done_[k] = true;
    }
    finished_.notify_all();
  }

  void run() {
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !ready_.empty() || closed_; });
        if (ready_.empty()) return;
        k = ready_.front();
        ready_.pop_front();
      }
      finish(k, attempt(k));
    }
  }

  Job job_;
  std::stop_source stop_;
  std::mutex mutex_;  // guards the fields below
  std::condition_variable wake_;      // for the threads: a job handed out, the close
  std::condition_variable finished_;  // for the caller: a job done
  std::vector<Result> results_;
  std::vector<bool> done_;
  std::deque<std::size_t> ready_;
  bool closed_ = false;
  std::vector<bool> handed_out_;  // the caller's thread's alone
  std::vector<std::jthread> pool_;  // last: the threads go first
};

}  // namespace kelvidor
