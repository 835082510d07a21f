#include "config/config_block.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/fatal_error.hpp"
#include "common/messages.hpp"
#include "common/run_state.hpp"
#include "config/config_layout.hpp"

namespace kelvidor {
namespace {

using Block = std::array<unsigned char, kConfigBlockSize>;

Block signed_block() {
  Block block{};
  const std::string signature = kConfigSignature;
  for (std::size_t i = 0; i < signature.size(); ++i) block[1110 + i] = static_cast<unsigned char>(signature[i]);
  return block;
}

void poke(Block& block, std::size_t offset, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) block[offset + i] = static_cast<unsigned char>(bytes[i]);
}

TEST(ConfigLayout, FieldsStandAtTheirOffsets) {
  struct Case {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
  };
  const Case expected[] = {
      {"attribute_table", 2, 330},
      {"toc_entry_attributes", 332, 144},
      {"heading_attributes", 476, 144},
      {"toc_page_heading_attributes", 620, 16},
      {"figure_list_page_heading_attributes", 636, 16},
      {"table_list_page_heading_attributes", 652, 16},
      {"figure_caption_attributes", 668, 16},
      {"table_caption_attributes", 684, 16},
      {"level_styles", 748, 18},
      {"toc_depth", 766, 2},
      {"toc_indent", 768, 2},
      {"toc_full_number", 770, 2},
      {"chapter_page_numbering", 772, 2},
      {"figures_by_chapter", 774, 2},
      {"tables_by_chapter", 776, 2},
      {"toc_lines_per_page", 778, 2},
      {"figure_list_lines_per_page", 780, 2},
      {"table_list_lines_per_page", 782, 2},
      {"toc_text_column", 784, 2},
      {"figure_number_suffix", 806, 1},
      {"table_number_suffix", 807, 1},
      {"toc_page_heading", 808, 81},
      {"figure_list_page_heading", 889, 81},
      {"table_list_page_heading", 970, 81},
      {"figure_label", 1051, 26},
      {"table_label", 1077, 26},
      {"line_end", 1103, 3},
      {"lead_in_1", 1106, 1},
      {"lead_in_2", 1107, 1},
      {"lead_in_3", 1108, 1},
      {"signature", 1110, 26},
  };
  std::size_t named = 0;
  for (const layout::Field& field : layout::kBlockFields) {
    if (!field.name.empty()) ++named;
  }
  EXPECT_EQ(named, std::size(expected));
  for (const Case& c : expected) {
    bool found = false;
    for (const layout::Field& field : layout::kBlockFields) {
      if (field.name != c.name) continue;
      found = true;
      EXPECT_EQ(field.offset, c.offset) << c.name;
      EXPECT_EQ(field.size, c.size) << c.name;
    }
    EXPECT_TRUE(found) << c.name;
  }
}

// Bytes placed at one offset of an otherwise empty block must land in the named field.
TEST(ConfigLayout, DecodesEachFieldFromItsBytes) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::string bytes;
    std::function<bool(const ConfigBlock&)> holds;
  };
  const std::vector<Case> cases = {
      {"first entry code", 2, "B", [](auto& c) { return c.attribute_table[0].code == 'B'; }},
      {"first on_sequence", 3, "\x1b[1m",
       [](auto& c) { return c.attribute_table[0].on_sequence == "\x1b[1m"; }},
      {"first off_sequence", 13, "\x1b[0m",
       [](auto& c) { return c.attribute_table[0].off_sequence == "\x1b[0m"; }},
      {"second entry code", 24, "U", [](auto& c) { return c.attribute_table[1].code == 'U'; }},
      {"15th off_sequence fills its field", 2 + 14 * 22 + 11, "ABCDEFGHIJK",
       [](auto& c) { return c.attribute_table[14].off_sequence == "ABCDEFGHIJK"; }},
      {"on_sequence fills its field and stops at it", 3, std::string("0123456789Z"),
       [](auto& c) {
         return c.attribute_table[0].on_sequence == "0123456789" &&
                c.attribute_table[0].off_sequence == "Z";
       }},
      {"toc level 1 codes", 342, "BU",
       [](auto& c) {
         return c.toc_entry_attributes[0].codes[0] == 'B' &&
                c.toc_entry_attributes[0].codes[1] == 'U';
       }},
      {"toc level 9 codes", 332 + 8 * 16 + 10, "ABCDEF",
       [](auto& c) { return c.toc_entry_attributes[8].codes[5] == 'F'; }},
      {"heading level 1 codes", 486, "H",
       [](auto& c) { return c.heading_attributes[0].codes[0] == 'H'; }},
      {"heading level 9 codes", 476 + 8 * 16 + 10, "I",
       [](auto& c) { return c.heading_attributes[8].codes[0] == 'I'; }},
      {"toc page heading codes", 630, "P",
       [](auto& c) { return c.toc_page_heading_attributes.codes[0] == 'P'; }},
      {"figure list page heading codes", 646, "Q",
       [](auto& c) { return c.figure_list_page_heading_attributes.codes[0] == 'Q'; }},
      {"table list page heading codes", 662, "R",
       [](auto& c) { return c.table_list_page_heading_attributes.codes[0] == 'R'; }},
      {"figure caption codes", 678, "S",
       [](auto& c) { return c.figure_caption_attributes.codes[0] == 'S'; }},
      {"table caption codes", 694, "T",
       [](auto& c) { return c.table_caption_attributes.codes[0] == 'T'; }},
      {"level 1 style", 748, ".\x01",
       [](auto& c) {
         return c.level_styles[0].separator == '.' &&
                c.level_styles[0].style == NumberStyle::UpperRoman;
       }},
      {"level 9 style is signed", 764, "-\xfe",
       [](auto& c) {
         return c.level_styles[8].separator == '-' &&
                static_cast<int>(c.level_styles[8].style) == -2;
       }},
      {"toc_depth little-endian", 766, "\x34\x12", [](auto& c) { return c.toc_depth == 0x1234; }},
      {"toc_indent signed", 768, "\xff\xff", [](auto& c) { return c.toc_indent == -1; }},
      {"toc_full_number", 770, std::string("\x02\x00", 2),
       [](auto& c) { return c.toc_full_number == 2; }},
      {"chapter_page_numbering", 772, std::string("\x01\x00", 2),
       [](auto& c) { return c.chapter_page_numbering == 1; }},
      {"figures_by_chapter", 774, std::string("\x00\x01", 2),
       [](auto& c) { return c.figures_by_chapter == 256; }},
      {"tables_by_chapter", 776, std::string("\x00\x80", 2),
       [](auto& c) { return c.tables_by_chapter == -32768; }},
      {"toc_lines_per_page", 778, "\x3c", [](auto& c) { return c.toc_lines_per_page == 60; }},
      {"figure_list_lines_per_page", 780, "\x3d",
       [](auto& c) { return c.figure_list_lines_per_page == 61; }},
      {"table_list_lines_per_page", 782, "\x3e",
       [](auto& c) { return c.table_list_lines_per_page == 62; }},
      {"toc_text_column", 784, "\x08", [](auto& c) { return c.toc_text_column == 8; }},
      {"figure_number_suffix", 806, ":", [](auto& c) { return c.figure_number_suffix == ':'; }},
      {"table_number_suffix", 807, ";", [](auto& c) { return c.table_number_suffix == ';'; }},
      {"toc_page_heading", 808, "Contents",
       [](auto& c) { return c.toc_page_heading == "Contents"; }},
      {"figure_list_page_heading", 889, "Figures",
       [](auto& c) { return c.figure_list_page_heading == "Figures"; }},
      {"table_list_page_heading", 970, "Tables",
       [](auto& c) { return c.table_list_page_heading == "Tables"; }},
      {"figure_label", 1051, "Figure", [](auto& c) { return c.figure_label == "Figure"; }},
      {"table_label", 1077, "Table", [](auto& c) { return c.table_label == "Table"; }},
      {"line_end", 1103, "\r\n", [](auto& c) { return c.line_end == "\r\n"; }},
      {"line_end without its 0 byte ends at its field", 1103, "ABC#",
       [](auto& c) { return c.line_end == "ABC" && c.lead_in_1 == '#'; }},
      {"lead_in_1", 1106, "#", [](auto& c) { return c.lead_in_1 == '#'; }},
      {"lead_in_2", 1107, "$", [](auto& c) { return c.lead_in_2 == '$'; }},
      {"lead_in_3", 1108, "%", [](auto& c) { return c.lead_in_3 == '%'; }},
  };
  for (const Case& c : cases) {
    Block block{};
    poke(block, c.offset, c.bytes);
    EXPECT_TRUE(c.holds(decode_config_block(block))) << c.what;
  }
}

