#pragma once

#include <cstdint>
#include <memory>
#include <span>

// The library's state of a hash, defined in its header, which only the source includes.
struct XXH3_state_s;

namespace kelvidor {

// A fast hash of a run of bytes handed over in pieces, for telling whether a file's
// bytes are those read before: 64 bits of the library's XXH3. The pieces may be cut
// anywhere; the same bytes give the same hash.
class ContentHash {
 public:
  ContentHash();
  ContentHash(ContentHash&&) noexcept;
  ContentHash& operator=(ContentHash&&) noexcept;
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;
  ~ContentHash();

  // Starts again from no bytes.
  void reset();
  void add(std::span<const unsigned char> bytes);
  // The hash of the bytes added since the reset; more may be added after.
  std::uint64_t value() const;

  // The hash of `bytes` at once.
  static std::uint64_t of(std::span<const unsigned char> bytes);

 private:
  struct Free {
    void operator()(XXH3_state_s* state) const noexcept;
  };
  std::unique_ptr<XXH3_state_s, Free> state_;
};

}  // namespace kelvidor
