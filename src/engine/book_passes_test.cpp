#include "engine/book_passes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "support/book_outcome.hpp"
#include "support/config_builder.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

using test_support::BookOutcome;
using test_support::run_book;

class BookPassesTest : public test_support::ScratchFolderTest {
 protected:
  // Writes the documents as D1.DOC ... and names their copies D1.APN ...
  std::vector<DocumentLine> book(const std::vector<std::string>& texts) {
    std::vector<DocumentLine> documents;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string name = "D" + std::to_string(i + 1);
      write(name + ".DOC", texts[i]);
      documents.push_back({path(name + ".DOC"), path(name + ".APN")});
    }
    return documents;
  }

  std::mt19937 random_{7};  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same books every run
  unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
};

// Settings of every kind: most rounds vary the usual ones (lead-ins, number styles,
// chapter pages, captions by chapter), the others take a configuration of any field
// values at all.
ConfigBlock random_settings(std::mt19937& random, int round) {
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  if (round % 4 == 3) {
    ConfigBlock config = test_support::random_config(below);
    try {
      resolve_attribute_sets(config);
      return config;
    } catch (const FatalError&) {
      // Fall back to the usual settings below.
    }
  }
  test_support::ConfigBuilder builder;
  builder.attribute('B', "<b>", "</b>").codes(&ConfigBlock::heading_attributes, 1, "B");
  ConfigBlock& config = builder.edit();
  const unsigned char lead_ins[][3] = {{'.', '.', 0}, {'<', '>', 0}, {'~', 0, 0},
                                       {'.', '.', '.'}, {'\f', 0, 0}, {'@', '@', 0},
                                       {'\n', '.', 0}};
  const auto& chosen = lead_ins[below(std::size(lead_ins))];
  config.lead_in_1 = chosen[0];
  config.lead_in_2 = chosen[1];
  config.lead_in_3 = chosen[2];
  for (LevelStyle& level : config.level_styles) {
    level = {'.', static_cast<NumberStyle>(static_cast<std::int8_t>(below(5)))};
  }
  config.chapter_page_numbering = static_cast<std::int16_t>(below(2));
  config.figures_by_chapter = static_cast<std::int16_t>(below(2));
  config.tables_by_chapter = static_cast<std::int16_t>(below(2));
  config.toc_lines_per_page = static_cast<std::int16_t>(3 + below(10));
  return builder.build();
}

// One document over the markers of the settings: the lead-ins (also cut short, and
// with the top bit), commands, level digits, names that other documents define or
// refer to (forward and back), line ends, form feeds, top-bit bytes, and runs of text
// long enough to cross the blocks of both ways of running.
std::string random_document(const ConfigBlock& config, std::mt19937& random) {
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::string lead_in(1, static_cast<char>(config.lead_in_1));
  if (config.lead_in_2 != 0) lead_in += static_cast<char>(config.lead_in_2);
  if (config.lead_in_2 != 0 && config.lead_in_3 != 0) lead_in += static_cast<char>(config.lead_in_3);
  const char* const commands[] = {"#1", "#2", "*3", "#9", "#0", "F", "f", "T", "t",
                                  "?",  "P",  "p",  "@",  " ", "x", "#"};
  const char* const texts[] = {" Text of a line", "\r\n", "\n", "\r", "\f", "\x8C",
                               "\xAE\xD0", ". ", "-", "_"};
  std::string text;
  const unsigned pieces = 10 + below(150);
  for (unsigned i = 0; i < pieces; ++i) {
    switch (below(8)) {
      case 0:
      case 1:
        text += lead_in.substr(0, below(3) == 0 ? 1 + below(static_cast<unsigned>(lead_in.size()))
                                                : lead_in.size());
        text += commands[below(std::size(commands))];
        if (below(2) == 0) text += "N" + std::to_string(below(12));
        break;
      case 2:
        text += static_cast<char>(config.lead_in_1 | 0x80);
        break;
      case 3:
        text += std::string(below(10) == 0 ? 70000 + below(9000) : below(300), 'a');
        break;
      case 4:
        text += static_cast<char>(below(256));
        break;
      default:
        text += texts[below(std::size(texts))];
        break;
    }
  }
  return text;
}

