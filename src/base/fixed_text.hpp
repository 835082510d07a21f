#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kelvidor {

// A short text of at most kCapacity bytes held by value, for results that must not live in a
// shared buffer. Appending beyond the capacity keeps the first kCapacity.
template <std::size_t kCapacity>
class FixedText {
 public:
  FixedText() = default;
  explicit FixedText(std::string_view text) { append(text); }

  void append(std::string_view text) {
    const std::size_t taken = std::min(text.size(), kCapacity - size_);
    std::copy_n(text.data(), taken, bytes_ + size_);
    size_ += taken;
  }
  void push_back(char c) {
    if (size_ < kCapacity) bytes_[size_++] = c;
  }

  std::string_view view() const { return std::string_view(bytes_, size_); }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  static constexpr std::size_t capacity() { return kCapacity; }

 private:
  char bytes_[kCapacity] = {};
  std::size_t size_ = 0;
};

}  // namespace kelvidor
