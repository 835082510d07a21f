#include "book_check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/config_block.hpp"
#include "config/config_fields.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor::check {
namespace {

// Books in a scratch folder, with the settings `kelvidor-cfg init` writes (lead-in
// "..").
class BookCheckTest : public test_support::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    const ConfigBytes bytes = encode_config_block(default_config());
    write("VRX.CFG", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    options_.control_file = path("BOOK.CTL");
    options_.config_file = path("VRX.CFG");
  }

  // "LINE:COLUMN code" for each finding, in order.
  std::vector<std::string> findings(const CheckResult& result) const {
    std::vector<std::string> lines;
    for (const Diagnostic& diagnostic : result.diagnostics) {
      lines.push_back(std::to_string(diagnostic.location.line) + ":" +
                      std::to_string(diagnostic.location.column) + " " +
                      std::string(diagnostic.rule->code));
    }
    return lines;
  }

  CheckOptions options_;
};

TEST_F(BookCheckTest, ASymbolBeyondTheTablesRoomStaysUndefined) {
  write("BOOK.CTL", path("CH1.DOC") + "\n");
  write("CH1.DOC", "..#1a A\n..#1b B\n..#1c C\n..?a ..?b ..?c\n");
  options_.symbol_capacity = 2;
  const CheckResult result = check_book(options_);
  EXPECT_EQ(findings(result), (std::vector<std::string>{"3:5 no-room", "4:14 undefined-symbol"}));
  EXPECT_EQ(result.diagnostics[0].message,
            "no room for symbol 'c': the symbol table holds 2 symbols, and this one stays "
            "undefined");
  EXPECT_EQ(result.summary.symbols, 2u);
}

TEST_F(BookCheckTest, UnwantedWarningsAndNotesAreNotKeptButStillCounted) {
  write("BOOK.CTL", path("CH1.DOC") + "\n");
  write("CH1.DOC", "See ..?later.\n..#1later Later\n..#1unused Unused\n");
  options_.rules.apply_option("forward-reference");
  CheckResult all = check_book(options_);
  EXPECT_EQ(findings(all),
            (std::vector<std::string>{"1:8 forward-reference", "3:5 unused-symbol"}));
  options_.errors_only = true;
  const CheckResult errors_only = check_book(options_);
  EXPECT_TRUE(errors_only.diagnostics.empty());
  EXPECT_EQ(errors_only.summary.forward_references, 1u);
  EXPECT_EQ(errors_only.summary.headings[0], 2u);
}

// A level numbered in roman passes 99 once per run up to 100, where kelvidor changes
// to decimal; a decimal level never does.
TEST_F(BookCheckTest, ARomanLevelNumberPassing99IsFoundWhereItDoes) {
  ConfigBlock config = default_config();
  config.level_styles[1].style = NumberStyle::LowerRoman;
  const ConfigBytes bytes = encode_config_block(config);
  write("VRX.CFG", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string text = "..#1 Chapter\n";
  for (int i = 0; i < 101; ++i) text += "..#2 S\n";
  text += "..#1 Again\n..#2 S\n";
  write("BOOK.CTL", path("CH1.DOC") + "\n");
  write("CH1.DOC", text);
  const CheckResult result = check_book(options_);
  EXPECT_EQ(findings(result), (std::vector<std::string>{"101:1 number-too-large"}));
}

// A reference written as the symbol itself, the first ten characters of a longer
// name, is what kelvidor resolves; one that differs after the tenth is a collision.
TEST_F(BookCheckTest, AReferenceAsTheTenCharacterFormResolves) {
  write("BOOK.CTL", path("CH1.DOC") + "\n");
  write("CH1.DOC",
        "..?introducti ..?INTRODUCTIX\n..#1introduction Long\n..?Introducti ..?introductiy\n");
  options_.rules.apply_option("no-long-name");
  const CheckResult result = check_book(options_);
  EXPECT_EQ(findings(result), (std::vector<std::string>{"1:18 name-collision", "3:18 name-collision"}));
}

}  // namespace
}  // namespace kelvidor::check
