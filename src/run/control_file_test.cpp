/*
 * Checks how a control file's bytes become documents: the split into lines, the sorting of a line
 * into skipped, document or error, the walk of both passes over the records, and the output names.
 * The fixture tests drive next_control_line with a RunState of their own, where
 * current_file_record ties a document line to its entry in file_table. Pass 1 fills that table as
 * it goes, and pass 2 has to start at record 0 again to find the entries.
 */
#include "run/control_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/fatal_error.hpp"

namespace kelvidor {
namespace {

// Runs next_control_line over a control file's bytes the way the driver does.
class ControlFileFixture : public ::testing::Test {
 protected:
  // One pass: the record moves on after every 0 and 1.
  std::vector<std::pair<int, std::string>> run_pass(RunState& state, const std::string& bytes) {
    // The reader keeps a view, so the bytes must outlive it; a temporary argument does, as it
    // lives until the calling expression ends.
    ControlLines control(bytes);
    state.current_file_record = 0;
    std::vector<std::pair<int, std::string>> results;
    for (;;) {
      const int result = next_control_line(state, control);
      if (result == -1) break;
      // The name is taken after a 0 alone. After a 1 the state still holds the name of an earlier
      // document, so an empty string is recorded instead.
      results.emplace_back(result, result == 0 ? state.input_file_name : std::string());
      ++state.current_file_record;
    }
    return results;
  }

