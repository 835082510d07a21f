#pragma once

#include <cstddef>
#include <memory>

namespace kelvidor {

// Where a producer that fills blocks of bytes hands each full one: the parts of a copy
// and the recorded events of a scan go to a BlockChannel, the tests' fakes keep or drop
// them. One call per block, never per byte.
class BlockSink {
 public:
  BlockSink() = default;
  BlockSink(const BlockSink&) = delete;
  BlockSink& operator=(const BlockSink&) = delete;
  virtual ~BlockSink() = default;

  // Takes the first `size` bytes of `block`, and leaves in `block` an empty block of
  // the same size to fill next. It may wait for room, and may throw to end the
  // producer; the block is then still the producer's.
  virtual void push(std::unique_ptr<unsigned char[]>& block, std::size_t size) = 0;
};

}  // namespace kelvidor
