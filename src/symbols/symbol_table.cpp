#include "symbols/symbol_table.hpp"

#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <shared_mutex>

#include "base/cancelled.hpp"
#include "base/fatal_error.hpp"
#include "base/invariant.hpp"
#include "base/messages.hpp"

namespace kelvidor {

namespace {

constexpr std::size_t kNameSize = sizeof(SymbolNode::name);
// A book with up to a thousand symbols keeps its index in these first slots, 32
// kilobytes; a bigger one doubles them whenever they are half full, so that the slots
// it has written (the memory it holds) stay within four times its symbols.
constexpr std::size_t kFirstSlots = 2048;

// Bytes of a name as a word, the first in the lowest bits, on any byte order. With
// a constant count the compiler makes one load or store of these loops.
std::uint64_t load_bytes(const char* bytes, int count) {
  std::uint64_t word = 0;
  for (int i = 0; i < count; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

void store_bytes(char* bytes, std::uint64_t word, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
}

std::uint64_t random_seed() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // No entropy source: a fixed seed still gives a working table.
    return 0x6A09E667F3BCC908;
  }
}

// The step of splitmix64: turns a seed into a stream of well-spread words.
std::uint64_t next_random(std::uint64_t& state) {
  std::uint64_t x = (state += 0x9E3779B97F4A7C15);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  return x ^ (x >> 31);
}

// Large blocks come straight from the system, so the parts of the pool and index
// that a book never reaches cost no memory. Only the slots need to start as zeros;
// the nodes are filled when they are taken.
template <class T>
T* take_zeroed(std::size_t count) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

template <class T>
T* take(std::size_t count) {
  return count > SIZE_MAX / sizeof(T) ? nullptr : static_cast<T*>(std::malloc(count * sizeof(T)));
}

}  // namespace

void record_definition(SymbolNode& node, SymbolKind kind, const Numbering& numbering,
                       bool chapter_pages) {
  if (chapter_pages) {
    node.page_major = numbering.level_counters[0];
    node.page_minor = numbering.page_number;
  } else {
    node.page_major = numbering.page_number;
    node.page_minor = 0;
  }
  std::memset(node.numbers, 0, sizeof node.numbers);
  switch (kind) {
    case SymbolKind::Figure:
      node.numbers[0] = numbering.figure_numbers[0];
      node.numbers[1] = numbering.figure_numbers[1];
      break;
    case SymbolKind::Table:
      node.numbers[0] = numbering.table_numbers[0];
      node.numbers[1] = numbering.table_numbers[1];
      break;
    case SymbolKind::Heading:
      static_assert(sizeof node.numbers == sizeof numbering.level_counters);
      std::memcpy(node.numbers, numbering.level_counters.data(), sizeof node.numbers);
      break;
  }
  // Every symbol goes into the listing.
  node.kind = static_cast<unsigned char>(static_cast<unsigned char>(kind) | kListingMark);
}

SymbolTable::SymbolTable(std::size_t capacity) : SymbolTable(capacity, random_seed()) {}

SymbolTable::SymbolTable(std::size_t capacity, std::uint64_t seed) : capacity_(capacity) {
  // Slots hold a 32-bit position plus one, so a pool larger than that cannot be had.
  if (capacity >= 0xFFFFFFFF) throw FatalError(messages::kInsufficientMemory);
  // Twice as many slots as nodes: a full table is half full, and a lookup then reads
  // 1.5 slots on average.
  slot_room_ = std::max<std::size_t>(2 * capacity, 2);
  slot_count_ = std::min<std::size_t>(slot_room_, kFirstSlots);
  for (std::uint64_t& factor : factors_) factor = next_random(seed) | 1;

  const std::size_t nodes = std::max<std::size_t>(capacity, 1);
  pool_.reset(take<SymbolNode>(nodes));
  slots_.reset(take_zeroed<Slot>(slot_room_));
  order_.reset(take<std::uint32_t>(nodes));
  const std::size_t pages = (slot_room_ + kSlotsPerPage - 1) / kSlotsPerPage;
  written_pages_.reset(take_zeroed<std::uint64_t>((pages + 63) / 64));
  if (!pool_ || !slots_ || !order_ || !written_pages_) {
    throw FatalError(messages::kInsufficientMemory);
  }
}

SymbolTable::Key SymbolTable::make_key(const char* name) {
  // Gathered in registers: built in memory byte by byte and then read as words, the
  // key would stall on store forwarding.
  Key key;
  std::size_t i = 0;
  for (; i < 8 && name[i] != 0; ++i) {
    key.head |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  if (i == 8) {
    for (; i < kNameSize && name[i] != 0; ++i) {
      key.tail |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (i - 8));
    }
  }
  key.length = i;
  return key;
}

SymbolTable::Key SymbolTable::stored_key(const SymbolNode& node) {
  // A stored name is NUL padded to its eleventh byte, which is always NUL.
  Key key;
  key.head = load_bytes(node.name, 8);
  key.tail = load_bytes(node.name + 8, 2);
  return key;
}

std::uint64_t SymbolTable::hash_of(const Key& key) const {
  // Keyed multiply-add over the two words, then a multiply-xorshift round: names that
  // differ in one character, wherever it is, land far apart.
  const std::uint64_t hash = key.head * factors_[0] + key.tail * factors_[1];
  return (hash ^ (hash >> 29)) * factors_[2];
}

std::size_t SymbolTable::home_slot(std::uint64_t hash) const {
  // The top half of the hash, scaled to the slot count without a division.
  return static_cast<std::size_t>(((hash >> 32) * slot_count_) >> 32);
}

SymbolTable::Probe SymbolTable::probe(const Key& key) const {
  const std::uint64_t hash = hash_of(key);
  // Linear probing: the next slot is most often in the same cache line.
  for (std::size_t at = home_slot(hash);; at = at + 1 == slot_count_ ? 0 : at + 1) {
    // A page of slots that no name has landed on is empty, and is not read: a read
    // would map it, and the first definition there would then have to unmap it on
    // every core the run's threads use.
    if (!page_written(at)) return {at, 0};
    const Slot& slot = slots_[at];
    // The node's position is stored last: once it is seen, the tag and the node are
    // there, and they never change again. So a lookup while the table is shared needs
    // no lock to find a name that is defined.
    const std::uint32_t node = published_node(slot).load(std::memory_order_acquire);
    if (node == 0 || holds(slot, node, key, hash)) return {at, node};
  }
}

void SymbolTable::fill_slot(std::size_t at, std::uint64_t hash, std::size_t index) {
  mark_written(at);
  Slot& slot = slots_[at];
  slot.tag = tag_of(hash);
  // Last, for the lookups without the lock: see probe.
  published_node(slot).store(static_cast<std::uint32_t>(index + 1), std::memory_order_release);
}

void SymbolTable::grow_slots(std::size_t count) {
  // I7: while the table is shared, lookups without the lock rely on slots that never move.
  KELVIDOR_ASSERT(I7, sharing_ == nullptr);
  // The slots beyond those in use have never been written and are still zero, and
  // stay untouched until a name lands there.
  std::memset(slots_.get(), 0, slot_count_ * sizeof(Slot));
  for (std::size_t at = 0; at < slot_count_; at += kSlotsPerPage) mark_written(at);
  slot_count_ = std::min(count, slot_room_);
  for (std::size_t i = 0; i < size_; ++i) {
    const Key key = stored_key(pool_[i]);
    fill_slot(probe(key).at, hash_of(key), i);
  }
}

void SymbolSharing::finish(Phase end) {
  {
    const std::unique_lock hold(lock);
    phase.store(end, std::memory_order_release);
  }
  defined.notify_all();
}

void SymbolTable::share(SymbolSharing* sharing) {
  if (sharing != nullptr) {
    sharing->definer = std::this_thread::get_id();
    // The other threads find defined names without the lock, which needs slots that
    // never move: the index takes its whole room now, so that a definition only ever
    // fills an empty slot.
    grow_slots(slot_room_);
  }
  sharing_ = sharing;
}

const SymbolNode* SymbolTable::find_symbol(const char* name) const {
  // A name not there is undefined for good when nothing is shared, when the definer
  // itself asks, or once the definitions are complete: known before the lookup, which
  // must see every definition made up to then.
  const bool settled = defines_here() || sharing_->phase.load(std::memory_order_acquire) ==
                                             SymbolSharing::Phase::Complete;
  // A name defined already is found without the lock (see probe), which would
  // otherwise pass from core to core at every lookup and slow the definer down with it.
  if (const SymbolNode* node = lookup(name); node != nullptr || settled) return node;
  std::shared_lock hold(sharing_->lock);
  for (;;) {
    const SymbolNode* node = lookup(name);
    if (node != nullptr) return node;
    const SymbolSharing::Phase phase = sharing_->phase.load(std::memory_order_relaxed);
    if (phase == SymbolSharing::Phase::Complete) return nullptr;
    if (phase == SymbolSharing::Phase::Abandoned) throw Cancelled{};
    sharing_->defined.wait(hold);
  }
}

const SymbolNode* SymbolTable::lookup(const char* name) const {
  const Key key = make_key(name);
  // Stored names have at most ten characters; a longer one is not there.
  if (key.length == kNameSize) return nullptr;
  const std::uint32_t node = probe(key).node;
  return node == 0 ? nullptr : &pool_[node - 1];
}

void SymbolTable::define_symbol(const char* name, SymbolKind kind, const Numbering& numbering,
                                bool chapter_pages, const DefinitionSite& site) {
  // I1: only pass 1's thread defines names, the one that shares the table.
  KELVIDOR_ASSERT(I1, defines_here());
  std::unique_lock<std::shared_mutex> hold;
  if (sharing_ != nullptr) hold = std::unique_lock(sharing_->lock);
  // Names come from the scanner with at most ten characters; anything longer is cut
  // here so that the name searched for is the name stored.
  Key key = make_key(name);
  if (key.length == kNameSize) {
    key.tail &= 0xFFFF;
    key.length = kNameSize - 1;
  }
  // The stored name, NUL padded, straight from the key's words.
  char text[kNameSize];
  store_bytes(text, key.head, 8);
  store_bytes(text + 8, key.tail, 2);
  text[kNameSize - 1] = 0;

  // One probe serves both the duplicate check and the insertion. The duplicate check
  // comes first: a second definition is reported even when the pool is full.
  const Probe found = probe(key);
  if (found.node != 0) {
    site.console.print(
        format_message(messages::kSymbolPreviouslyDefined, text, site.file_name.c_str()));
    return;
  }
  if (size_ == capacity_) {
    site.console.print(format_message(messages::kNoRoomForSymbol, text, site.file_name.c_str()));
    return;
  }

  std::size_t at = found.at;
  if (2 * (size_ + 1) > slot_count_ && slot_count_ < slot_room_) {
    grow_slots(2 * slot_count_);
    at = probe(key).at;
  }
  const std::size_t index = size_++;
  SymbolNode& node = pool_[index];
  record_definition(node, kind, numbering, chapter_pages);
  std::memcpy(node.name, text, kNameSize);
  fill_slot(at, hash_of(key), index);
  if (sharing_ != nullptr && ++sharing_->since_wake == SymbolSharing::kWakeEvery) {
    sharing_->since_wake = 0;
    hold.unlock();
    sharing_->wake();
  }
}

double SymbolTable::mean_probes() const {
  if (size_ == 0) return 0;
  std::size_t total = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    const Key key = stored_key(pool_[i]);
    const std::size_t home = home_slot(hash_of(key));
    const std::size_t at = probe(key).at;
    total += (at >= home ? at - home : at + slot_count_ - home) + 1;
  }
  return static_cast<double>(total) / static_cast<double>(size_);
}

SymbolTable init_symbol_table(Console& console, std::size_t capacity) {
  console.print(format_message(messages::kRoomForSymbols, static_cast<int>(capacity)));
  return SymbolTable(capacity);
}

}  // namespace kelvidor
