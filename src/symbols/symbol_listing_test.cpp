/*
 * Defines symbols in a small table, writes the listing to a real file and compares its bytes, or
 * the text of the FatalError, with what is expected. No OutputFiles is passed, so the writer
 * creates the file directly. The numbering is shared by the definitions of a test: each takes the
 * counters as they stand at that moment, so they are set before the call.
 */
#include "symbols/symbol_listing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/fatal_error.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

class SymbolListingTest : public ::testing::Test {
 protected:
  SymbolListingTest() {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
             ("kelvidor-symbols-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    listing_name_ = (folder_ / "BOOK.SYM").string();
  }
  ~SymbolListingTest() override { fs::remove_all(folder_); }

  std::string listing() {
    // Binary, so that line ends are compared as written.
    std::ifstream in(listing_name_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string fatal_message() {
    try {
      write_symbol_listing(listing_name_, table_);
    } catch (const FatalError& error) {
      return error.what();
    }
    return "no error";
  }

  fs::path folder_;
  std::string listing_name_;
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
  // With chapter pages off the page goes before the hyphen and a 0 after it.
  numbering_.page_number = 12;
  define("ABCDEFGHIJ", SymbolKind::Heading, false);
  // Chapter pages on, figure 2 of chapter 3 on page 12: its number lists as 3.2.
  numbering_.level_counters = {3};
  // The page is still 12, and with chapter pages on the chapter goes before it: 3-12.
  numbering_.figure_numbers = {3, 2};
  define("FIG-1", SymbolKind::Figure, true);
  // A running table number, and a negative counter.
  numbering_.table_numbers = {7, 0};
  // The zero after the 7 ends the number, so it lists as 7 with no dot.
  define("T", SymbolKind::Table, true);
  // The zero in second place ends the number here too, so the 9 is not shown. The page reads
  // -4--1: chapter -4, a hyphen, page -1.
  numbering_.level_counters = {-4, 0, 9};
  numbering_.page_number = -1;
  define("0", SymbolKind::Heading, true);
  // A name of three letters in five bytes takes the blanks of five; counters at their
  // ends print as they are.
  numbering_.level_counters = {32767, -32768};
  numbering_.page_number = 32767;
  define("\xc3\xa9t\xc3\xa9", SymbolKind::Heading, false);

  write_symbol_listing(listing_name_, table_);
  // The name that starts with byte 0xC3 comes before "0", so bytes from 0x80 up sort ahead of
  // ASCII. Its five bytes get ten blanks to fill the column of 15, then the two that separate the
  // columns.
  EXPECT_EQ(listing(),
            "\xc3\xa9t\xc3\xa9            P  32767-0  32767.-32768\n"
            "0                P  -4--1  -4\n"
            "ABCDEFGHIJ       P  12-0  1.2\n"
            "FIG-1            F  3-12  3.2\n"
            "T                T  3-12  7\n");
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(SymbolListingTest, AnEmptyTableGivesAnEmptyFileInPlaceOfAnOldOne) {
  // The temporary stream is closed at the end of this statement, so the old contents are on file
  // before the listing is written.
  std::ofstream(listing_name_) << "old contents\n";
  write_symbol_listing(listing_name_, table_);
  // Needed because listing() also returns an empty string for a file that is not there.
  ASSERT_TRUE(fs::exists(listing_name_));
  EXPECT_EQ(listing(), "");
}

TEST_F(SymbolListingTest, AFileThatCannotBeCreatedIsFatal) {
  // The folder "missing" is not created, so the open fails.
  const std::string name = (folder_ / "missing" / "BOOK.SYM").string();
  listing_name_ = name;
  EXPECT_EQ(fatal_message(), "\nUnable to open output symbol file " + name + "\n");
}

TEST_F(SymbolListingTest, AWriteErrorIsFatal) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // This device can be opened, but writes to it fail as on a full disk, which gets past the create
  // error to the write error.
  listing_name_ = "/dev/full";
  // One symbol is needed: an empty table would give no bytes to write and so no error.
  define("ANY", SymbolKind::Heading, false);
  EXPECT_EQ(fatal_message(), "\nFile write error, file /dev/full\n");
}

}  // namespace
}  // namespace kelvidor
