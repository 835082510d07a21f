#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kelvidor {

// The text of the current heading or caption line, for its listing entry: the first
// kLimit bytes written while the line is captured.
class CapturedText {
 public:
  static constexpr std::size_t kLimit = 80;

  void clear() { length_ = 0; }
  bool empty() const { return length_ == 0; }

  void add(unsigned char byte) {
    if (length_ < kLimit) bytes_[length_++] = static_cast<char>(byte);
  }
  void add(const unsigned char* bytes, std::size_t count) {
    const std::size_t taken = std::min(count, kLimit - length_);
    std::memcpy(bytes_ + length_, bytes, taken);
    length_ += taken;
  }

  std::string_view text() const { return std::string_view(bytes_, length_); }

 private:
  char bytes_[kLimit] = {};
  std::size_t length_ = 0;
};

}  // namespace kelvidor
