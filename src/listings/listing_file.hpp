#pragma once

#include <cstdio>
#include <string>

#include "common/byte_sink.hpp"

namespace kelvidor {

// A listing file: created in binary mode, written as plain bytes, open for the run.
class ListingFile final : public ByteSink {
 public:
  // Creates (or empties) the file; returns false when it cannot be created.
  bool create(const std::string& name);
  void put(unsigned char byte) override;
  void put(std::string_view bytes) override;
  // Flushes and closes; throws FatalError "File write error" on any write or close error.
  void close();
  const std::string& name() const { return name_; }
  ~ListingFile() override;

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
};

}  // namespace kelvidor
