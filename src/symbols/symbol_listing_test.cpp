#include "symbols/symbol_listing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/fatal_error.hpp"
#include "support/config_builder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

class SymbolListingTest : public ::testing::Test {
 protected:
  SymbolListingTest() {
    folder_ = fs::temp_directory_path() /
             ("kelvidor-symbols-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    listing_name_ = (folder_ / "BOOK.SYM").string();
    state_.input_file_name = "BOOK.DOC";
  }
  ~SymbolListingTest() override { fs::remove_all(folder_); }

  std::string listing() {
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
  Console console_ = Console::capturing();
  RunState state_{console_};
  ConfigBlock config_ = test_support::ConfigBuilder().build();
  SymbolTable table_{4};
};

TEST_F(SymbolListingTest, OneLinePerSymbolInNameOrder) {
  // Chapter pages off: page 12 of a heading 1.2 shows as 12-0.
  state_.level_counters = {1, 2};
  state_.page_number = 12;
  table_.define_symbol(state_, config_, "ABCDEFGHIJ");
  // Chapter pages on, figure 2 of chapter 3 on page 12: its number lists as 3.2.
  config_.chapter_page_numbering = 1;
  state_.level_counters = {3};
  state_.marker.figure_caption = true;
  state_.figure_numbers = {3, 2};
  table_.define_symbol(state_, config_, "FIG-1");
  state_.marker.figure_caption = false;
  // A running table number, and a negative counter.
  state_.marker.table_caption = true;
  state_.table_numbers = {7, 0};
  table_.define_symbol(state_, config_, "T");
  state_.marker.table_caption = false;
  state_.level_counters = {-4, 0, 9};
  state_.page_number = -1;
  table_.define_symbol(state_, config_, "0");

  write_symbol_listing(listing_name_, table_);
  EXPECT_EQ(listing(),
            "0                P  -4--1  -4\n"
            "ABCDEFGHIJ       P  12-0  1.2\n"
            "FIG-1            F  3-12  3.2\n"
            "T                T  3-12  7\n");
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(SymbolListingTest, AnEmptyTableGivesAnEmptyFileInPlaceOfAnOldOne) {
  std::ofstream(listing_name_) << "old contents\n";
  write_symbol_listing(listing_name_, table_);
  ASSERT_TRUE(fs::exists(listing_name_));
  EXPECT_EQ(listing(), "");
}

TEST_F(SymbolListingTest, AFileThatCannotBeCreatedIsFatal) {
  const std::string name = (folder_ / "missing" / "BOOK.SYM").string();
  listing_name_ = name;
  EXPECT_EQ(fatal_message(), "\nUnable to open output symbol file " + name + "\n");
}

TEST_F(SymbolListingTest, AWriteErrorIsFatal) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  listing_name_ = "/dev/full";
  table_.define_symbol(state_, config_, "ANY");
  EXPECT_EQ(fatal_message(), "\nFile write error, file /dev/full\n");
}

}  // namespace
}  // namespace kelvidor
