#include "document/marker_scanner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/messages.hpp"
#include "document/scan_effects.hpp"
#include "support/config_builder.hpp"
#include "support/event_trace.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

// Headings in <b>, figure captions in <i>, table captions in both; decimal levels with
// a full stop; the listings without page headings (their first page is never full)
// and with the heading text of the contents at column 10.
ConfigBlock test_config() {
  test_support::ConfigBuilder builder;
  builder.no_attributes().attribute('B', "<b>", "</b>").attribute('I', "<i>", "</i>");
  for (std::size_t level = 1; level <= kLevelCount; ++level) {
    builder.codes(&ConfigBlock::heading_attributes, level, "B");
  }
  return builder.codes(&ConfigBlock::figure_caption_attributes, "I")
      .codes(&ConfigBlock::table_caption_attributes, "BI")
      .set(&ConfigBlock::toc_depth, 9)
      .set(&ConfigBlock::toc_indent, 0)
      .set(&ConfigBlock::toc_text_column, 10)
      .set(&ConfigBlock::toc_lines_per_page, 200)
      .set(&ConfigBlock::figure_list_lines_per_page, 200)
      .set(&ConfigBlock::table_list_lines_per_page, 200)
      .set(&ConfigBlock::toc_page_heading, "")
      .set(&ConfigBlock::figure_list_page_heading, "")
      .set(&ConfigBlock::table_list_page_heading, "")
      .set(&ConfigBlock::figure_label, "Fig")
      .set(&ConfigBlock::table_label, "Tab")
      .set(&ConfigBlock::table_number_suffix, 0)
      .set(&ConfigBlock::line_end, "\n")
      .set(&ConfigBlock::lead_in_1, '<')
      .set(&ConfigBlock::lead_in_2, '>')
      .build();
}

// W characters of leader, as the listings take them.
std::string leader(int width) {
  const int start = width % 2;
  const int count = std::min(width, static_cast<int>(sizeof kLeaderText) - 1 - start);
  return std::string(kLeaderText + start, static_cast<std::size_t>(count));
}

// A contents line of test_config for a number text shorter than the text column;
// page_field as write_page_field writes it.
std::string toc_line(const std::string& number, const std::string& text,
                     const std::string& page_field) {
  const std::string shown = number.empty() ? " " : number;
  const std::size_t length = std::min<std::size_t>(text.size(), 46);
  return shown + std::string(10 - shown.size(), ' ') + text.substr(0, length) +
         leader(47 - static_cast<int>(length)) + page_field + "\n";
}

// A list-of-figures or list-of-tables line of test_config ("Fig" or "Tab").
std::string list_line(const std::string& label, const std::string& number, const std::string& text,
                      const std::string& page_field) {
  const std::size_t length = std::min<std::size_t>(text.size(), 46);
  return label + number + std::string(6 - number.size(), ' ') + text.substr(0, length) +
         leader(48 - static_cast<int>(length)) + page_field + "\n";
}

class MarkerScannerTest : public test_support::ScratchFolderTest {
 protected:
  void name_document(const std::string& input) {
    std::ofstream(path("IN.DOC"), std::ios::binary) << input;
    state_.input_file_name = path("IN.DOC");
  }

  // The document and its copy, as the tests name them.
  DocumentFiles files() { return {path("IN.DOC"), path("IN.APN"), nullptr}; }

  // Opens the streams, scans the whole document, closes them.
  void scan_document(MarkerScanner& scanner) {
    streams_.open_document_streams(files());
    scanner.scan_open_document();
    streams_.close_document_streams();
  }

  // One whole document opened, scanned and closed; returns the output file.
  std::string process(const std::string& input) {
    name_document(input);
    scanner_.emplace(state_.numbering, config_, streams_, effects(), options_);
    scan_document(*scanner_);
    return read("IN.APN");
  }

  // The same document scanned a line at a time, each byte on its own, without the
  // bulk copy of text runs; returns the output.
  std::string process_bytewise(const std::string& input) {
    name_document(input);
    MarkerScanner scanner(state_.numbering, config_, streams_, effects(), options_);
    streams_.open_document_streams(files());
    ScanState scan_state = ScanState::ScanText;
    do {
      scan_state = scanner.scan_through_line_feed(scan_state);
    } while (!streams_.end_of_input);
    scanner.finish_document(scan_state);
    streams_.close_document_streams();
    return read("IN.APN");
  }

  // The events of the document recorded as a scan ahead records them, then replayed.
  std::string recorded_events(const std::string& input) {
    name_document(input);
    test_support::KeptBlocks kept;
    ScanEventLog log(kept);
    DocumentStreams scan(DocumentStreams::kBlockSize, DocumentStreams::Mode::ScanOnly);
    // Nothing moves it: a recorded scan writes nothing that would read it.
    const Numbering untouched;
    MarkerScanner scanner(untouched, config_, scan, log, options_);
    scan.open_document_streams({path("IN.DOC"), {}, nullptr});
    scanner.scan_open_document();
    scan.close_document_streams();
    log.finish();
    test_support::EventTrace replayed;
    kept.replay(replayed);
    return replayed.text();
  }