TEST(ConfigLayout, SignatureNeedsExactTextAndItsZeroByte) {
  Block block = signed_block();
  EXPECT_TRUE(has_config_signature(block));
  poke(block, 1132, "\x7f\x7f\x7f\x7f");  // never read
  EXPECT_TRUE(has_config_signature(block));

  Block other_case = signed_block();
  poke(other_case, 1110, "quorvalle");
  EXPECT_FALSE(has_config_signature(other_case));

  Block longer = signed_block();
  poke(longer, 1131, "x");
  EXPECT_FALSE(has_config_signature(longer));

  Block shorter = signed_block();
  poke(shorter, 1130, std::string(1, '\0'));
  EXPECT_FALSE(has_config_signature(shorter));
}

class LoadConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("kelvidor-config-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    name_ = (dir_ / "VRX.CFG").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(std::string_view bytes) {
    std::ofstream out(name_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void write(const Block& block, std::string_view tail = {}) {
    write(std::string(block.begin(), block.end()) + std::string(tail));
  }

  // The text of the FatalError that loading ends with, or "" when it loads.
  std::string failure() {
    try {
      load_configuration(name_);
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }

  std::filesystem::path dir_;
  std::string name_;
};

TEST_F(LoadConfiguration, ReportsEachCheckWithTheFileName) {
  const std::string& name = name_;
  EXPECT_EQ(failure(), "\nUnable to open configuration file " + name + "\n");

  write("");
  EXPECT_EQ(failure(), "\nUnable to read configuration data from file " + name + "\n");

  // A short file is unreadable whatever its signature.
  const Block good = signed_block();
  write(std::string_view(reinterpret_cast<const char*>(good.data()), 1135));
  EXPECT_EQ(failure(), "\nUnable to read configuration data from file " + name + "\n");

  Block wrong_case = signed_block();
  poke(wrong_case, 1120, "DRUMINEX");
  write(wrong_case);
  EXPECT_EQ(failure(), "File " + name + " does not contain a usable copy of configuration data\n");

  Block no_zero = signed_block();
  poke(no_zero, 1131, " ");
  write(no_zero);
  EXPECT_EQ(failure(), "File " + name + " does not contain a usable copy of configuration data\n");

  write(good);
  EXPECT_EQ(failure(), "");
}

TEST_F(LoadConfiguration, IgnoresUnreadBytesAndWhatFollowsTheBlock) {
  Block block = signed_block();
  poke(block, 2, "B\x1b[1m");
  poke(block, 13, "\x1b[0m");
  poke(block, 486, "B");
  poke(block, 1106, "..");
  write(block);
  const ConfigBlock clean = load_configuration(name_);

  Block noisy = block;
  for (std::size_t offset : {0u, 1u, 1109u, 1132u, 1133u, 1134u, 1135u}) noisy[offset] = 0xA5;
  for (std::size_t offset = 700; offset < 748; ++offset) noisy[offset] = 'Z';
  for (std::size_t offset = 786; offset < 806; ++offset) noisy[offset] = 0xFF;
  for (std::size_t offset = 476; offset < 486; ++offset) noisy[offset] = 0x7F;  // set references
  write(noisy, "and a tail that is never read");
  const ConfigBlock loaded = load_configuration(name_);

  EXPECT_EQ(loaded.lead_in_1, '.');
  EXPECT_EQ(loaded.lead_in_2, '.');
  EXPECT_EQ(loaded.heading_attributes[0].codes, clean.heading_attributes[0].codes);
  EXPECT_EQ(loaded.heading_attributes[0].entries, clean.heading_attributes[0].entries);
  EXPECT_EQ(loaded.heading_attributes[0].entries[0], 0);
  EXPECT_EQ(loaded.heading_attributes[0].entries[1], kNoAttribute);
  EXPECT_EQ(loaded.attribute_table[0].on_sequence, "\x1b[1m");
  EXPECT_EQ(loaded.signature, kConfigSignature);
}

TEST_F(LoadConfiguration, ReportsTheFirstInvalidSetInResolutionOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, char>> codes;
    char reported;
  };
  const Case cases[] = {
      {"toc level 1 before heading level 1", {{486, 'Y'}, {342, 'X'}}, 'X'},
      {"heading level 1 before toc level 2", {{358, 'X'}, {486, 'Y'}}, 'Y'},
      {"heading level 9 before the page heading sets", {{630, 'X'}, {476 + 128 + 10, 'Y'}}, 'Y'},
      {"table caption last", {{694, 'X'}, {678, 'Y'}}, 'Y'},
      {"figure list heading before table list heading", {{662, 'X'}, {646, 'Y'}}, 'Y'},
  };
  for (const Case& c : cases) {
    Block block = signed_block();
    poke(block, 2, "B");
    for (auto [offset, code] : c.codes) block[offset] = static_cast<unsigned char>(code);
    write(block);
    EXPECT_EQ(failure(), std::string("Invalid attribute code ") + c.reported + "\n") << c.what;
  }
}

}  // namespace
}  // namespace kelvidor
