#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <condition_variable>
#include <shared_mutex>
#include <thread>

#include "base/compare_strings.hpp"
#include <string>

#include "base/console.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// One defined symbol: what a heading, figure or table was numbered and where it stands.
struct SymbolNode {
  std::int16_t numbers[9];  // heading: level_counters; figure/table: its two values, then zeros
  std::int16_t page_major;  // chapter with chapter-page numbering, else the page
  std::int16_t page_minor;  // page with chapter-page numbering, else 0
  unsigned char kind;       // 'P', 'F' or 'T'; top bit: the listing mark
  char name[11];            // 1 to 10 characters, then NULs to the end
};

// The pool is sized from this fixed budget at start-up: far more than any real book.
inline constexpr std::size_t kSymbolPoolCapacity = 250000;

inline constexpr unsigned char kListingMark = 0x80;

// What a name is defined after: its kind letter in the node and the listing.
enum class SymbolKind : unsigned char { Heading = 'P', Figure = 'F', Table = 'T' };

// What a definition records in `node` (all but the name): the kind letter with the
// listing mark, the numbers of a heading (its counters) or caption (its two values),
// and the page.
void record_definition(SymbolNode& node, SymbolKind kind, const Numbering& numbering,
                       bool chapter_pages);

// Where a definition was met, for its messages.
struct DefinitionSite {
  const std::string& file_name;
  Console& console;
};

// Defined symbols, visited in ascending compare_strings order of their names, first
// definition kept. The pool and its index are taken once at start-up; defining a
// symbol allocates nothing.
//
// The index is a hash table, not a search tree: a lookup reads one slot (rarely the
// next as well) whatever the size of the book, where a tree walk takes log2 n
// dependent steps that each miss the cache once the book is big. The order is
// needed only for the listing, which sorts once at the end of the run.
// How a table is shared while one thread defines names and others look them up: a
// definition holds the lock alone, lookups on other threads share it. The definer's
// own lookups need no lock, since only it changes the table, and once the definitions
// are complete nobody does. A lookup on another thread waits
// for a name that is not defined yet, until it is (a node, once defined, never
// changes), or until the definer says that no more will come (then it is undefined)
// or gives up (then the lookup throws Cancelled).
//
// Waking every waiting thread at every definition would cost more than it saves, so
// they are woken after every kWakeEvery definitions, when the definer calls wake(),
// and at the end.
struct SymbolSharing {
  enum class Phase { Defining, Complete, Abandoned };
  static constexpr int kWakeEvery = 64;
  // Lets the waiting lookups look again.
  void wake() { defined.notify_all(); }
  // Ends the waiting: the definitions are complete, or abandoned.
  void finish(Phase end);

  std::shared_mutex lock;
  std::condition_variable_any defined;
  std::thread::id definer;
  // Changed under the lock; read without it only to see that the table is complete.
  std::atomic<Phase> phase = Phase::Defining;
  int since_wake = 0;  // definitions since the last wake, under the lock
};