  // Where the events of the next scanner go: they take effect as the state's pass has
  // them, and are written down in the trace.
  ScanEvents& effects() {
    effects_.emplace(state_, config_, *symbols_, listings_, &streams_);
    trace_.emplace();
    tee_.emplace(*effects_, *trace_);
    return *tee_;
  }

  // The events of the last scan.
  std::string events() const { return trace_->text(); }

  Console console_ = Console::capturing();
  RunState state_{console_};
  ConfigBlock config_ = test_config();
  ScanOptions options_;
  std::optional<SymbolTable> symbols_{std::in_place, 64};
  StringSink toc_;
  StringSink figures_;
  StringSink tables_;
  Listings listings_{toc_, figures_, tables_};
  DocumentStreams streams_;
  std::optional<ScanEffects> effects_;
  std::optional<test_support::EventTrace> trace_;
  std::optional<test_support::EventTee> tee_;
  std::optional<MarkerScanner> scanner_;
};

// A whole document through the scanner, and what comes out: the copy and the events.
struct Scanned {
  const char* what;
  int lead_ins;  // 1: "<"; 2: "<" ">"; 3: "<" ">" "!"
  std::string input;
  std::string output;
  std::string events;
  bool text_rule = false;
};

// Every kind of byte after each step of a marker: the lead-in characters, the command,
// the level digit, the name; and under the text rule, where a line end ends the line
// in every state and what is no marker stays text.
TEST_F(MarkerScannerTest, EveryKindOfByteAtEachStepOfAMarker) {
  const Scanned rows[] = {
      // In plain text
      {"text: line ends, form feeds, other bytes", 2, std::string("a\r\n\f\x8C\x8Dx\xE9\x00", 9),
       std::string("a\r\n\f\x8C\x8Dx\xE9\x00", 9), "pages 2"},
      {"text: lead_in_1 with top bit", 2, "\xBC>@", "0", "chapter"},
      {"text: lead_in_1 alone at the end", 2, "a<", "a<", ""},
      // After lead_in_1
      {"lead-in 1: no lead_in_2, command", 1, "<#1 A\n", "<b>1. A</b>\n", "heading 1|entry toc  A"},
      {"lead-in 1: no lead_in_2, no command", 1, "<x", "<x", ""},
      {"lead-in 1: lead_in_2", 2, "<>@", "0", "chapter"},
      {"lead-in 1: lead_in_1 again", 2, "<<>@", "<0", "chapter"},
      {"lead-in 1: anything else, top bit kept", 2, "<x\xBC\xF8", "<x\xBC\xF8", ""},
      {"lead-in 1: form feed", 2, "<\f", "<\f", "pages 1"},
      {"lead-in 1: line end is text", 2, "<>#1 A <\rB\n", "<b>1. A <\rB</b>\n",
       "heading 1|entry toc  A <\rB"},
      // After lead_in_2
      {"lead-in 2: no lead_in_3, command", 2, "<>*1 A\n", "<b>1. A</b>\n", "heading 1"},
      {"lead-in 2: lead_in_3", 3, "<>!@", "0", "chapter"},
      {"lead-in 2: lead_in_1 again", 3, "<><>!@", "<>0", "chapter"},
      {"lead-in 2: anything else", 3, "<>x", "<>x", ""},
      {"lead-in 2: form feed", 3, "<>\f", "<>\f", "pages 1"},
      {"lead-in 2: line end is text", 3, "<>!*1 A <>\nB\n", "<b>1. A <>\nB</b>\n", "heading 1"},
      // At the command, after the last lead-in character
      {"command: a blank ends the line's capture", 3, "<>!#1 A <>! x\n", "<b>1. A <>!x\n",
       "heading 1"},
      {"command: blank 0xA0, then @", 2, "<>#1 A <>\xA0@\n", "<b>1. A 1\n", "heading 1|chapter"},
      {"command: blanks then #", 2, "<>  #1 A\n", "<b>1. A</b>\n", "heading 1|entry toc  A"},
      {"command: # after three lead-ins", 3, "<>!#2 B\n", "<b>0.1. B</b>\n",
       "heading 2|entry toc  B"},
      {"command: ?", 2, "<>?x1.", ".", "ref X1"},
      {"command: P and p", 2, "<>Pa <>pb.", " .", "ref A|ref B"},
      {"command: F", 2, "<>Fa x\n", "<i>Fig 1: x</i>\n", "figure|define F A|entry fig  x"},
      {"command: f", 2, "<>f x\n", "<i>Fig 1: x</i>\n", "figure|entry fig  x"},
      {"command: T", 2, "<>T y\n", "<b><i>Tab 1 y</b></i>\n", "table|entry tbl  y"},
      {"command: t", 2, "<>t\n", "<b><i>Tab 1\n</b></i>", "table|entry tbl \n"},
      {"command: @", 2, "<>@", "0", "chapter"},
      {"command: @ with top bit", 2, "<>\xC0", "0", "chapter"},
      {"command: form feed", 2, "<>#1 A <>\fB\n", "<b>1. A <>\fB\n", "heading 1|pages 1"},
      {"command: carriage return", 2, "<>#1 A <>\rB\n", "<b>1. A <>\rB\n", "heading 1"},
      {"command: anything else", 2, "<>x", "<>x", ""},
      {"command: blank then no command", 2, "<> x", "<>x", ""},
      // At the level digit
      {"level: 9", 2, "<>*9 A\n", "<b>0.0.0.0.0.0.0.0.1. A</b>\n", "heading 9"},
      {"level: digit with top bit", 2, "<>#\xB2 A\n", "<b>0.1. A</b>\n", "heading 2|entry toc  A"},
      {"level: 0", 2, "<>#0", "<>#0", ""},
      {"level: letter", 2, "<>*x", "<>*x", ""},
      {"level: form feed", 2, "<>#\f", "<>#\f", "pages 1"},
      {"level: top bit kept", 2, "<>#\xA0", "<>#\xA0", ""},
      // In a name, after a page reference
      {"name: letter", 2, "<>Pa.", ".", "ref A"},
      {"name: digit first", 2, "<>P7x.", ".", "ref 7X"},
      {"name: - and _", 2, "<>P-_.", ".", "ref -_"},
      {"name: top bit dropped", 2, "<>P\xE1\xB5.", ".", "ref A5"},
      {"name: letters past ten dropped", 2, "<>Pabcdefghijkl.", ".", "ref ABCDEFGHIJ"},
      {"name: - after ten ends it", 2, "<>Pabcdefghij-", "-", "ref ABCDEFGHIJ"},
      {"name: form feed drops it", 2, "<>Pab\f", "\f", "pages 1"},
      {"name: anything else ends it", 2, "<>Pab,", ",", "ref AB"},
      // The text rule
      {"text rule, lead-in 1: line end", 2, "<>#1 A <\rB\n", "<b>1. A <</b>\rB\n",
       "heading 1|entry toc  A <", true},
      {"text rule, lead-in 2: form feed", 3, "<>!*1 A <>\fB\n", "<b>1. A <></b>\fB\n",
       "heading 1|pages 1", true},
      {"text rule, command: blanks go back", 3, "<>!#1 A <>! \xA0 x\n", "<b>1. A <>! \xA0 x</b>\n",
       "heading 1|entry toc  A <>! \xA0 x", true},
      {"text rule, command: blanks then #", 2, "<>F f <>  #1 A\n", "<i>Fig 1: f <b>1. A</b>\n",
       "figure|heading 1|entry toc  A", true},
      {"text rule, command: line feed", 2, "<>#1 A <> \nB\n", "<b>1. A <> </b>\nB\n",
       "heading 1|entry toc  A <> ", true},
      {"text rule, command: @ drops the blanks", 2, "<>#1 A <> @ B\n", "<b>1. A 1 B\n",
       "heading 1|chapter", true},
      {"text rule, level: blanks go back", 2, "<> #x", "<> #x", "", true},
      {"text rule, level: line feed", 2, "<>#\n", "<>#\n", "", true},
      {"text rule, name: line end", 2, "<>#1ab\r", "<b>1.</b>\r",
       "heading 1|define P AB|entry toc ", true},
      {"text rule, name: form feed", 2, "<>Fab\f", "<i>Fig 1:</i>\f", "figure|entry fig |pages 1",
       true},
  };
  for (const Scanned& row : rows) {
    SCOPED_TRACE(row.what);
    state_ = RunState(console_);
    symbols_.emplace(64);
    listings_.toc_lines = listings_.figure_list_lines = listings_.table_list_lines = 99;
    config_.lead_in_2 = row.lead_ins >= 2 ? '>' : 0;
    config_.lead_in_3 = row.lead_ins == 3 ? '!' : 0;
    options_.text = row.text_rule;
    EXPECT_EQ(process(row.input), row.output);
    EXPECT_EQ(events(), row.events);
  }
}

