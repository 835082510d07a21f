#pragma once

#include <string>
#include <string_view>

#include "base/byte_sink.hpp"
#include "base/file.hpp"
#include "base/output_files.hpp"

namespace kelvidor {

// A listing file: created empty, written as plain bytes, open for the run.
class ListingFile final : public ByteSink {
 public:
  // Creates (or empties) the file, or with `outputs` the file that is to replace it;
  // throws FatalError with `open_message` when it cannot be created. Write errors are
  // "File write error" for the file.
  void create(const std::string& name, FileMessage open_message,
              OutputFiles* outputs = nullptr);
  void put(unsigned char byte) override { writer_.put(byte); }
  void put(std::string_view bytes) override { writer_.put(bytes); }
  // Writes what is held and closes; throws FatalError "File write error" on any error.
  void close() { writer_.close(); }
  const std::string& name() const { return writer_.name(); }

 private:
  FileWriter writer_;
};

}  // namespace kelvidor
