#include "symbols/symbol_table.hpp"

#include <cstring>
#include <new>

#include "common/compare_strings.hpp"
#include "common/fatal_error.hpp"
#include "common/messages.hpp"

namespace kelvidor {

SymbolTable::SymbolTable(std::size_t capacity) : capacity_(capacity) {
  // Indices are 32 bits with one value kept for "no node"; a larger pool cannot be had.
  if (capacity >= kNoNode) {
    throw FatalError(messages::kInsufficientMemory);
  }
  // Default-initialised: the nodes are filled only when they are taken.
  pool_.reset(new (std::nothrow) SymbolNode[capacity]);
  if (!pool_) throw FatalError(messages::kInsufficientMemory);
}

const SymbolNode* SymbolTable::find_symbol(const char* name) const {
  std::uint32_t at = root_;
  while (at != kNoNode) {
    const SymbolNode& node = pool_[at];
    const int order = compare_strings(name, node.name);
    if (order == 0) return &node;
    at = order < 0 ? node.left : node.right;
  }
  return nullptr;
}

void SymbolTable::define_symbol(RunState& state, const ConfigBlock& config, const char* name) {
  if (state.PassNumber != 1) return;

  // Names come from the scanner with at most ten characters; anything longer is cut
  // here so that the name searched for is the name stored.
  char key[sizeof(SymbolNode::name)] = {};
  std::strncpy(key, name, sizeof key - 1);

  // One walk down serves both the duplicate check and the insertion. The duplicate
  // check comes first: a second definition is reported even when the pool is full.
  Path path;
  if (find_path(key, path)) {
    state.report(format_message(messages::kSymbolPreviouslyDefined, key,
                                state.InputFileName.c_str()));
    return;
  }
  if (size_ == capacity_) {
    state.report(
        format_message(messages::kNoRoomForSymbol, key, state.InputFileName.c_str()));
    return;
  }

  const auto index = static_cast<std::uint32_t>(size_++);
  SymbolNode& node = pool_[index];
  if (config.chapter_page_numbering == 1) {
    node.page_major = state.LevelCounters[0];
    node.page_minor = state.PageNumber;
  } else {
    node.page_major = state.PageNumber;
    node.page_minor = 0;
  }
  std::memset(node.numbers, 0, sizeof node.numbers);
  if (state.marker.figure_caption) {
    node.kind = 'F';
    node.numbers[0] = state.FigureNumbers[0];
    node.numbers[1] = state.FigureNumbers[1];
  } else if (state.marker.table_caption) {
    node.kind = 'T';
    node.numbers[0] = state.TableNumbers[0];
    node.numbers[1] = state.TableNumbers[1];
  } else {
    node.kind = 'P';
    for (std::size_t i = 0; i < state.LevelCounters.size(); ++i) {
      node.numbers[i] = state.LevelCounters[i];
    }
  }
  // Every symbol goes into the listing.
  node.kind |= kListingMark;
  std::memcpy(node.name, key, sizeof node.name);
  insert_node(index, path);
}

namespace {

// Rotations of the subtree under p when it leans two levels to one side after an
// insertion; they return the subtree's new top. `balance` is right height less left.
std::uint32_t rotate_left_heavy(SymbolNode* pool, std::uint32_t p) {
  SymbolNode& top = pool[p];
  const std::uint32_t l = top.left;
  SymbolNode& child = pool[l];
  if (child.balance < 0) {
    top.left = child.right;
    child.right = p;
    top.balance = 0;
    child.balance = 0;
    return l;
  }
  const std::uint32_t lr = child.right;
  SymbolNode& grand = pool[lr];
  child.right = grand.left;
  top.left = grand.right;
  grand.left = l;
  grand.right = p;
  child.balance = grand.balance > 0 ? -1 : 0;
  top.balance = grand.balance < 0 ? 1 : 0;
  grand.balance = 0;
  return lr;
}

std::uint32_t rotate_right_heavy(SymbolNode* pool, std::uint32_t p) {
  SymbolNode& top = pool[p];
  const std::uint32_t r = top.right;
  SymbolNode& child = pool[r];
  if (child.balance > 0) {
    top.right = child.left;
    child.left = p;
    top.balance = 0;
    child.balance = 0;
    return r;
  }
  const std::uint32_t rl = child.left;
  SymbolNode& grand = pool[rl];
  child.left = grand.right;
  top.right = grand.left;
  grand.right = r;
  grand.left = p;
  child.balance = grand.balance < 0 ? 1 : 0;
  top.balance = grand.balance > 0 ? -1 : 0;
  grand.balance = 0;
  return rl;
}

}  // namespace

bool SymbolTable::find_path(const char* name, Path& path) const {
  path.depth = 0;
  for (std::uint32_t at = root_; at != kNoNode; ++path.depth) {
    const int order = compare_strings(name, pool_[at].name);
    if (order == 0) return true;
    path.nodes[path.depth] = at;
    path.went_right[path.depth] = order > 0;
    at = order > 0 ? pool_[at].right : pool_[at].left;
  }
  return false;
}

// Hangs the node below the end of the path, then goes back up mending balances
// until a subtree stops growing.
void SymbolTable::insert_node(std::uint32_t index, const Path& path) {
  SymbolNode* const pool = pool_.get();
  SymbolNode& fresh = pool[index];
  fresh.left = kNoNode;
  fresh.right = kNoNode;
  fresh.balance = 0;

  const std::uint32_t* const nodes = path.nodes;
  const bool* const went_right = path.went_right;
  const int depth = path.depth;
  if (depth == 0) {
    root_ = index;
    return;
  }
  SymbolNode& parent = pool[nodes[depth - 1]];
  (went_right[depth - 1] ? parent.right : parent.left) = index;

  for (int i = depth - 1; i >= 0; --i) {
    SymbolNode& node = pool[nodes[i]];
    node.balance = static_cast<std::int8_t>(node.balance + (went_right[i] ? 1 : -1));
    if (node.balance == 0) return;  // the shorter side caught up: height unchanged
    if (node.balance == 1 || node.balance == -1) continue;  // grew by one: go on up
    const std::uint32_t top =
        node.balance < 0 ? rotate_left_heavy(pool, nodes[i]) : rotate_right_heavy(pool, nodes[i]);
    // After an insertion a rotation restores the subtree's former height.
    if (i == 0) {
      root_ = top;
    } else {
      SymbolNode& above = pool[nodes[i - 1]];
      (went_right[i - 1] ? above.right : above.left) = top;
    }
    return;
  }
}

SymbolTable init_symbol_table(RunState& state, std::size_t capacity) {
  state.report(format_message(messages::kRoomForSymbols, static_cast<int>(capacity)));
  return SymbolTable(capacity);
}

}  // namespace kelvidor