TEST_F(MarkerScannerTest, DocumentWithoutLeadInIsCopiedByteForByte) {
  std::string input;
  int form_feeds = 0;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) {
      if ((b & 0x7F) == '<') continue;
      input.push_back(static_cast<char>(b));
      if ((b & 0x7F) == 0x0C) ++form_feeds;
    }
  }
  EXPECT_EQ(process(input), input);
  EXPECT_EQ(state_.numbering.page_number, 1 + form_feeds);
  EXPECT_EQ(toc_.bytes, "");
}

// What is still undecided when the input ends.
TEST_F(MarkerScannerTest, EndOfInputWritesBackAnUnfinishedMarkerAndDropsAName) {
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    const char* events;
  };
  const Case cases[] = {
      {"lead-in 1", "a<", "a<", ""},
      {"lead-in 2", "a<>", "a<>", ""},
      {"command after three lead-ins", "a<>!", "a<>!", ""},
      {"command after a blank", "a<>! ", "a<>!", ""},
      {"heading command", "a<>!#", "a<>!#", ""},
      {"heading command with top bit set", "a<>!\xAA", "a<>!\xAA", ""},
      {"reference name", "a<>!?name", "a", ""},
      {"caption name", "a<>!Fname", "a<i>Fig 1:</i>", "figure|entry fig "},
  };
  config_.lead_in_3 = '!';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_ = RunState(console_);
    EXPECT_EQ(process(c.input), c.output);
    EXPECT_EQ(events(), c.events);
    EXPECT_FALSE(state_.needs_pass_2);  // no reference was made
  }
  EXPECT_EQ(toc_.bytes, "");
  EXPECT_EQ(symbols_->size(), 0u);
  EXPECT_EQ(figures_.bytes, list_line("Fig", "1", "", "  1"));
}

