#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kelvidor {

// Where progress lines and non-fatal messages go. The program writes to standard
// output; tests make a capturing console and compare the bytes.
class Console {
 public:
  // Writes to the given stream (standard output by default).
  explicit Console(std::FILE* out = stdout) : out_(out) {}

  // A console that keeps everything printed in captured().
  static Console capturing() { return Console(nullptr); }

  void print(std::string_view text);
  const std::string& captured() const { return captured_; }

 private:
  std::FILE* out_;
  std::string captured_;
};

}  // namespace kelvidor
