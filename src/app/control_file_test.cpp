/*
 * Checks control file reading in layers: ControlLines cuts raw bytes into lines,
 * read_document_lines classifies those lines and pairs each input name with an output name, and
 * output_file_name is also tried alone. The tests pass byte strings straight in, so no file is
 * opened. Malformed input is expected to surface as a FatalError, whose text is compared exactly.
 */
#include "app/control_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"

namespace kelvidor {
namespace {

// The input names of the document lines of `bytes`.
std::vector<std::string> names(const std::string& bytes) {
  std::vector<std::string> result;
  for (const DocumentLine& line : read_document_lines(bytes)) result.push_back(line.input_name);
  return result;
}

TEST(ControlLines, ReadsLinesWithTheTextModeRules) {
  // Of the two carriage returns in "\r\r\n" just the second is dropped, and "last\r" keeps its own
  // because no line feed follows.
  ControlLines control("A\r\nB\rC\n\r\r\n\nlast\r");
  std::vector<std::string> lines;
  std::string line;
  while (control.read_line(line)) lines.push_back(line);
  // Only a carriage return directly before a line feed goes.
  EXPECT_EQ(lines, (std::vector<std::string>{"A\n", "B\rC\n", "\r\n", "\n", "last\r"}));
}

TEST(ControlLines, EndOfFileByteEndsTheFile) {
  ControlLines control("ONE\nTW\x1AO\nTHREE\n");
  std::string line;
  ASSERT_TRUE(control.read_line(line));
  EXPECT_EQ(line, "ONE\n");
  // The text before the 0x1A still counts as a line, without a line feed; the reader then discards
  // the rest, so THREE is never reached.
  ASSERT_TRUE(control.read_line(line));
  EXPECT_EQ(line, "TW");
  EXPECT_FALSE(control.read_line(line));
}

TEST(DocumentLines, NamesAndTheirCopies) {
  // The literal is split after \x0C because the d of "docs" is a hex digit and would otherwise be
  // read as part of the escape. Blanks after CH2 stay in the input name, while the output name
  // stops at the first of them.
  const std::vector<DocumentLine> lines = read_document_lines(
      "\n\n  \tCH1.DOC\r\n\nCH2 \t \n\x0B\x0C"
      "docs/chap3\nX\nlast.doc");
  EXPECT_EQ(lines, (std::vector<DocumentLine>{{"CH1.DOC", "CH1.APN"},
                                              {"CH2 \t ", "CH2.APN"},
                                              {"docs/chap3", "docs/chap3.APN"},
                                              {"X", "X.APN"},
                                              {"last.doc", "last.APN"}}));
}

TEST(DocumentLines, OneCharacterLastLine) {
  // A document line unless it is white space.
  EXPECT_EQ(names("AB\nC"), (std::vector<std::string>{"AB", "C"}));
  EXPECT_EQ(names("C"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(names("AB\n "), (std::vector<std::string>{"AB"}));
  EXPECT_EQ(names("AB\n\t"), (std::vector<std::string>{"AB"}));
  EXPECT_EQ(names("AB\n\r"), (std::vector<std::string>{"AB"}));
  EXPECT_EQ(names("AB\n\x1A"), (std::vector<std::string>{"AB"}));
  // A 0 byte ends the text of a line.
  EXPECT_EQ(names(std::string("\0X\nAB\0C\n", 8)), (std::vector<std::string>{"AB"}));
}

TEST(DocumentLines, NoLengthLimits) {
  const std::string long_name = std::string(300, 'n') + ".DOC";
  std::string bytes = long_name + "\n";
  for (int i = 0; i < 150; ++i) bytes += "D" + std::to_string(i) + "\n";
  const std::vector<std::string> got = names(bytes);
  // One long name plus D0 to D149 makes 151; the assertion stops the test before got[150] could be
  // read out of range.
  ASSERT_EQ(got.size(), 151u);
  EXPECT_EQ(got[0], long_name);
  EXPECT_EQ(got[150], "D149");
}

TEST(DocumentLines, MalformedLines) {
  // Two blanks without a line feed are an error, although a single one is skipped. In the last
  // case the valid CH1.DOC does not help: one bad line fails the whole read.
  for (const char* bytes : {"   \n", "A\n\t\r\n", "\x0B\x0C\n", " \rX\n", "\rX\n", "  ",
                            "CH1.DOC\n  \nCH2.DOC\n"}) {
    SCOPED_TRACE(bytes);
    try {
      read_document_lines(bytes);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& fatal) {
      EXPECT_STREQ(fatal.what(), "\nControl file error, unexpected end of line or end of file\n");
    }
  }
}

TEST(output_file_name, StopsInTheLastComponent) {
  // In "../v1.2/ch 1.doc" the last component starts at byte 8, so the earlier full stops are
  // passed over and the blank at byte 10 ends the name.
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