// A heading or caption line still open when its document ends is completed there,
// without a line end, and nothing of it reaches the next document.
TEST_F(MarkerScannerTest, OpenLineIsCompletedAtTheEndOfItsDocument) {
  EXPECT_EQ(process("<>#1 Intro"), "<b>1. Intro</b>");
  EXPECT_EQ(toc_.bytes, toc_line("1.", " Intro", "  1"));
  EXPECT_EQ(events(), "heading 1|entry toc  Intro");
  EXPECT_EQ(scanner_->captured_text(), "");
  EXPECT_EQ(process("next\n"), "next\n");
  EXPECT_EQ(toc_.bytes, toc_line("1.", " Intro", "  1"));

  toc_.bytes.clear();
  EXPECT_EQ(process("<>#1 Intro <"), "<b>2. Intro <</b>");
  EXPECT_EQ(toc_.bytes, toc_line("2.", " Intro <", "  1"));

  toc_.bytes.clear();
  EXPECT_EQ(process("<>#2Intro"), "<b>2.1.</b>");
  EXPECT_EQ(toc_.bytes, toc_line("2.1.", "", "  1"));
  EXPECT_EQ(symbols_->find_symbol("INTRO"), nullptr);

  toc_.bytes.clear();
  EXPECT_EQ(process("<>*2 Quiet"), "<b>2.2. Quiet</b>");
  EXPECT_EQ(toc_.bytes, "");

  EXPECT_EQ(process("<>F Lamp\n<>T Price"), "<i>Fig 1: Lamp</i>\n<b><i>Tab 1 Price</b></i>");
  EXPECT_EQ(figures_.bytes, list_line("Fig", "1", " Lamp", "  1"));
  EXPECT_EQ(tables_.bytes, list_line("Tab", "1", " Price", "  1"));
  EXPECT_EQ(process("\n"), "\n");
  EXPECT_EQ(tables_.bytes, list_line("Tab", "1", " Price", "  1"));
}

TEST_F(MarkerScannerTest, HeadingNumbersInEveryStyleWithTheirSeparators) {
  config_.level_styles[0] = {'.', NumberStyle::UpperRoman};
  config_.level_styles[1] = {0, NumberStyle::UpperAlpha};
  config_.level_styles[2] = {'-', NumberStyle::LowerRoman};
  config_.level_styles[3] = {')', NumberStyle::LowerAlpha};
  config_.toc_depth = 0;
  const std::string input =
      "<>#1 A\n<>#2 B\n<>#2 C\n<>#4 D\n<>#3 E\n<>*1 F\n<>#3 G\n"
      "<>#3\n<>#3\n<>#3\n<>#3 H\nchapter <>@.\n";
  const std::string output =
      "<b>I. A</b>\n<b>I.A B</b>\n<b>I.B C</b>\n<b>I.B0-a) D</b>\n<b>I.Bi- E</b>\n"
      "<b>II. F</b>\n<b>II.0i- G</b>\n"
      // A line end that ends a (missing) name is text: these lines stay open.
      "<b>II.0ii-\n<b>II.0iii-\n<b>II.0iv-\n<b>II.0v- H</b>\nchapter II.\n";
  EXPECT_EQ(process(input), output);
  const Counters counters{2, 0, 5, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(state_.numbering.level_counters, counters);
  EXPECT_EQ(toc_.bytes, "");
}

TEST_F(MarkerScannerTest, DecimalHeadingsUnderSkippedLevels) {
  const std::string input = "<>#1 A\n<>#1 B\n<>#1 C\n<>#1 D\n<>#3 E\n<>#2 F\n<>#9 G\n";
  const std::string output =
      "<b>1. A</b>\n<b>2. B</b>\n<b>3. C</b>\n<b>4. D</b>\n<b>4.0.1. E</b>\n<b>4.1. F</b>\n"
      "<b>4.1.0.0.0.0.0.0.1. G</b>\n";
  EXPECT_EQ(process(input), output);
  EXPECT_EQ(toc_.bytes, toc_line("1.", " A", "  1") + toc_line("2.", " B", "  1") +
                            toc_line("3.", " C", "  1") + toc_line("4.", " D", "  1") +
                            toc_line("4.", " E", "  1") + toc_line("4.1.", " F", "  1") +
                            toc_line("4.1.", " G", "  1"));
}

TEST_F(MarkerScannerTest, ChapterInsertAndCaptionsInEveryStyle) {
  struct Case {
    NumberStyle style;
    const char* output;
  };
  const Case cases[] = {
      {NumberStyle::Decimal, "4 <i>Fig 4-1: x</i>\n<b><i>Tab 4-1 y</b></i>\n"},
      {NumberStyle::UpperRoman, "IV <i>Fig IV-1: x</i>\n<b><i>Tab IV-1 y</b></i>\n"},
      {NumberStyle::LowerRoman, "iv <i>Fig iv-1: x</i>\n<b><i>Tab iv-1 y</b></i>\n"},
      {NumberStyle::UpperAlpha, "D <i>Fig D-1: x</i>\n<b><i>Tab D-1 y</b></i>\n"},
      {NumberStyle::LowerAlpha, "d <i>Fig d-1: x</i>\n<b><i>Tab d-1 y</b></i>\n"},
  };
  config_.figures_by_chapter = 1;
  config_.tables_by_chapter = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    state_ = RunState(console_);
    state_.numbering.level_counters[0] = 4;
    config_.level_styles[0].style = c.style;
    EXPECT_EQ(process("<>@ <>F x\n<>T y\n"), c.output);
  }
}