// The differential test: random books and settings through the sequential passes
// (the reference) and through run_book_passes on one thread and on several; every
// copy, listing and console byte must agree.
TEST_F(BookPassesTest, WritesWhatTheSequentialPassesWrite) {
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const ConfigBlock config = random_settings(random_, round);
    std::vector<std::string> texts(1 + below(6));
    for (std::string& text : texts) text = random_document(config, random_);
    const std::vector<DocumentLine> documents = book(texts);
    // Every other round under the text rule, by which a line end closes its line in
    // every state.
    const ScanOptions scan{below(3) == 0 ? ScanRule::Utf8 : ScanRule::LowSevenBits,
                           round % 2 == 1};
    // A small symbol table now and then, for the messages of a full one.
    const std::size_t room = below(4) == 0 ? 4 : 64;

    const BookOutcome expected = run_book(documents, config, scan, 0, room);
    ASSERT_EQ(expected.fatal, "");
    // Pass 1 reads ahead in parts: of the usual size, and also so small that most
    // documents are cut, often where the scan before does not stand at a fresh line.
    // With threads to spare, the copies are made in those parts as well.
    const std::uint64_t small_parts = 1 + below(3000);
    for (const auto& [threads, part_size] : {std::pair{1U, kScanPartSize},
                                             {3U, kScanPartSize}, {8U, kScanPartSize},
                                             {6U, small_parts}, {16U, small_parts}}) {
      SCOPED_TRACE(threads);
      SCOPED_TRACE(part_size);
      const BookOutcome got = run_book(documents, config, scan, threads, room, part_size);
      EXPECT_EQ(got.console, expected.console);
      EXPECT_EQ(got.toc, expected.toc);
      EXPECT_EQ(got.figures, expected.figures);
      EXPECT_EQ(got.tables, expected.tables);
      ASSERT_EQ(got.copies.size(), expected.copies.size());
      for (std::size_t i = 0; i < got.copies.size(); ++i) {
        EXPECT_TRUE(got.copies[i] == expected.copies[i]) << "copy of document " << i + 1;
      }
      EXPECT_EQ(got.fatal, "");
    }
  }
}

// Documents with many markers, more of them than threads, in parts of several sizes:
// the scans ahead of pass 1 record far more than they may hold, and wait for pass 1
// to take it, while it does what they recorded in the order of the book. Names are
// defined twice now and then, and referred to before and after their definitions.
TEST_F(BookPassesTest, LongScansAheadAgreeWithTheSequentialPasses) {
  test_support::ConfigBuilder builder;
  builder.edit().figures_by_chapter = 1;
  builder.edit().chapter_page_numbering = 1;
  builder.edit().level_styles[0].style = NumberStyle::UpperRoman;
  const ConfigBlock config = builder.build();
  std::vector<std::string> texts(8);
  for (std::string& text : texts) {
    for (int i = 0; i < 20000; ++i) {
      const std::string name = "N" + std::to_string(below(40000));
      switch (below(9)) {
        case 0: text.append("..#1").append(name).append(" Chapter ").append(name) += "\r\n"; break;
        case 1: text.append("..#3").append(name) += " Section\r\n"; break;
        case 2: text.append("..F").append(name) += " A figure\r\n"; break;
        case 3: text += "..T A table\r\n"; break;
        case 4: text += "\f"; break;
        case 5:
          text.append("see ..?").append(name).append(" and ..P").append(name) += ".\r\n";
          break;
        case 6: text += "chapter ..@ here\r\n"; break;
        default: text.append(below(200), 'a') += "\r\n"; break;
      }
    }
  }
  const std::vector<DocumentLine> documents = book(texts);
  const BookOutcome expected = run_book(documents, config, {}, 0, 100000);
  ASSERT_EQ(expected.fatal, "");
  for (const auto& [threads, part_size] :
       {std::pair{2U, kScanPartSize}, {5U, std::uint64_t{65536}}, {16U, std::uint64_t{4000}}}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(run_book(documents, config, {}, threads, 100000,
                         part_size) == expected);
  }
}

