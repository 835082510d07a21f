#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "base/block_sink.hpp"

namespace kelvidor {

// A block of bytes handed from one thread to another: its storage and how much of it
// is filled.
struct Block {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
};

class BlockChannel;

// Blocks of one size for the channels made on it: the empty ones kept for reuse, so
// that blocks go round without an allocation each, and a budget of full ones that all
// its channels hold together. One lock guards the pool and every channel on it.
class BlockPool {
 public:
  static constexpr std::size_t kNoBudget = ~std::size_t{0};

  // Blocks of `block_size` bytes; at most `budget` full ones held by all channels
  // together, besides those of the favoured channel (up to its own capacity); at most
  // `keep` empty ones kept.
  BlockPool(std::size_t block_size, std::size_t budget, std::size_t keep);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // The channel of this rank (0 at first) may fill up to its capacity whatever the
  // others hold: the one whose consumer is at work, which must never wait for those
  // behind it.
  void favour(std::size_t rank);
  // Gives the storage of a block taken from a channel back for reuse.
  void give_back(std::unique_ptr<unsigned char[]> bytes);
  // Blocks allocated so far.
  std::size_t made() const;

 private:
  friend class BlockChannel;
  // Under the lock: an empty block, a spare one if there is one.
  std::unique_ptr<unsigned char[]> take_empty();
  void keep_empty(std::unique_ptr<unsigned char[]> bytes);
  // Under the lock: wakes the first producer, in rank order, that waits beside `taken`
  // and may now go on.
  void wake_a_waiting_producer(const BlockChannel& taken);

  mutable std::mutex mutex_;  // guards the pool and every channel made on it
  std::size_t block_size_;
  std::size_t budget_;
  std::size_t keep_;
  std::size_t favoured_ = 0;
  std::size_t held_ = 0;  // full blocks in all channels
  std::size_t made_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> spare_;
  std::vector<BlockChannel*> channels_;  // in rank order
};

// A bounded queue of full blocks from one producer to one consumer, in order. The
// producer waits while the channel holds `capacity` blocks, or the pool's budget is
// spent and this is not the favoured channel; the consumer waits for a block or the
// end. The end of the stream may carry an error, which the consumer gets after the
// blocks before it. A stop requested on the token given at construction empties the
// channel, wakes both sides and has every call but finish() throw Cancelled.
// Each side is woken only when it waits, so most blocks pass without a system call.
// The producer fills through it as through any BlockSink.
class BlockChannel final : public BlockSink {
 public:
  BlockChannel(BlockPool& pool, std::size_t capacity, std::stop_token stop,
               std::size_t rank = 0);
  BlockChannel(const BlockChannel&) = delete;
  BlockChannel& operator=(const BlockChannel&) = delete;
  ~BlockChannel() override;

  // The producer's side. Hands over the first `size` bytes of `block`, which then holds
  // an empty block of the pool's size; when no memory is left for that one, throws
  // std::bad_alloc and keeps the full block in `block`.
  void push(std::unique_ptr<unsigned char[]>& block, std::size_t size) override;
  // Ends the stream, with `error` for the consumer unless it is null; the first end
  // counts, and an end after a stop changes nothing.
  void finish(const std::exception_ptr& error = nullptr);

  // The consumer's side. The next block, into `block`; false at the end of the stream,
  // or throws the error it ended with. Give the storage back to the pool once done.
  bool pop(Block& block);

 private:
  friend class BlockPool;
  // When the stop is requested: gives the blocks held back and wakes both sides.
  void stop() noexcept;
  // Under the pool's lock: whether the producer may hand over a block.
  bool has_room() const;

  struct OnStop {
    BlockChannel* channel;
    void operator()() const noexcept { channel->stop(); }
  };

  BlockPool& pool_;
  std::size_t capacity_;
  std::size_t rank_;
  // Under the pool's lock.
  std::vector<Block> full_;  // a ring of capacity_ places, from first_ on
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool finished_ = false;
  bool stopped_ = false;
  bool consumer_waits_ = false;
  bool producer_waits_ = false;
  std::exception_ptr error_;
  std::condition_variable filled_;  // for the consumer: a block, the end, the stop
  std::condition_variable room_;    // for the producer: room, the stop
  std::stop_callback<OnStop> on_stop_;  // last: it may run at once
};

}  // namespace kelvidor