TEST_F(MarkerScannerTest, ChapterHeadingRestartsPagesAndCaptionsWithinChapters) {
  config_.chapter_page_numbering = 1;
  config_.figures_by_chapter = 1;
  config_.table_number_suffix = '.';
  config_.toc_depth = 0;
  const std::string input = "\f\f<>F a\n<>T b\n<>#1 One\n\f<>F c\n<>F d\n<>T e\n<>#1 Two\n<>F f\n";
  const std::string output =
      "\f\f<i>Fig : a</i>\n<b><i>Tab 1. b</b></i>\n<b>1. One</b>\n\f<i>Fig 1-1: c</i>\n"
      "<i>Fig 1-2: d</i>\n<b><i>Tab 2. e</b></i>\n<b>2. Two</b>\n<i>Fig 2-1: f</i>\n";
  EXPECT_EQ(process(input), output);
  EXPECT_EQ(state_.numbering.page_number, 1);
  EXPECT_EQ(state_.numbering.figure_numbers, (CaptionNumbers{2, 1}));
  EXPECT_EQ(state_.numbering.table_numbers, (CaptionNumbers{2, 0}));
  EXPECT_EQ(figures_.bytes, list_line("Fig", "0-1", " a", "     0-3") +
                                list_line("Fig", "1-1", " c", "     1-2") +
                                list_line("Fig", "1-2", " d", "     1-2") +
                                list_line("Fig", "2-1", " f", "     2-1"));
  EXPECT_EQ(tables_.bytes,
            list_line("Tab", "1", " b", "     0-3") + list_line("Tab", "2", " e", "     1-2"));
}

TEST_F(MarkerScannerTest, CaptionNumbersByChapterUseTheChapterStyle) {
  config_.level_styles[0] = {'.', NumberStyle::UpperRoman};
  config_.tables_by_chapter = 1;
  config_.toc_depth = 0;
  const std::string input = "<>#1 A\n<>#1 B\n<>#1 C\n<>t x\n<>T y\n";
  EXPECT_EQ(process(input),
            "<b>I. A</b>\n<b>II. B</b>\n<b>III. C</b>\n<b><i>Tab III-1 x</b></i>\n"
            "<b><i>Tab III-2 y</b></i>\n");
  EXPECT_EQ(tables_.bytes,
            list_line("Tab", "III-1", " x", "  1") + list_line("Tab", "III-2", " y", "  1"));
}

TEST_F(MarkerScannerTest, LineEndsOfHeadingAndCaptionLines) {
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    std::string toc;
    int page;
  };
  const Case cases[] = {
      {"line feed", "<>#1 A\nB\n", "<b>1. A</b>\nB\n", toc_line("1.", " A", "  1"), 1},
      {"carriage return and line feed", "<>#1 A\r\nB\r\n", "<b>1. A</b>\r\nB\r\n",
       toc_line("1.", " A", "  1"), 1},
      {"top-bit line ends", "<>#1 A\x8D\x8A", "<b>1. A</b>\x8D\x8A", toc_line("1.", " A", "  1"),
       1},
      {"form feed", "<>#1 A\f<>#1 B\n", "<b>1. A</b>\f<b>2. B</b>\n",
       toc_line("1.", " A", "  1") + toc_line("2.", " B", "  2"), 2},
      {"line end after lead-in is text", "<>#1 A <\rB\n", "<b>1. A <\rB</b>\n",
       toc_line("1.", " A <\rB", "  1"), 1},
      {"line end that ends a name is text", "<>#1\r\nB\n", "<b>1.\r</b>\nB\n",
       toc_line("1.", "\r", "  1"), 1},
      {"failed lead-in is captured", "<>#1 A <x B\n", "<b>1. A <x B</b>\n",
       toc_line("1.", " A <x B", "  1"), 1},
      {"invalid command ends the capture", "<>#1 A <>x B\n", "<b>1. A <>x B\n", "", 1},
      {"second heading command ends the capture", "<>#1 A <>#x B\n", "<b>1. A <>#x B\n", "", 1},
      {"chapter number ends the capture", "<>#1 A <>@ B\n", "<b>1. A 1 B\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_ = RunState(console_);
    toc_.bytes.clear();
    listings_.toc_lines = 99;
    EXPECT_EQ(process(c.input), c.output);
    EXPECT_EQ(toc_.bytes, c.toc);
    EXPECT_EQ(state_.numbering.page_number, c.page);
  }
}