// One large document, read in parts by many scans at once while its copy is written:
// the copy, the listings and the console are those of the sequential passes, and a
// copy that cannot be created fails as it does there.
TEST_F(BookPassesTest, ALargeDocumentReadInPartsAgreesWithTheSequentialPasses) {
  test_support::ConfigBuilder builder;
  builder.edit().chapter_page_numbering = 1;
  const ConfigBlock config = builder.build();
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    const std::string name = "S" + std::to_string(i);
    switch (below(6)) {
      case 0: text.append("..#1").append(name) += " Chapter\r\n"; break;
      case 1: text.append("..#2").append(name) += " Section\r\n"; break;
      case 2: text.append("see ..?S").append(std::to_string(below(40000))) += "\r\n"; break;
      case 3: text += "\f"; break;
      default: text.append(below(120), 'a') += "\r\n"; break;
    }
  }
  const std::vector<DocumentLine> documents = book({text});
  const BookOutcome expected = run_book(documents, config, {}, 0, 100000);
  ASSERT_EQ(expected.fatal, "");
  for (const std::uint64_t part_size : {std::uint64_t{65536}, std::uint64_t{20000}}) {
    SCOPED_TRACE(part_size);
    EXPECT_TRUE(run_book(documents, config, {}, 12, 100000, part_size) ==
                expected);
  }
  std::filesystem::remove(documents[0].output_name);
  std::filesystem::create_directory(documents[0].output_name);
  const BookOutcome failed =
      run_book(documents, config, {}, 12, 100000, 65536);
  std::filesystem::remove(documents[0].output_name);
  EXPECT_EQ(failed.fatal, format_message(messages::kUnableToOpenOutputFile,
                                         documents[0].output_name.c_str()));
}

// On one thread, pass 1 hashes a document from its first marker on, and takes the hash
// of the bytes before from its copy once the document is marked, here after blocks of
// the copy have been written: the copies written beside their places and put there
// (as the program writes them) are those of the sequential passes, and pass 2 finds
// the document unchanged. A document without any marker has no hash taken at all.
TEST_F(BookPassesTest, ACopyWrittenBeforeItsFirstMarkerGivesPassTwoItsHash) {
  const ConfigBlock config = test_support::ConfigBuilder().build();
  std::string prose;
  while (prose.size() < (std::size_t{1300} << 10)) {
    prose += "A line of plain text. And another sentence.\r\n";
  }
  const std::vector<DocumentLine> documents =
      book({prose + "..#1First Chapter\r\nSee ..?Later.\r\n" + prose,
            prose, "..#1Later Last\r\n" + prose});
  const BookOutcome expected = run_book(documents, config, {}, 0, 100);
  ASSERT_EQ(expected.fatal, "");
  for (const unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(threads);
    OutputFiles outputs;
    for (const DocumentLine& document : documents) {
      outputs.add({document.output_name, document.output_name, messages::kUnableToOpenOutputFile});
    }
    EXPECT_TRUE(run_book(documents, config, {}, threads, 100, kScanPartSize, &outputs) ==
                expected);
  }
}

// A document that cannot be opened ends pass 1 as the sequential passes end it: with
// the same message, after the same console text, however far the scans had gone.
TEST_F(BookPassesTest, ADocumentThatCannotBeOpenedEndsPassOneInOrder) {
  const ConfigBlock config = test_support::ConfigBuilder().build();
  std::vector<DocumentLine> documents =
      book({"..#1A One ..?C\r\n", "..#1B Two\r\n", "..#1C Three\r\n", "..#1D Four\r\n"});
  std::filesystem::remove(documents[2].input_name);
  const BookOutcome expected = run_book(documents, config, {}, 0, 64);
  ASSERT_EQ(expected.fatal, format_message(messages::kUnableToOpenInputFile,
                                           documents[2].input_name.c_str()));
  for (const unsigned threads : {2U, 8U}) {
    SCOPED_TRACE(threads);
    const BookOutcome got = run_book(documents, config, {}, threads, 64);
    EXPECT_EQ(got.fatal, expected.fatal);
    EXPECT_EQ(got.console, expected.console);
  }
}

