#include "base/content_hash.hpp"

#include <xxhash.h>
// On x86 the library also picks, at run time, the widest vector code the processor
// has (the same hash, two to three times as fast as its baseline code).
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>
#endif

#include <new>

namespace kelvidor {

void ContentHash::Free::operator()(XXH3_state_s* state) const noexcept {
  (void)XXH3_freeState(state);
}

ContentHash::ContentHash() : state_(XXH3_createState()) {
  if (state_ == nullptr) throw std::bad_alloc();
  reset();
}

ContentHash::ContentHash(ContentHash&&) noexcept = default;
ContentHash& ContentHash::operator=(ContentHash&&) noexcept = default;
ContentHash::~ContentHash() = default;

void ContentHash::reset() { (void)XXH3_64bits_reset(state_.get()); }

void ContentHash::add(std::span<const unsigned char> bytes) {
  (void)XXH3_64bits_update(state_.get(), bytes.data(), bytes.size());
}

std::uint64_t ContentHash::value() const { return XXH3_64bits_digest(state_.get()); }

std::uint64_t ContentHash::of(std::span<const unsigned char> bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace kelvidor