// Under the UTF-8 rule a byte of 0x80 or above is text, whatever its low seven bits;
// bytes below 0x80 work as under the default rule.
TEST_F(MarkerScannerTest, Utf8RuleTakesTopBitBytesAsText) {
  struct Case {
    const char* what;
    unsigned char lead_in_1;
    unsigned char lead_in_2;
    std::string input;
    std::string seven_bits;  // the output under the default rule
    std::string utf8;        // under UTF-8/E
  };
  // "Ю" is D0 AE: under the default rule AE counts as ".", and ". . P" (AE 2E D0) as a
  // page reference to the name that follows.
  const std::string cosmonaut =
      "\xD0\x9A\xD0\xBE\xD1\x81\xD0\xBC\xD0\xBE\xD0\xBD\xD0\xB0\xD0\xB2\xD1\x82 "
      "\xD0\xAE.\xD0\x90.\xD0\x93\xD0\xB0\xD0\xB3\xD0\xB0\xD1\x80\xD0\xB8\xD0\xBD\n";
  const Case cases[] = {
      {"page reference from a UTF-8 letter", '.', '.', cosmonaut,
       "\xD0\x9A\xD0\xBE\xD1\x81\xD0\xBC\xD0\xBE\xD0\xBD\xD0\xB0\xD0\xB2\xD1\x82 "
       "\xD0\x90.\xD0\x93\xD0\xB0\xD0\xB3\xD0\xB0\xD1\x80\xD0\xB8\xD0\xBD\n",
       cosmonaut},
      {"top-bit line ends", '<', '>',
       "<>#1 A\x8D\x8A"
       "B\n",
       "<b>1. A</b>\x8D\x8A"
       "B\n",
       "<b>1. A\x8D\x8A"
       "B</b>\n"},
      {"top-bit lead-in and command", '<', '>',
       "\xBC>#1 A\n<\xBE#1 B\n<>\xA3"
       "1 C\n",
       "<b>1. A</b>\n<b>2. B</b>\n<b>3. C</b>\n",
       "\xBC>#1 A\n<\xBE#1 B\n<>\xA3"
       "1 C\n"},
      {"top-bit level digit and name", '<', '>',
       "<>#\xB1 A\n<>#1N\xC1"
       "ME x\n",
       "<b>1. A</b>\n<b>2. x</b>\n",
       "<>#\xB1 A\n<b>1.\xC1"
       "ME x</b>\n"},
      {"configured lead-in of 0x80 or above", 0xBC, 0, "\xBC#1 A\n\x3C#1 B\n",
       "\xBC#1 A\n\x3C#1 B\n", "\xBC#1 A\n\x3C#1 B\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config_.lead_in_1 = c.lead_in_1;
    config_.lead_in_2 = c.lead_in_2;
    for (const ScanRule rule : {ScanRule::LowSevenBits, ScanRule::Utf8}) {
      state_ = RunState(console_);
      symbols_.emplace(64);
      listings_.toc_lines = 99;
      name_document(c.input);
      MarkerScanner scanner(state_.numbering, config_, streams_, effects(), {rule});
      scan_document(scanner);
      EXPECT_EQ(read("IN.APN"), rule == ScanRule::Utf8 ? c.utf8 : c.seven_bits);
    }
  }
}

TEST_F(MarkerScannerTest, NamesAreDefinedAfterHeadingsAndCaptionsAndReferenced) {
  config_.figures_by_chapter = 1;
  const std::string input =
      "<>#1 One\n<>#2Sec Two\n<>FLamp A lamp\n<>TPRICE\tPrices\n"
      "See <>?sec, page <>PSEC, <>?lamp and <>?price.\n"
      "<>#1ABCDEFGHIJKL x\n<>*1abcdefghij-y\n<>? <>?abcdefghijzz.\n";
  const std::string output =
      "<b>1. One</b>\n<b>1.1. Two</b>\n<i>Fig 1-1: A lamp</i>\n<b><i>Tab 1\tPrices</b></i>\n"
      "See 1.1, page 1, 1-1 and 1.\n"
      "<b>2. x</b>\n<b>3.-y</b>\n 2.\n";
  EXPECT_EQ(process(input), output);
  const SymbolNode* sec = symbols_->find_symbol("SEC");
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(sec->kind & 0x7F, 'P');
  EXPECT_EQ(sec->numbers[0], 1);
  EXPECT_EQ(sec->numbers[1], 1);
  ASSERT_NE(symbols_->find_symbol("LAMP"), nullptr);
  EXPECT_EQ(symbols_->find_symbol("LAMP")->kind & 0x7F, 'F');
  EXPECT_EQ(symbols_->find_symbol("PRICE")->kind & 0x7F, 'T');
  // Twelve letters keep ten; ten and a "-" end there; either way the "-" is text.
  EXPECT_NE(symbols_->find_symbol("ABCDEFGHIJ"), nullptr);
  EXPECT_EQ(symbols_->size(), 4u);
  EXPECT_EQ(console_.captured(), format_message(messages::kSymbolPreviouslyDefined, "ABCDEFGHIJ",
                                                state_.input_file_name.c_str()));
  EXPECT_FALSE(state_.needs_pass_2);
  // The names straight after the markers are missing from the captured texts too.
  EXPECT_EQ(toc_.bytes, toc_line("1.", " One", "  1") + toc_line("1.1.", " Two", "  1") +
                            toc_line("2.", " x", "  1"));
  EXPECT_EQ(figures_.bytes, list_line("Fig", "1-1", " A lamp", "  1"));
  EXPECT_EQ(tables_.bytes, list_line("Tab", "1", "\tPrices", "  1"));
}

TEST_F(MarkerScannerTest, ReferenceInsideAHeadingLineEndsItsCapture) {
  EXPECT_EQ(process("<>#1X1 Intro\n<>#1 A <>?x1 B\n"), "<b>1. Intro</b>\n<b>2. A 1 B\n");
  EXPECT_EQ(toc_.bytes, toc_line("1.", " Intro", "  1"));
}

TEST_F(MarkerScannerTest, UndefinedReferenceMarksThePassOneDocumentAndIsReportedInPassTwo) {
  EXPECT_EQ(process("a<>?nope b<>Pnope\n"), "a b\n");
  EXPECT_TRUE(state_.needs_pass_2);
  EXPECT_EQ(console_.captured(), "");

  state_.pass_number = 2;
  EXPECT_EQ(process("a<>?nope b<>Pnope\n<>#1Late x\n<>F f\n<>T t\n"),
            "a b\n<b>1. x</b>\n<i>Fig 1: f</i>\n<b><i>Tab 1 t</b></i>\n");
  const std::string message =
      format_message(messages::kUndefinedSymbol, "NOPE", state_.input_file_name.c_str());
  EXPECT_EQ(console_.captured(), message + message);
  // Pass 2 defines nothing and lists nothing.
  EXPECT_EQ(symbols_->find_symbol("LATE"), nullptr);
  EXPECT_EQ(toc_.bytes, "");
  EXPECT_EQ(figures_.bytes, "");
  EXPECT_EQ(tables_.bytes, "");
}

// Markers that straddle the refill of the 4096-byte input block and the write of the
// output block, with the bulk copy of text runs in front of them.
TEST_F(MarkerScannerTest, MarkersAcrossTheBlockBoundary) {
  for (std::size_t filler = 4080; filler <= 4100; ++filler) {
    SCOPED_TRACE(filler);
    state_ = RunState(console_);
    toc_.bytes.clear();
    listings_.toc_lines = 99;
    symbols_.emplace(64);
    const std::string text(filler, 'a');
    std::string input = text;
    input.append("<>#1CH1 Title\r\nSee <>?ch1.\r\n").append(text).append("<>");
    std::string expected = text;
    expected.append("<b>1. Title</b>\r\nSee 1.\r\n").append(text).append("<>");
    EXPECT_EQ(process(input), expected);
    EXPECT_EQ(toc_.bytes, toc_line("1.", " Title", "  1"));
  }
}

// The bulk copy of text runs must give exactly what the handlers give byte by byte,
// and a recorded scan the events of the scan in hand.
TEST_F(MarkerScannerTest, BulkCopyAgreesWithTheHandlersOnRandomDocuments) {
  const char* const pieces[] = {"<",  ">",    "!",    "#", "*", "?",  "P",    "p",    "F",
                                "t",  "@",    "1",    "3", "0", " ",  "\xA0", "\r",   "\n",
                                "\f", "\x8C", "\xBC", "-", "_", "ab", "Zq",   "\xC1", "text "};
  // Whole heading and caption markers after the round's lead-in characters, so that
  // many runs of text are captured, and what may follow a lead_in_1 that is text.
  const char* const markers[] = {"#1 ", "*2", "F ", "t", "#3ab"};
  const char* const after_lone_lead_in[] = {"\r\n", "\n", "\f", "  x"};
  std::mt19937 random(5);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same documents every run
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    // Also a lead-in that is a form feed, and two equal lead-ins as in "..".
    config_.lead_in_1 = round % 7 == 3 ? '\f' : '<';
    config_.lead_in_2 = round % 5 == 0 ? 0 : round % 4 == 1 ? '<' : '>';
    config_.lead_in_3 = round % 3 == 0 ? '!' : 0;
    std::string input;
    while (input.size() < 9000) {
      const std::size_t pick = random() % (std::size(pieces) + 8);
      input += pick < std::size(pieces) ? pieces[pick] : std::string(random() % 300, 'x');
      if (pick % 4 == 0) {
        input += static_cast<char>(config_.lead_in_1);
        if (config_.lead_in_2 != 0) input += static_cast<char>(config_.lead_in_2);
        if (config_.lead_in_2 != 0 && config_.lead_in_3 != 0)
          input += static_cast<char>(config_.lead_in_3);
        input += markers[random() % std::size(markers)];
      } else if (pick % 4 == 1) {
        input += static_cast<char>(config_.lead_in_1);
        input += after_lone_lead_in[random() % std::size(after_lone_lead_in)];
      }
    }

    struct Result {
      std::string output, toc, figures, tables, console, events;
      std::int16_t page;
      Counters counters;
    };
    auto run = [&](bool bulk) {
      state_ = RunState(console_);
      console_ = Console::capturing();
      symbols_.emplace(64);
      toc_.bytes.clear();
      figures_.bytes.clear();
      tables_.bytes.clear();
      listings_.toc_lines = listings_.figure_list_lines = listings_.table_list_lines = 99;
      const std::string output = bulk ? process(input) : process_bytewise(input);
      return Result{output,
                    toc_.bytes,
                    figures_.bytes,
                    tables_.bytes,
                    console_.captured(),
                    events(),
                    state_.numbering.page_number,
                    state_.numbering.level_counters};
    };
    // Under either rule: the text rule ends captured lines where the bulk copy passes
    // a lead_in_1 as text.
    for (const bool text_rule : {false, true}) {
      SCOPED_TRACE(text_rule);
      options_.text = text_rule;
      const Result bulk = run(true);
      const Result bytewise = run(false);
      EXPECT_EQ(bulk.output, bytewise.output);
      EXPECT_EQ(bulk.toc, bytewise.toc);
      EXPECT_EQ(bulk.figures, bytewise.figures);
      EXPECT_EQ(bulk.tables, bytewise.tables);
      EXPECT_EQ(bulk.console, bytewise.console);
      EXPECT_EQ(bulk.events, bytewise.events);
      // A scan ahead, which only records, reports what the scan in hand reported.
      EXPECT_EQ(recorded_events(input), bulk.events);
      EXPECT_EQ(bulk.page, bytewise.page);
      EXPECT_EQ(bulk.counters, bytewise.counters);
    }
  }
}