  Console console_ = Console::capturing();
};

TEST(ControlLines, ReadsLinesWithTheTextModeRules) {
  // The third line, \r\r\n, loses one carriage return and keeps the other; the last line has no
  // line feed, so its carriage return stays.
  ControlLines control("A\r\nB\rC\n\r\r\n\nlast\r");
  std::vector<std::string> lines;
  std::string line;
  while (control.read_line(line)) lines.push_back(line);
  // Only a carriage return directly before a line feed goes.
  EXPECT_EQ(lines, (std::vector<std::string>{"A\n", "B\rC\n", "\r\n", "\n", "last\r"}));
}

TEST(ControlLines, EndOfFileByteEndsTheFile) {
  // The line cut off by 0x1A is still delivered, as TW without a line feed; the O after it and the
  // line THREE are not read.
  ControlLines control("ONE\nTW\x1AO\nTHREE\n");
  std::string line;
  ASSERT_TRUE(control.read_line(line));
  EXPECT_EQ(line, "ONE\n");
  ASSERT_TRUE(control.read_line(line));
  EXPECT_EQ(line, "TW");
  EXPECT_FALSE(control.read_line(line));
}

TEST_F(ControlFileFixture, DocumentLinesAndTheirNames) {
  RunState state(console_);
  // The literal is split after \x0C because a hex escape runs on over hex digits and would take in
  // the d of docs.
  const auto results = run_pass(state,
                                "\n\n  \tCH1.DOC\r\n\nCH2 \t \n\x0B\x0C"
                                "docs/chap3\nX\nlast.doc");
  // White space before a name goes, vertical tab and form feed included, but blanks after it stay
  // part of the name, as in "CH2 \t ". X is a document since its line feed makes the line two
  // bytes long.
  EXPECT_EQ(results,
            (std::vector<std::pair<int, std::string>>{
                {0, "CH1.DOC"}, {0, "CH2 \t "}, {0, "docs/chap3"}, {0, "X"}, {0, "last.doc"}}));
  EXPECT_EQ(state.output_file_name, "last.APN");
  // Empty lines use no record: five document lines, five records.
  ASSERT_EQ(state.file_table.size(), 5u);
  for (const FileRecord& record : state.file_table) EXPECT_EQ(record.status, 1);
  EXPECT_EQ(console_.captured(), "");
}

TEST_F(ControlFileFixture, OneCharacterLastLineIsNoDocumentLine) {
  RunState state(console_);
  // Without a line feed the C is a line of one byte, too short to name a document; the same letter
  // with a line feed would count.
  EXPECT_EQ(run_pass(state, "AB\nC"), (std::vector<std::pair<int, std::string>>{{0, "AB"}}));
}

TEST_F(ControlFileFixture, NoLengthLimits) {
  RunState state(console_);
  // The name is 304 bytes long, and with D0 to D149 after it the table grows to 151 records.
  const std::string long_name = std::string(300, 'n') + ".DOC";
  std::string bytes = long_name + "\n";
  for (int i = 0; i < 150; ++i) bytes += "D" + std::to_string(i) + "\n";
  const auto results = run_pass(state, bytes);
  ASSERT_EQ(results.size(), 151u);
  EXPECT_EQ(results[0].second, long_name);
  EXPECT_EQ(results[150].second, "D149");
  EXPECT_EQ(state.file_table.size(), 151u);
}

TEST_F(ControlFileFixture, MalformedDocumentLines) {
  // In the second case the document A is accepted first, so the error comes from the second call.
  // In " \rX\n" and "\rX\n" the carriage return is not directly before the line feed, so it
  // survives read_line and stands where the name should start.
  for (const char* bytes : {"   \n", "A\n\t\r\n", "\x0B\x0C\n", " \rX\n", "\rX\n", "  "}) {
    SCOPED_TRACE(bytes);
    RunState state(console_);
    ControlLines control(bytes);
    try {
      while (next_control_line(state, control) != -1) ++state.current_file_record;
      // Reached when the file runs out without a throw.
      ADD_FAILURE() << "no error";
    } catch (const FatalError& fatal) {
      EXPECT_STREQ(fatal.what(), "\nControl file error, unexpected end of line or end of file\n");
    }
  }
}

TEST(ClassifyControlLine, KindNameAndWhereTheNameStarts) {
  const ControlLine document = classify_control_line(" \tCH1.DOC \n");
  EXPECT_EQ(document.kind, ControlLine::Kind::Document);
  EXPECT_EQ(document.name, "CH1.DOC ");
  // The space and the tab are bytes 0 and 1, so the name starts at 2.
  EXPECT_EQ(document.name_start, 2u);
  EXPECT_EQ(classify_control_line("\n").kind, ControlLine::Kind::Skip);
  // The length is given because a string built from the bare literal would end at its leading zero
  // byte and be empty. A line that starts with a zero byte is skipped although it is four bytes
  // long.
  EXPECT_EQ(classify_control_line(std::string("\0XY\n", 4)).kind, ControlLine::Kind::Skip);
  EXPECT_EQ(classify_control_line("  \n").kind, ControlLine::Kind::Error);
  EXPECT_EQ(classify_control_line(" \rX\n").kind, ControlLine::Kind::Error);
}

// Pass 1 is stepped by hand here, since the counters have to change between A and B for their
// records to differ.
TEST_F(ControlFileFixture, PassTwoSelectsAndRestores) {
  RunState state(console_);
  state.level_counters[0] = 3;
  state.figure_numbers = {3, 1};
  state.table_numbers = {7, 0};
  ControlLines control("A\n\nB\nC\n");
  ASSERT_EQ(next_control_line(state, control), 0);
  state.level_counters[0] = 4;
  state.figure_numbers = {4, 2};
  state.table_numbers = {8, 5};
  ++state.current_file_record;
  ASSERT_EQ(next_control_line(state, control), 0);
  ++state.current_file_record;
  ASSERT_EQ(next_control_line(state, control), 0);
  ++state.current_file_record;
  ASSERT_EQ(next_control_line(state, control), -1);
  // Status 2 asks for B to be processed again; A and C keep the 1 they got in pass 1. The empty
  // line took no record, so B is record 1.
  state.file_table[1].status = 2;

  // Pass 2 over a file whose third document line is malformed: lines of documents that
  // are not processed again are not examined.
  state.pass_number = 2;
  // Cleared so that the values expected below can come from B's record alone.
  state.level_counters = {};
  state.figure_numbers = {};
  state.table_numbers = {};
  // The third line holds only blanks and would be an error in pass 1, but record 2 has status 1,
  // so the result is 1 and nothing is thrown.
  const auto results = run_pass(state, "A\n\nB\n   \n");
  EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{{1, ""}, {0, "B"}, {1, ""}}));
  EXPECT_EQ(state.level_counters[0], 4);
  EXPECT_EQ(state.figure_numbers, (CaptionNumbers{4, 2}));
  EXPECT_EQ(state.table_numbers, (CaptionNumbers{8, 5}));
  // The third line gave 1 and left the names as B had set them.
  EXPECT_EQ(state.input_file_name, "B");
  EXPECT_EQ(state.output_file_name, "B.APN");
}

TEST(output_file_name, StopsInTheLastComponent) {
  // Full stops in folder names do not count: "../v1.2/ch 1.doc" is cut at the space after ch. In
  // ".profile" the first byte already stops the name, which leaves the extension alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CHAP1.DOC", "CHAP1.APN"},
      {"CHAP1", "CHAP1.APN"},
      {"chap1.doc", "chap1.APN"},
      {"A.B.C", "A.APN"},
      {"DOCS\\CHAP1.DOC", "DOCS\\CHAP1.APN"},
      {"DOCS/CHAP1", "DOCS/CHAP1.APN"},
      {"./CH1.DOC", "./CH1.APN"},
      {"..\\CHAP1.DOC", "..\\CHAP1.APN"},
      {"../v1.2/ch 1.doc", "../v1.2/ch.APN"},
      {"CH1 .DOC", "CH1.APN"},
      {"CH1\r.DOC", "CH1.APN"},
      {"CH1\t", "CH1.APN"},
      {".profile", ".APN"},
      {"CH1.APN", "CH1.APN"},
      {"\xC4\xE9.doc", "\xC4\xE9.APN"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(output_file_name(input), output) << input;
}

}  // namespace
}  // namespace kelvidor
