#pragma once

#include <string>
#include <string_view>

namespace kelvidor {

// Something that takes output bytes: the document output (through put_document_byte,
// so that capture works), a listing file, or a string in tests. Not for the hot byte
// loop, which calls the document streams directly.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void put(unsigned char byte) = 0;
  virtual void put(std::string_view bytes) {
    for (char c : bytes) put(static_cast<unsigned char>(c));
  }
};

// Collects the bytes in a string; for tests.
class StringSink : public ByteSink {
 public:
  void put(unsigned char byte) override { bytes.push_back(static_cast<char>(byte)); }
  void put(std::string_view text) override { bytes.append(text); }
  std::string bytes;
};

}  // namespace kelvidor