// Writes down what the scanner tells it, one line per call.
class RecordingObserver final : public ScanObserver {
 public:
  void marker_started(std::uint64_t offset) override { add("started", offset); }
  void marker_refused(std::uint64_t offset, int held) override {
    add("refused", offset, std::to_string(held));
  }
  void command(std::uint64_t offset, unsigned char c) override {
    add("command", offset, std::string(1, static_cast<char>(c)));
  }
  void heading(std::uint64_t offset, int level) override {
    add("heading", offset, std::to_string(level));
  }
  void symbol_name(std::uint64_t offset, const char* name, bool definition) override {
    add(definition ? "defined" : "referenced", offset, name);
  }
  void line_closed(std::uint64_t offset) override { add("closed", offset); }

  std::vector<std::string> calls;

 private:
  void add(const char* what, std::uint64_t offset, const std::string& detail = "") {
    calls.push_back(std::string(what) + " " + std::to_string(offset) +
                    (detail.empty() ? "" : " " + detail));
  }
};

TEST_F(MarkerScannerTest, ObserverHearsEveryMarkerAtItsOffsetAndMemoryInputWritesNothing) {
  const std::string document = "<>#1intro Head\n<>?intro <> x<>  y<>Ffig Cap\n<>@<>Pnone.<>#x<> ";
  name_document("");
  std::filesystem::remove(path("IN.DOC"));
  RecordingObserver observer;
  MarkerScanner scanner(state_.numbering, config_, streams_, effects());
  scanner.set_observer(&observer);
  streams_.open_memory_input(
      std::span(reinterpret_cast<const unsigned char*>(document.data()), document.size()));
  scanner.scan_open_document();
  streams_.close_document_streams();
  EXPECT_EQ(observer.calls,
            (std::vector<std::string>{
                "started 0",    "heading 3 1",    "defined 9 INTRO",     "closed 14",
                "started 15",   "command 17 ?",   "referenced 23 INTRO", "started 24",
                "refused 27 2", "started 28",     "refused 32 2",        "started 33",
                "command 35 F", "defined 39 FIG", "closed 43",           "started 44",
                "command 46 @", "started 47",     "command 49 P",        "referenced 54 NONE",
                "started 55",   "refused 58 3",   "started 59",          "refused 62 2"}));
  EXPECT_EQ(streams_.input_offset(), document.size());
  EXPECT_FALSE(std::filesystem::exists(path("IN.APN")));
  // The run went on as without an observer: the listings got their entries.
  EXPECT_NE(toc_.bytes.find("Head"), std::string::npos);
  EXPECT_NE(figures_.bytes.find("Cap"), std::string::npos);
}