// Pass 2's progress lines and messages come after every line of pass 1, in the order
// of the control file, however the threads finish; an unmarked document (the third,
// whose reference is a backward one, and the last two) prints nothing in pass 2, not
// even a message that pass 1 printed for it.
TEST_F(BookPassesTest, PassTwoSpeaksInTheOrderOfTheControlFile) {
  test_support::ConfigBuilder builder;
  builder.edit().level_styles[1].style = NumberStyle::UpperRoman;
  const ConfigBlock config = builder.build();
  std::string hundred_headings;
  for (int i = 0; i < 100; ++i) hundred_headings += "..*2 Section\r\n";
  const std::vector<DocumentLine> documents =
      book({"..#1A One ..?B\r\n..?NONE\r\n", std::string(200000, 'a') + "..#1B Two ..?C\r\n",
            "..#1C Three ..?A\r\n", "..#1D Four ..?E ..?NONE\r\n", "..#1E Five\r\n",
            hundred_headings});
  const BookOutcome got = run_book(documents, config, {}, 4, 64);
  auto progress = [&](int pass, std::size_t i) {
    return format_message(messages::kProgress, pass, documents[i].input_name.c_str());
  };
  auto undefined = [&](std::size_t i) {
    return format_message(messages::kUndefinedSymbol, "NONE", documents[i].input_name.c_str());
  };
  const std::string too_large = format_message(messages::kTooLargeForRoman, 100);
  std::string expected = progress(1, 0) + progress(1, 1) + progress(1, 2) + progress(1, 3) +
                         progress(1, 4) + progress(1, 5) + too_large + progress(2, 0) +
                         undefined(0) + progress(2, 1) + progress(2, 3) + undefined(3);
  EXPECT_EQ(got.console, expected);
  EXPECT_TRUE(got == run_book(documents, config, {}, 0, 64));
}

// A copy that cannot be created ends the run with its message, after what the
// sequential passes would have printed up to some point (pass 1 stops when a copy has
// failed); every other copy is then missing or the first part, up to all, of its
// complete copy, whatever the threads had done.
TEST_F(BookPassesTest, AFailedCopyLeavesTheOthersMissingOrCutShort) {
  const ConfigBlock config = test_support::ConfigBuilder().build();
  std::vector<std::string> texts(6);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = "..#1C" + std::to_string(i) + " Chapter ..?C" + std::to_string(i + 1) + "\r\n" +
               std::string(300000, 'a');
  }
  const std::vector<DocumentLine> documents = book(texts);
  const BookOutcome complete = run_book(documents, config, {}, 0, 64);
  ASSERT_EQ(complete.fatal, "");
  for (const unsigned threads : {1U, 4U, 12U}) {
    SCOPED_TRACE(threads);
    std::filesystem::remove(documents[2].output_name);
    std::filesystem::create_directory(documents[2].output_name);
    const BookOutcome got = run_book(documents, config, {}, threads, 64);
    std::filesystem::remove(documents[2].output_name);
    EXPECT_EQ(got.fatal, format_message(messages::kUnableToOpenOutputFile,
                                        documents[2].output_name.c_str()));
    EXPECT_TRUE(complete.console.starts_with(got.console)) << got.console;
    for (std::size_t i = 0; i < documents.size(); ++i) {
      if (i == 2) continue;
      const std::string& copy = got.copies[i];
      EXPECT_TRUE(copy == "(none)" || complete.copies[i].starts_with(copy)) << i;
    }
    if (threads == 1) {
      // One copy after the other: those before the failed one are complete.
      EXPECT_EQ(got.copies[0], complete.copies[0]);
      EXPECT_EQ(got.copies[1], complete.copies[1]);
      EXPECT_EQ(got.copies[3], "(none)");
    }
  }
}

}  // namespace
}  // namespace kelvidor
