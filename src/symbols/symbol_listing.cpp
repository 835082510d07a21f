#include "symbols/symbol_listing.hpp"

#include <cstdio>

#include "common/fatal_error.hpp"
#include "common/messages.hpp"

namespace kelvidor {

namespace {

// Closes the listing on every way out; an error after opening is a write error.
class ListingStream {
 public:
  explicit ListingStream(const std::string& name) : name_(name) {
    // Text mode on this platform writes "\n" as it stands, which is the line end the
    // listing wants; binary mode makes that explicit.
    file_ = std::fopen(name.c_str(), "wb");
    if (file_ == nullptr) {
      throw FatalError(format_message(messages::kUnableToOpenSymbolFile, name.c_str()));
    }
  }
  ListingStream(const ListingStream&) = delete;
  ListingStream& operator=(const ListingStream&) = delete;
  ~ListingStream() {
    if (file_ != nullptr) (void)std::fclose(file_);
  }

  // A failed write leaves the stream's error indicator set; close() reports it.
  void write(const char* bytes, std::size_t count) {
    (void)std::fwrite(bytes, 1, count, file_);
  }

  void close() {
    std::FILE* file = file_;
    file_ = nullptr;
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
      throw FatalError(format_message(messages::kFileWriteError, name_.c_str()));
    }
  }

 private:
  const std::string& name_;
  std::FILE* file_ = nullptr;
};

}  // namespace

void write_symbol_listing(const RunState& state, const SymbolTable& table) {
  if (!state.SymbolListingName) return;
  ListingStream listing(*state.SymbolListingName);
  table.for_each([&](const SymbolNode& node) {
    if ((node.kind & kListingMark) == 0) return;
    // 15 + 2 + 1 + 2 + 13 + 2 characters before the number, nine values of at most
    // seven characters each after it: 128 bytes hold the longest line.
    char line[128];
    int length = std::snprintf(line, sizeof line, "%-15s  %c  %d-%d  ", node.name,
                               node.kind & ~kListingMark, node.page_major, node.page_minor);
    length += std::snprintf(line + length, sizeof line - length, "%d", node.numbers[0]);
    for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
      length += std::snprintf(line + length, sizeof line - length, ".%d", node.numbers[i]);
    }
    line[length++] = '\n';
    listing.write(line, static_cast<std::size_t>(length));
  });
  listing.close();
}

}  // namespace kelvidor
