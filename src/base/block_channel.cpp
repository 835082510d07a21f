/*
 * Moves filled blocks between threads through rings and recycles their storage. push() trades the
 * producer's full block for an empty one, pop() hands the full one to the consumer, and
 * give_back() returns its storage to the spares. held_ is the sum of count_ over the channels, so
 * the two must change together under the pool's one mutex. As the budget is shared, taking a block
 * from one channel may let the producer of another go on.
 */
#include "base/block_channel.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "base/cancelled.hpp"
#include "base/invariant.hpp"

namespace kelvidor {

BlockPool::BlockPool(std::size_t block_size, std::size_t budget, std::size_t keep)
    : block_size_(block_size), budget_(budget), keep_(keep) {}

void BlockPool::favour(std::size_t rank) {
  const std::lock_guard lock(mutex_);
  if (favoured_ == rank) return;
  favoured_ = rank;
  // Its producer may have waited for the budget, which no longer binds it.
  for (BlockChannel* channel : channels_) {
    if (channel->rank_ == rank && channel->producer_waits_) channel->room_.notify_one();
  }
}

void BlockPool::give_back(std::unique_ptr<unsigned char[]> bytes) {
  const std::lock_guard lock(mutex_);
  keep_empty(std::move(bytes));
}

std::size_t BlockPool::made() const {
  const std::lock_guard lock(mutex_);
  return made_;
}

std::unique_ptr<unsigned char[]> BlockPool::take_empty() {
  // A new block's bytes are left uninitialised, so only the part the producer fills has meaning.
  if (spare_.empty()) {
    std::unique_ptr<unsigned char[]> bytes = std::make_unique_for_overwrite<unsigned char[]>(block_size_);
    ++made_;
    return bytes;
  }
  std::unique_ptr<unsigned char[]> bytes = std::move(spare_.back());
  spare_.pop_back();
  return bytes;
}

void BlockPool::keep_empty(std::unique_ptr<unsigned char[]> bytes) {
  // A block beyond the keep_ limit is freed when `bytes` goes out of scope.
  if (bytes == nullptr || spare_.size() >= keep_) return;
  try {
    spare_.push_back(std::move(bytes));
  } catch (const std::bad_alloc&) {
    // No room to keep it: it goes, and a new one is made when needed.
  }
}

void BlockPool::wake_a_waiting_producer(const BlockChannel& taken) {
  for (BlockChannel* channel : channels_) {
    // `taken` is passed over because pop() wakes its producer itself. Testing has_room() keeps the
    // one wake-up from going to a channel that is full.
    if (channel != &taken && channel->producer_waits_ && channel->has_room()) {
      channel->room_.notify_one();
      return;
    }
  }
}

// A capacity of 0 becomes 1: otherwise there would never be room, and the ring's remainder would
// divide by zero.
BlockChannel::BlockChannel(BlockPool& pool, std::size_t capacity, std::stop_token stop,
                           std::size_t rank)
    : pool_(pool),
      capacity_(std::max<std::size_t>(capacity, 1)),
      rank_(rank),
      full_(capacity_),
      on_stop_(std::move(stop), OnStop{this}) {
  // Locked only after the initialisers: if the token is already stopped, on_stop_ runs stop() at
  // once on this thread, and stop() takes the same mutex.
  const std::lock_guard lock(pool_.mutex_);
  pool_.channels_.insert(
      std::upper_bound(pool_.channels_.begin(), pool_.channels_.end(), rank_,
                       [](std::size_t r, const BlockChannel* channel) { return r < channel->rank_; }),
      this);
}

BlockChannel::~BlockChannel() {
  // The lock ends with this body, before on_stop_ is destroyed. That destructor waits for a stop()
  // running on another thread, which may itself be waiting for this mutex.
  const std::lock_guard lock(pool_.mutex_);
  pool_.channels_.erase(std::find(pool_.channels_.begin(), pool_.channels_.end(), this));
  pool_.held_ -= count_;
  for (; count_ > 0; --count_, first_ = (first_ + 1) % capacity_) {
    pool_.keep_empty(std::move(full_[first_].bytes));
  }
  pool_.wake_a_waiting_producer(*this);
}

bool BlockChannel::has_room() const {
  // With a budget of 4 and four blocks held elsewhere, an empty channel has room only if favoured;
  // a channel at its capacity has none either way.
  return count_ < capacity_ && (pool_.held_ < pool_.budget_ || pool_.favoured_ == rank_);
}

void BlockChannel::push(std::unique_ptr<unsigned char[]>& block, std::size_t size) {
  std::unique_lock lock(pool_.mutex_);
  if (!stopped_ && !has_room()) {
    producer_waits_ = true;
    room_.wait(lock, [&] { return stopped_ || has_room(); });
    producer_waits_ = false;
  }
  if (stopped_) throw Cancelled{};
  // The next block first: when there is no memory for it, the full one stays.
  std::unique_ptr<unsigned char[]> next = pool_.take_empty();
  // With capacity 4, first_ 3 and count_ 2, the block goes to place (3 + 2) % 4 = 1.
  full_[(first_ + count_) % capacity_] = {std::move(block), size};
  ++count_;
  ++pool_.held_;
  // I8: beyond the budget of all channels, only the favoured one holds blocks, and no
  // more than its capacity.
  KELVIDOR_ASSERT(I8, pool_.budget_ == BlockPool::kNoBudget ||
                          pool_.held_ <= pool_.budget_ + capacity_);
  block = std::move(next);
  // Read under the lock but used after it, so that the woken consumer does not run straight into a
  // mutex still held.
  const bool wake = consumer_waits_;
  lock.unlock();
  if (wake) filled_.notify_one();
}

void BlockChannel::finish(const std::exception_ptr& error) {
  std::unique_lock lock(pool_.mutex_);
  if (finished_ || stopped_) return;
  finished_ = true;
  error_ = error;
  const bool wake = consumer_waits_;
  lock.unlock();
  if (wake) filled_.notify_one();
}

bool BlockChannel::pop(Block& block) {
  std::unique_lock lock(pool_.mutex_);
  if (!stopped_ && count_ == 0 && !finished_) {
    consumer_waits_ = true;
    filled_.wait(lock, [&] { return stopped_ || count_ > 0 || finished_; });
    consumer_waits_ = false;
  }
  if (stopped_) throw Cancelled{};
  if (count_ == 0) {
    // error_ is not cleared, so a further pop() throws it again.
    if (error_) std::rethrow_exception(error_);
    return false;
  }
  block = std::move(full_[first_]);
  first_ = (first_ + 1) % capacity_;
  --count_;
  --pool_.held_;
  // This producer and one of another channel may both wake for the same place in the budget; the
  // one that comes too late finds has_room() false and waits again.
  if (producer_waits_) room_.notify_one();
  pool_.wake_a_waiting_producer(*this);
  return true;
}

void BlockChannel::stop() noexcept {
  const std::lock_guard lock(pool_.mutex_);
  stopped_ = true;
  // Before the loop, which counts count_ down to 0.
  pool_.held_ -= count_;
  for (; count_ > 0; --count_, first_ = (first_ + 1) % capacity_) {
    pool_.keep_empty(std::move(full_[first_].bytes));
  }
  filled_.notify_all();
  room_.notify_all();
  pool_.wake_a_waiting_producer(*this);
}

}  // namespace kelvidor