TEST_F(MarkerScannerTest, ALoneLeadInIsTextAtOnceAndNoMarkerToTheObserver) {
  name_document("a<b <<>@ <");
  RecordingObserver observer;
  MarkerScanner scanner(state_.numbering, config_, streams_, effects());
  scanner.set_observer(&observer);
  scan_document(scanner);
  // "<b" is text; "<<" starts a marker and again at the second "<"; the last "<",
  // at the end, begins a marker that the end refuses.
  EXPECT_EQ(observer.calls, (std::vector<std::string>{"started 4", "started 5", "command 7 @",
                                                      "started 9", "refused 10 1"}));
  EXPECT_EQ(read("IN.APN"), "a<b <0 <");
}

TEST_F(MarkerScannerTest, OffsetsCountTheBlocksReadBefore) {
  const std::string document = std::string(2 * DocumentStreams::kBlockSize + 5, 'x') + "<>@";
  name_document(document);
  RecordingObserver observer;
  MarkerScanner scanner(state_.numbering, config_, streams_, effects());
  scanner.set_observer(&observer);
  scan_document(scanner);
  EXPECT_EQ(observer.calls, (std::vector<std::string>{"started 8197", "command 8199 @"}));
  EXPECT_EQ(read("IN.APN"), std::string(8197, 'x') + "0");
}

}  // namespace
}  // namespace kelvidor
