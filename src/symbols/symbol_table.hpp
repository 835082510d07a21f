#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/run_state.hpp"
#include "config/config_block.hpp"

namespace kelvidor {

// One defined symbol: what a heading, figure or table was numbered and where it stands.
struct SymbolNode {
  std::int16_t numbers[9];  // heading: LevelCounters; figure/table: its two values, then zeros
  std::int16_t page_major;  // chapter with chapter-page numbering, else the page
  std::int16_t page_minor;  // page with chapter-page numbering, else 0
  unsigned char kind;       // 'P', 'F' or 'T'; top bit: the listing mark
  char name[11];            // 1 to 10 characters and a NUL
  // Links of the ordered index over the pool (an AVL tree, see symbol_table.cpp). The
  // balance sits in the byte after the name so that a node takes 44 bytes.
  std::int8_t balance;  // height of the right subtree less that of the left: -1, 0 or 1
  std::uint32_t left;   // pool index, or SymbolTable::kNoNode
  std::uint32_t right;
};

// The pool is sized from this fixed budget at start-up: far more than any real book.
inline constexpr std::size_t kSymbolPoolCapacity = 250000;

inline constexpr unsigned char kListingMark = 0x80;

// Defined symbols in ascending compare_strings order of their names, first
// definition kept. The pool is one allocation; defining a symbol allocates nothing,
// and define and lookup cost O(log n).
class SymbolTable {
 public:
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFF;

  // Takes the pool in one allocation; throws FatalError "Insufficient memory..." when
  // it cannot be had.
  explicit SymbolTable(std::size_t capacity);

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return size_; }

  // Pass 1 only; prints the "previously defined" and "no room" messages.
  void define_symbol(RunState& state, const ConfigBlock& config, const char* name);

  // The node with this name, or nullptr.
  const SymbolNode* find_symbol(const char* name) const;

  // Calls visit(const SymbolNode&) for every symbol in ascending name order.
  template <class Visit>
  void for_each(Visit&& visit) const;

 private:
  // An AVL tree of n nodes is less than 1.45 log2(n + 2) high: 48 levels cover every
  // pool that 32-bit indices can address.
  static constexpr int kMaxHeight = 48;

  // The nodes passed on the way down from the root, and the side taken at each.
  struct Path {
    std::uint32_t nodes[kMaxHeight];
    bool went_right[kMaxHeight];
    int depth;
  };

  // Walks down towards the name: true when it is there; otherwise the path leads to
  // the empty place where it belongs.
  bool find_path(const char* name, Path& path) const;
  void insert_node(std::uint32_t index, const Path& path);

  std::unique_ptr<SymbolNode[]> pool_;
  std::size_t capacity_;
  std::size_t size_ = 0;  // nodes are taken from the pool in order
  std::uint32_t root_ = kNoNode;
};

template <class Visit>
void SymbolTable::for_each(Visit&& visit) const {
  // In-order walk with an explicit stack of the nodes whose right side is still due.
  std::uint32_t stack[kMaxHeight];
  int depth = 0;
  std::uint32_t at = root_;
  for (;;) {
    while (at != kNoNode) {
      stack[depth++] = at;
      at = pool_[at].left;
    }
    if (depth == 0) return;
    const SymbolNode& node = pool_[stack[--depth]];
    visit(node);
    at = node.right;
  }
}

// Reports the room ("Room for %d symbol table entries\n\n") and takes the pool.
SymbolTable init_symbol_table(RunState& state, std::size_t capacity = kSymbolPoolCapacity);

}  // namespace kelvidor