class SymbolTable {
 public:
  // Takes the pool and the index; throws FatalError "Insufficient memory..." when
  // they cannot be had. The seed keys the hash. By default it is drawn at random, so
  // that no document can be written to crowd its names into one run of slots.
  explicit SymbolTable(std::size_t capacity);
  SymbolTable(std::size_t capacity, std::uint64_t seed);

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return size_; }

  // Defines `name` with the numbers and page of `numbering` (a heading's counters or a
  // caption's two numbers; the page as chapter and page when `chapter_pages`). Prints
  // the "previously defined" and "no room" messages naming the site's file.
  void define_symbol(const char* name, SymbolKind kind, const Numbering& numbering,
                     bool chapter_pages, const DefinitionSite& site);

  // The node with this name, or nullptr.
  const SymbolNode* find_symbol(const char* name) const;

  // Whether this thread may define names: the table is not shared, or this thread
  // shares it.
  bool defines_here() const {
    return sharing_ == nullptr || std::this_thread::get_id() == sharing_->definer;
  }

  // Whether no further definition can come: the table is not shared, or its
  // definitions are complete. A name not found then stays undefined.
  bool definitions_final() const {
    return sharing_ == nullptr ||
           sharing_->phase.load(std::memory_order_acquire) == SymbolSharing::Phase::Complete;
  }

  // Shares the table between the thread that defines (the one calling this) and
  // threads that look names up meanwhile; nullptr ends the sharing.
  void share(SymbolSharing* sharing);

  // Calls visit(const SymbolNode&) for every symbol in ascending name order.
  template <class Visit>
  void for_each(Visit&& visit) const;

  // Mean number of slots a lookup of a defined name reads: 1 at best.
  double mean_probes() const;

 private:
  struct Free {
    void operator()(void* memory) const { std::free(memory); }
  };

  // A name as two words: its first eight bytes and the rest, NUL padded.
  struct Key {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t length = 0;  // 0 to 11; 11 stands for any longer name
  };
  static Key make_key(const char* name);
  static Key stored_key(const SymbolNode& node);

  // A slot keeps 32 bits of the name's hash and the node's pool position plus one
  // (0: an empty slot). Probing compares the hash bits; only where they agree is the
  // name read from the node, which a lookup's caller reads next anyway. Eight bytes a
  // slot keep the index small: while the table is shared it takes its whole room.
  struct Slot {
    std::uint32_t tag;
    std::uint32_t node;
  };

  // The hash of a key: its top half places it, its bottom half is the slot's tag.
  std::uint64_t hash_of(const Key& key) const;
  static std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash); }
  bool holds(const Slot& slot, std::uint32_t node, const Key& key, std::uint64_t hash) const {
    if (slot.tag != tag_of(hash)) return false;
    const Key stored = stored_key(pool_[node - 1]);
    return stored.head == key.head && stored.tail == key.tail;
  }

  // The slot holding the name and its node's position plus one, or the empty slot
  // where the name belongs and 0.
  struct Probe {
    std::size_t at;
    std::uint32_t node;
  };
  Probe probe(const Key& key) const;
  std::size_t home_slot(std::uint64_t hash) const;
  // Points the empty slot `at` at the node in pool position `index`.
  void fill_slot(std::size_t at, std::uint64_t hash, std::size_t index);
  // Moves the index into `count` slots (at most the whole room).
  void grow_slots(std::size_t count);

  // Which pages of slots have been written, one bit each; only the definer sets them.
  static constexpr std::size_t kSlotsPerPage = 4096 / sizeof(Slot);
  // Atomic: lookups without the lock read them while the definer sets them.
  std::atomic_ref<std::uint64_t> written_word(std::size_t at) const {
    return std::atomic_ref<std::uint64_t>(written_pages_[at / kSlotsPerPage / 64]);
  }
  bool page_written(std::size_t at) const {
    const std::size_t bit = at / kSlotsPerPage % 64;
    return ((written_word(at).load(std::memory_order_relaxed) >> bit) & 1) != 0;
  }
  void mark_written(std::size_t at) {
    const std::size_t bit = at / kSlotsPerPage % 64;
    written_word(at).fetch_or(std::uint64_t{1} << bit, std::memory_order_relaxed);
  }

  // The node with this name among those whose slots are filled; safe without the lock
  // while the table is shared.
  const SymbolNode* lookup(const char* name) const;
  // A slot's node position as an atomic: the definer stores it last, and the lookups
  // without the lock read it first.
  static std::atomic_ref<std::uint32_t> published_node(const Slot& slot) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(slot.node));
  }

  SymbolSharing* sharing_ = nullptr;
  std::unique_ptr<SymbolNode[], Free> pool_;
  std::unique_ptr<Slot[], Free> slots_;
  // Room for the listing's sort, taken with the pool so that the end of the run needs
  // no allocation that could fail.
  std::unique_ptr<std::uint32_t[], Free> order_;
  std::unique_ptr<std::uint64_t[], Free> written_pages_;
  std::size_t capacity_;
  // The slots are taken for a full pool, but a small book uses only the first few,
  // so that its index stays small in memory and in cache.
  std::size_t slot_room_ = 2;
  std::size_t slot_count_ = 2;            // in use: the first slot_count_ of slot_room_
  std::uint64_t factors_[3] = {1, 1, 1};  // of the hash: odd, drawn from the seed
  std::size_t size_ = 0;                  // nodes are taken from the pool in order
};

template <class Visit>
void SymbolTable::for_each(Visit&& visit) const {
  std::uint32_t* const order = order_.get();
  for (std::size_t i = 0; i < size_; ++i) order[i] = static_cast<std::uint32_t>(i);
  const SymbolNode* const pool = pool_.get();
  std::sort(order, order + size_, [pool](std::uint32_t a, std::uint32_t b) {
    return compare_strings(pool[a].name, pool[b].name) < 0;
  });
  for (std::size_t i = 0; i < size_; ++i) visit(pool[order[i]]);
}

// Reports the room ("Room for {} symbol table entries\n\n") and takes the pool.
SymbolTable init_symbol_table(Console& console, std::size_t capacity = kSymbolPoolCapacity);

}  // namespace kelvidor
