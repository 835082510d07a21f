/*
 * Tests how a configuration's bytes are placed, checked and resolved when it is loaded. Blocks are
 * built in memory with signed_block and poke at literal offsets, so a wrong offset in the field
 * table shows up as a failure instead of moving the test along with it. Most loading tests pass
 * the bytes straight to parse_configuration, and failure turns the outcome into a text to compare;
 * one fixture goes through real files.
 */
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

#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

using Block = std::array<unsigned char, kConfigBlockSize>;

// The smallest block that loads: all zero except the 21 signature characters at 1110 to 1130. The
// 0 byte that must follow at 1131 comes from the initialisation.
Block signed_block() {
  Block block{};
  const std::string signature = kConfigSignature;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    block[1110 + i] = static_cast<unsigned char>(signature[i]);
  }
  return block;
}

// Does no bounds check, so offset plus length must stay within the 1136 bytes. A literal converted
// to string_view stops at its first 0 byte; data containing zeros has to come as a std::string
// built with a length.
void poke(Block& block, std::size_t offset, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    block[offset + i] = static_cast<unsigned char>(bytes[i]);
  }
}

// Bytes placed at one offset of an otherwise empty block must land in the named field.
TEST(ConfigLayout, DecodesEachFieldFromItsBytes) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::string bytes;
    // Checks only the member under test and says nothing about the others.
    std::function<bool(const ConfigBlock&)> holds;
  };
  // Values of one byte work for the int16 fields because the high byte is already 0: 0x3c at 778
  // reads as 60.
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
         // Eleven bytes from offset 3 cover 3 to 13. The first ten fill on_sequence without a 0
         // byte, and the Z at 13 is already the first byte of off_sequence.
         return c.attribute_table[0].on_sequence == "0123456789" &&
                c.attribute_table[0].off_sequence == "Z";
       }},
      {"toc level 1 codes", 342, "BU",
       [](auto& c) {
         // A set's codes begin 10 bytes into its 16-byte record, so those of level 1, whose record
         // starts at 332, are at 342.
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
         // Level 9 is at 748 + 8 * 2 = 764, its style byte at 765. Read as signed, 0xFE is -2, a
         // value with no enumerator that must still be kept.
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
    // A fresh block for each case keeps bytes of one case out of the next. It carries no
    // signature, since decoding does not check for one.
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
  // Differs from the real signature only in the case of its first letter.
  poke(other_case, 1110, "quorvalle");
  EXPECT_FALSE(has_config_signature(other_case));

  Block longer = signed_block();
  // Overwrites the 0 byte at 1110 + 21 = 1131, which makes the stored text one character too long.
  poke(longer, 1131, "x");
  EXPECT_FALSE(has_config_signature(longer));

  Block shorter = signed_block();
  // Puts a 0 over the last letter, leaving 20 characters. The explicit std::string is needed
  // because "\0" as a string_view would be empty and poke would change nothing.
  poke(shorter, 1130, std::string(1, '\0'));
  EXPECT_FALSE(has_config_signature(shorter));
}

// Loading takes the bytes of the file; only opening it needs a file.
std::string as_text(const Block& block, std::string_view tail = {}) {
  // The iterator constructor copies all 1136 bytes, zeros included; one taking a C string would
  // stop at the first 0.
  return std::string(block.begin(), block.end()) + std::string(tail);
}

// The text of the FatalError that parsing ends with, or "" when it loads.
std::string failure(std::string_view bytes) {
  // Catches FatalError alone, so an exception of another type reaches the test framework and fails
  // the test.
  try {
    (void)parse_configuration(bytes, "MY.CFG");
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

TEST(LoadConfiguration, ReportsEachCheckWithTheFileName) {
  EXPECT_EQ(failure(""), "\nUnable to read configuration data from file MY.CFG\n");

  // A short file is unreadable whatever its signature.
  const Block good = signed_block();
  // One byte short, yet the signature and its 0 byte are complete, so only the size check can
  // reject it.
  EXPECT_EQ(failure(as_text(good).substr(0, 1135)),
            "\nUnable to read configuration data from file MY.CFG\n");

  Block wrong_case = signed_block();
  // The second word of the signature starts at 1110 + 10 = 1120.
  poke(wrong_case, 1120, "DRUMINEX");
  EXPECT_EQ(failure(as_text(wrong_case)),
            "File MY.CFG does not contain a usable copy of configuration data\n");

  Block no_zero = signed_block();
  poke(no_zero, 1131, " ");
  EXPECT_EQ(failure(as_text(no_zero)),
            "File MY.CFG does not contain a usable copy of configuration data\n");

  // The unchanged block loads, which shows that the failures above come from the bytes altered
  // there.
  EXPECT_EQ(failure(as_text(good)), "");
}

// Adds nothing of its own; the base class supplies the path and write helpers.
class LoadConfigurationFile : public test_support::ScratchFolderTest {};

TEST_F(LoadConfigurationFile, ReadsTheNamedFileAndNamesItInMessages) {
  const std::string name = path("VRX.CFG");
  // Has to run before the first write, while the file does not yet exist. ADD_FAILURE records a
  // load that wrongly succeeds and lets the rest of the test run.
  try {
    (void)load_configuration(name);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const FatalError& error) {
    EXPECT_EQ(std::string(error.what()), "\nUnable to open configuration file " + name + "\n");
  }
  Block block = signed_block();
  poke(block, 1106, "#");
  write("VRX.CFG", as_text(block, "and a tail"));
  EXPECT_EQ(load_configuration(name).lead_in_1, '#');
  // Replaces the file with its first 1000 bytes, which makes read_config_file report a short read
  // instead of checking the zeros left in its buffer.
  write("VRX.CFG", as_text(block).substr(0, 1000));
  try {
    (void)load_configuration(name);
    ADD_FAILURE() << "a short file loaded";
  } catch (const FatalError& error) {
    EXPECT_EQ(std::string(error.what()),
              "\nUnable to read configuration data from file " + name + "\n");
  }
}

TEST(LoadConfiguration, IgnoresUnreadBytesAndWhatFollowsTheBlock) {
  Block block = signed_block();
  // One poke fills two fields: the code B at 2 and its on_sequence from 3.
  poke(block, 2, "B\x1b[1m");
  poke(block, 13, "\x1b[0m");
  poke(block, 486, "B");
  poke(block, 1106, "..");
  const ConfigBlock clean = parse_configuration(as_text(block), "VRX.CFG");

  Block noisy = block;
  // These offsets lie outside every field: 0 and 1 before the attribute table, 1109 before the
  // signature. 1132 to 1135 are inside the signature field but after its 0 byte.
  for (std::size_t offset : {0U, 1U, 1109U, 1132U, 1133U, 1134U, 1135U}) noisy[offset] = 0xA5;
  // The gap between the table caption set, which ends at 684 + 16 = 700, and the level styles at
  // 748.
  for (std::size_t offset = 700; offset < 748; ++offset) noisy[offset] = 'Z';
  // The gap between toc_text_column, which ends at 786, and figure_number_suffix at 806.
  for (std::size_t offset = 786; offset < 806; ++offset) noisy[offset] = 0xFF;
  // The ten bytes ahead of the codes of heading level 1. Taken as an index, 0x7F would be 127, far
  // outside the 15 table entries.
  for (std::size_t offset = 476; offset < 486; ++offset) noisy[offset] = 0x7F;  // set references
  const ConfigBlock loaded =
      parse_configuration(as_text(noisy, "and a tail that is never read"), "VRX.CFG");

  // Compares every member, resolved entries included, so a stray byte that reached any field would
  // show.
  EXPECT_EQ(loaded, clean);
  EXPECT_EQ(loaded.lead_in_1, '.');
  // The code B is the first table entry, so it resolves to index 0; the next code is 0 and leaves
  // its entry at kNoAttribute.
  EXPECT_EQ(loaded.heading_attributes[0].entries[0], 0);
  EXPECT_EQ(loaded.heading_attributes[0].entries[1], kNoAttribute);
  EXPECT_EQ(loaded.attribute_table[0].on_sequence, "\x1b[1m");
  EXPECT_EQ(loaded.signature, kConfigSignature);
}

// Each case plants two unknown codes and expects the one that resolution meets first.
// Table-of-contents and heading sets take turns level by level, ahead of the page heading and
// caption sets. The second case shows that this is not file order: 486 (heading level 1) is
// reported before 358 (table-of-contents level 2).
TEST(LoadConfiguration, ReportsTheFirstInvalidSetInResolutionOrder) {
  struct Case {
    const char* what;
    // The code expected to go unreported is listed first in each case; the order of writing has no
    // effect on the result.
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
    // B is the only code in the table, so X and Y are both invalid.
    poke(block, 2, "B");
    for (auto [offset, code] : c.codes) block[offset] = static_cast<unsigned char>(code);
    EXPECT_EQ(failure(as_text(block)), std::string("Invalid attribute code ") + c.reported + "\n")
        << c.what;
  }
}

}  // namespace
}  // namespace kelvidor
