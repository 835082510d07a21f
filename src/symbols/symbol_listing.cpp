#include "symbols/symbol_listing.hpp"

#include <cstdio>

#include "common/file.hpp"
#include "common/messages.hpp"

namespace kelvidor {

void write_symbol_listing(const std::string& name, const SymbolTable& table) {
  // The platform's text line end is the line feed, so the lines are written as they
  // stand.
  FileWriter listing(
      File::create(name, {messages::kUnableToOpenSymbolFile, messages::kFileWriteError}));
  table.for_each([&](const SymbolNode& node) {
    if ((node.kind & kListingMark) == 0) return;
    // 15 + 2 + 1 + 2 + 13 + 2 characters before the number, nine values of at most
    // seven characters each after it: 128 bytes hold the longest line.
    char line[128];
    int length = std::snprintf(line, sizeof line, "%-15s  %c  %d-%d  ", node.name,
                               node.kind & ~kListingMark, node.page_major, node.page_minor);
    length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "%d", node.numbers[0]);
    for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
      length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), ".%d", node.numbers[i]);
    }
    line[length++] = '\n';
    listing.put(std::string_view(line, static_cast<std::size_t>(length)));
  });
  listing.close();
}

}  // namespace kelvidor
