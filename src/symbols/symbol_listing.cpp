#include "symbols/symbol_listing.hpp"

#include <string>

#include "base/file.hpp"
#include "base/format.hpp"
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
    line = format_message("%-15s  %c  %d-%d  ", node.name, node.kind & ~kListingMark,
                          node.page_major, node.page_minor);
    line += decimal_text(node.numbers[0]);
    for (int i = 1; i < 9 && node.numbers[i] != 0; ++i) {
      line += '.';
      line += decimal_text(node.numbers[i]);
    }
    line += '\n';
    listing.put(line);
  });
  listing.close();
}

}  // namespace kelvidor
