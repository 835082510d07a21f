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
  // Links of the ordered index over the pool (see symbol_table.cpp).
  std::uint32_t left;
  std::uint32_t right;
  std::int8_t balance;
};

// The pool is sized from this fixed budget at start-up: far more than any real book.
inline constexpr std::size_t kSymbolPoolCapacity = 250000;

inline constexpr unsigned char kListingMark = 0x80;

// Defined symbols in ascending compare_strings order of their names, first
// definition kept. The pool is one allocation; defining a symbol allocates nothing,
// and define and lookup cost O(log n).
class SymbolTable {
 public:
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
  std::unique_ptr<SymbolNode[]> pool_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  std::uint32_t root_;
};

// Reports the room ("Room for %d symbol table entries\n\n") and takes the pool.
SymbolTable init_symbol_table(RunState& state, std::size_t capacity = kSymbolPoolCapacity);

}  // namespace kelvidor
