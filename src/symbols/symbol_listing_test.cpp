#include "symbols/symbol_listing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/fatal_error.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

class SymbolListingTest : public ::testing::Test {
 protected:
  SymbolListingTest() {
    folder = fs::temp_directory_path() /
             ("kelvidor-symbols-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    listing_name = (folder / "BOOK.SYM").string();
    state.InputFileName = "BOOK.DOC";
  }
  ~SymbolListingTest() override { fs::remove_all(folder); }

  std::string listing() {
    std::ifstream in(listing_name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string fatal_message() {
    try {
      write_symbol_listing(listing_name, table);
    } catch (const FatalError& error) {
      return error.what();
    }
    return "no error";
  }

  fs::path folder;
  std::string listing_name;
  Console console = Console::capturing();
  RunState state{console};
  ConfigBlock config;
  SymbolTable table{4};
};

TEST_F(SymbolListingTest, OneLinePerSymbolInNameOrder) {
  // Chapter pages off: page 12 of a heading 1.2 shows as 12-0.
  state.LevelCounters = {1, 2};
  state.PageNumber = 12;
  table.define_symbol(state, config, "ABCDEFGHIJ");
  // Chapter pages on, figure 2 of chapter 3 on page 12: its number lists as 3.2.
  config.chapter_page_numbering = 1;
  state.LevelCounters = {3};
  state.marker.figure_caption = true;
  state.FigureNumbers = {3, 2};
  table.define_symbol(state, config, "FIG-1");
  state.marker.figure_caption = false;
  // A running table number, and a negative counter.
  state.marker.table_caption = true;
  state.TableNumbers = {7, 0};
  table.define_symbol(state, config, "T");
  state.marker.table_caption = false;
  state.LevelCounters = {-4, 0, 9};
  state.PageNumber = -1;
  table.define_symbol(state, config, "0");

  write_symbol_listing(listing_name, table);
  EXPECT_EQ(listing(),
            "0                P  -4--1  -4\n"
            "ABCDEFGHIJ       P  12-0  1.2\n"
            "FIG-1            F  3-12  3.2\n"
            "T                T  3-12  7\n");
  EXPECT_EQ(console.captured(), "");
}

TEST_F(SymbolListingTest, AnEmptyTableGivesAnEmptyFileInPlaceOfAnOldOne) {
  std::ofstream(listing_name) << "old contents\n";
  write_symbol_listing(listing_name, table);
  ASSERT_TRUE(fs::exists(listing_name));
  EXPECT_EQ(listing(), "");
}

TEST_F(SymbolListingTest, AFileThatCannotBeCreatedIsFatal) {
  const std::string name = (folder / "missing" / "BOOK.SYM").string();
  listing_name = name;
  EXPECT_EQ(fatal_message(), "\nUnable to open output symbol file " + name + "\n");
}

TEST_F(SymbolListingTest, AWriteErrorIsFatal) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  listing_name = "/dev/full";
  table.define_symbol(state, config, "ANY");
  EXPECT_EQ(fatal_message(), "\nFile write error, file /dev/full\n");
}

}  // namespace
}  // namespace kelvidor
