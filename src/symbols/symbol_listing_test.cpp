#include "symbols/symbol_listing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fatal_message.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;
using test_support::fatal_message;

class SymbolListingTest : public test_support::ScratchFolderTest {
 protected:
  // The text of the FatalError that writing the listing to `name` ends with.
  std::string listing_failure(const std::string& name) {
    return fatal_message([&] { write_symbol_listing(name, table_); });
  }

  void define(const char* name, SymbolKind kind, bool chapter_pages) {
    table_.define_symbol(name, kind, numbering_, chapter_pages, {file_name_, console_});
  }

  Console console_ = Console::capturing();
  Numbering numbering_;
  const std::string file_name_ = "BOOK.DOC";
  SymbolTable table_{5};
};

TEST_F(SymbolListingTest, OneLinePerSymbolInNameOrder) {
  // Chapter pages off: page 12 of a heading 1.2 shows as 12-0.
  numbering_.level_counters = {1, 2};
  numbering_.page_number = 12;
  define("ABCDEFGHIJ", SymbolKind::Heading, false);
  // Chapter pages on, figure 2 of chapter 3 on page 12: its number lists as 3.2.
  numbering_.level_counters = {3};
  numbering_.figure_numbers = {3, 2};
  define("FIG-1", SymbolKind::Figure, true);
  // A running table number, and a negative counter.
  numbering_.table_numbers = {7, 0};
  define("T", SymbolKind::Table, true);
  numbering_.level_counters = {-4, 0, 9};
  numbering_.page_number = -1;
  define("0", SymbolKind::Heading, true);
  // A name of three letters in five bytes takes the blanks of five; counters at their
  // ends print as they are.
  numbering_.level_counters = {32767, -32768};
  numbering_.page_number = 32767;
  define("\xc3\xa9t\xc3\xa9", SymbolKind::Heading, false);

  write_symbol_listing(path("BOOK.SYM"), table_);
  EXPECT_EQ(read("BOOK.SYM"),
            "\xc3\xa9t\xc3\xa9            P  32767-0  32767.-32768\n"
            "0                P  -4--1  -4\n"
            "ABCDEFGHIJ       P  12-0  1.2\n"
            "FIG-1            F  3-12  3.2\n"
            "T                T  3-12  7\n");
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(SymbolListingTest, AnEmptyTableGivesAnEmptyFileInPlaceOfAnOldOne) {
  write("BOOK.SYM", "old contents\n");
  write_symbol_listing(path("BOOK.SYM"), table_);
  ASSERT_TRUE(fs::exists(path("BOOK.SYM")));
  EXPECT_EQ(read("BOOK.SYM"), "");
}

TEST_F(SymbolListingTest, AFileThatCannotBeCreatedIsFatal) {
  const std::string name = path("missing/BOOK.SYM");
  EXPECT_EQ(listing_failure(name), "\nUnable to open output symbol file " + name + "\n");
}

TEST_F(SymbolListingTest, AWriteErrorIsFatal) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  define("ANY", SymbolKind::Heading, false);
  EXPECT_EQ(listing_failure("/dev/full"), "\nFile write error, file /dev/full\n");
}

}  // namespace
}  // namespace kelvidor
