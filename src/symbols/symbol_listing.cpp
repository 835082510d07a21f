#include "symbols/symbol_listing.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string>

#include "base/byte_text.hpp"
#include "base/file.hpp"
#include "base/messages.hpp"

namespace kelvidor {

void write_symbol_listing(const std::string& name, const SymbolTable& table,
                          OutputFiles* outputs) {
  // The platform's text line end is the line feed, so the lines are written as they
  // stand.
  const FileMessages messages{messages::kUnableToOpenSymbolFile, messages::kFileWriteError};
  FileWriter listing(outputs != nullptr ? outputs->create(name, messages)
                                        : File::create(name, messages));
  std::string line;
  table.for_each([&](const SymbolNode& node) {
    if ((node.kind & kListingMark) == 0) return;
    // Name, kind letter and page, then the number: dots between its values.
    line.clear();
    fmt::format_to(std::back_inserter(line), "{:<15}  {:c}  {}-{}  {}", ByteText(node.name),
                   node.kind & ~kListingMark, node.page_major, node.page_minor, node.numbers[0]);
    for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
      fmt::format_to(std::back_inserter(line), ".{}", node.numbers[i]);
    }
    line += '\n';
    listing.put(line);
  });
  listing.close();
}

}  // namespace kelvidor
