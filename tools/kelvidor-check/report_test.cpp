/*
 * Checks each form in which findings leave the checker: plain text, the summary counts, JSON and
 * SARIF, with the URI, column and fingerprint helpers behind them. Most tests start from the four
 * findings of sample() and pick them out by position, so their order there is part of what is
 * tested. Text is compared byte for byte, while JSON and SARIF are parsed again first, so that the
 * order of keys and the white space do not count.
 */
#include "report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "findings.hpp"

namespace kelvidor::check {
namespace {

using nlohmann::json;

// Four findings that differ in what a report must handle: one with a fix, one with a note in
// another file, a plain warning, and one about a whole file, which has no line or column. Tests
// index this list from 0 to 3 and also expect its order in the output, so a new finding belongs at
// the end.
std::vector<Diagnostic> sample() {
  Diagnostic twice =
      make_diagnostic(rules::kDuplicateSymbol, {"my doc.txt", 9, 1},
                      "symbol 'intro' is defined again; the first definition counts", "intro");
  // The note lies in CH1.DOC while its finding lies in "my doc.txt", which shows whether a report
  // gives a note its own place instead of the finding's.
  twice.notes.push_back({{"CH1.DOC", 1, 5}, "the first definition of 'intro', which counts"});
  Diagnostic undefined = make_diagnostic(rules::kUndefinedSymbol, {"CH1.DOC", 3, 7},
                                         "undefined symbol 'tool'; did you mean 'tools'?", "tool");
  // The fix covers columns 7 to 11, the end not included: the four letters of 'tool'. The finding
  // itself gives no end column, so the two ranges differ in the reports.
  undefined.fixes.push_back({"replace 'tool' with 'tools'", {"CH1.DOC", 3, 7, 11}, 40, 4, "tools",
                             true});
  return {
      undefined,
      twice,
      make_diagnostic(rules::kUnusedSymbol, {"CH2.DOC", 2, 4},
                      "symbol 'why' is defined and never referenced", "why"),
      make_diagnostic(rules::kUnreadableFile, {"VRX.CFG"},
                      "cannot read the configuration: No such file or directory"),
  };
}

TEST(TextReport, CompilerStyleLinesWithTheirCodesAndNotes) {
  // Without the caret there are no source lines, so each finding is one line with its notes
  // directly after it, before the next finding.
  EXPECT_EQ(text_report(sample(), {false, false}),
            "CH1.DOC:3:7: error: undefined symbol 'tool'; did you mean 'tools'? "
            "[undefined-symbol]\n"
            "my doc.txt:9:1: error: symbol 'intro' is defined again; the first definition "
            "counts [duplicate-symbol]\n"
            "CH1.DOC:1:5: note: the first definition of 'intro', which counts\n"
            "CH2.DOC:2:4: warning: symbol 'why' is defined and never referenced "
            "[unused-symbol]\n"
            "VRX.CFG: error: cannot read the configuration: No such file or directory "
            "[unreadable-file]\n");
}

// The line under a finding, a caret under its column, the range underlined and the
// text of a fix under that; tabs and UTF-8 characters keep the caret in place.
TEST(TextReport, SourceLineCaretRangeAndFix) {
  // The tab is column 1, so 'tool' starts at column 9 and ends before 13. The caret line must copy
  // the tab and add seven spaces for columns 2 to 8; a space in place of the tab would shift the
  // caret on a terminal.
  std::vector<Diagnostic> list = sample();
  list.resize(1);
  list[0].location.line_text = "\tSee ..?tool here";
  list[0].location.column = 9;
  list[0].location.end_column = 13;
  // The fix moves with the finding, so its text is expected right under the caret.
  list[0].fixes[0].location = list[0].location;
  // Each of the two accented letters takes two bytes, so the range from byte 7 to byte 11 starts
  // after four characters: the caret gets four spaces, not six.
  Diagnostic utf8 = make_diagnostic(rules::kLostBlank, {"CH1.DOC", 4, 7, 11, "\xC3\xA9t\xC3\xA9 ..  y"},
                                    "lost");
  list.push_back(utf8);
  EXPECT_EQ(text_report(list, {true, false}),
            "CH1.DOC:3:9: error: undefined symbol 'tool'; did you mean 'tools'? "
            "[undefined-symbol]\n"
            "\tSee ..?tool here\n"
            "\t       ^~~~\n"
            "\t       tools\n"
            "CH1.DOC:4:7: warning: lost [lost-blank]\n"
            "\xC3\xA9t\xC3\xA9 ..  y\n"
            "    ^~~~\n");
  // With colours, as on a terminal.
  list.resize(1);
  // With the fix gone the caret line is the last one, so the expected text shows the colours of
  // the place, the severity, the message and the caret alone.
  list[0].fixes.clear();
  EXPECT_EQ(text_report(list, {true, true}),
            "\x1b[1mCH1.DOC:3:9: \x1b[1;31merror:\x1b[0m \x1b[1mundefined symbol 'tool'; did "
            "you mean 'tools'? [undefined-symbol]\x1b[0m\n"
            "\tSee ..?tool here\n"
            "\t       \x1b[1;32m^~~~\x1b[0m\n");
}

TEST(SummaryText, CountsAndTheLevelsUsed) {
  Summary summary;
  summary.documents = 3;
  // The other six levels stay 0. The total is 2 + 0 + 4 = 6; level 2 is still printed with its 0
  // because level 3 is used, and nothing is printed below level 3.
  summary.headings = {2, 0, 4};
  summary.figures = 1;
  summary.symbols = 5;
  summary.references = 7;
  summary.forward_references = 2;
  summary.pages = 9;
  EXPECT_EQ(summary_text(summary),
            "documents: 3\nheadings: 6\nheadings at level 1: 2\nheadings at level 2: 0\n"
            "headings at level 3: 4\nfigures: 1\ntables: 0\nsymbols: 5\nreferences: 7\n"
            "forward references: 2\npages: 9\n");
}

TEST(JsonReport, OneObjectPerFindingWithEveryField) {
  const json report = json::parse(json_report(sample(), std::nullopt));
  EXPECT_EQ(report["tool"], "kelvidor-check");
  EXPECT_EQ(report["version"], KELVIDOR_VERSION);
  EXPECT_FALSE(report.contains("summary"));
  const json& list = report["diagnostics"];
  ASSERT_EQ(list.size(), 4u);
  // The whole object is compared, so an extra or a missing key fails too. The end column is 8
  // because a finding without an end covers one column; the fix keeps its own end, 11.
  EXPECT_EQ(list[0], json::parse(R"({"file": "CH1.DOC", "line": 3, "column": 7,
      "end_column": 8, "severity": "error", "code": "undefined-symbol",
      "message": "undefined symbol 'tool'; did you mean 'tools'?", "symbol": "tool",
      "notes": [], "fixes": [{"description": "replace 'tool' with 'tools'", "file": "CH1.DOC",
      "line": 3, "column": 7, "end_column": 11, "replacement": "tools", "safe": true}]})"));
  EXPECT_EQ(list[1]["notes"], json::parse(R"([{"file": "CH1.DOC", "line": 1, "column": 5,
      "end_column": 6, "message": "the first definition of 'intro', which counts"}])"));
  EXPECT_EQ(list[2]["severity"], "warning");
  // A finding about a whole file keeps the "line" key with 0, and one made without a symbol gives
  // null for it.
  EXPECT_EQ(list[3]["line"], 0);
  EXPECT_TRUE(list[3]["symbol"].is_null());
  Summary summary;
  summary.documents = 2;
  // No findings and a summary still make a complete object.
  EXPECT_EQ(json::parse(json_report({}, summary))["summary"]["documents"], 2);
}

SarifRun sarif_run() {
  SarifRun run;
  // The root has to be an absolute path, and the current folder is one on whatever machine the
  // test runs.
  run.source_root = std::filesystem::current_path().string();
  run.exit_status = 1;
  return run;
}

// Parsing is a check in itself: json::parse throws on a log that is not well-formed, which fails
// the calling test.
json sarif_of(const std::vector<Diagnostic>& list) {
  return json::parse(sarif_report(list, std::nullopt, sarif_run()));
}

// The properties SARIF 2.1.0 requires of a log, a run, its tool and each result, and
// what code-scanning services read: rule help, relative URIs, fingerprints, fixes.
TEST(SarifReport, HasWhatCodeScanningReads) {
  const json log = sarif_of(sample());
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_EQ(log["runs"].size(), 1u);
  const json& run = log["runs"][0];
  const json& driver = run["tool"]["driver"];
  EXPECT_EQ(driver["name"], "kelvidor-check");
  EXPECT_EQ(driver["version"], KELVIDOR_VERSION);
  // The rules the results name, each once, in the order of the list, with its help.
  const std::vector<const Rule*> named = {&rules::kUndefinedSymbol, &rules::kDuplicateSymbol,
                                          &rules::kUnreadableFile, &rules::kUnusedSymbol};
  // This stops the test when the counts differ, so that the loop cannot index past the end of the
  // rules.
  ASSERT_EQ(driver["rules"].size(), named.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    const Rule& rule = *named[i];
    SCOPED_TRACE(rule.code);
    const json& entry = driver["rules"][i];
    EXPECT_EQ(entry["id"], rule.code);
    EXPECT_EQ(entry["shortDescription"]["text"], rule.summary);
    EXPECT_EQ(entry["fullDescription"]["text"], rule_description(rule));
    EXPECT_EQ(entry["help"]["markdown"], rule_page(rule));
    EXPECT_EQ(entry["helpUri"], "file:///usr/share/doc/kelvidor/rules/" + std::string(rule.code) + ".md");
    EXPECT_EQ(entry["defaultConfiguration"]["level"], severity_name(rule.severity));
  }
  EXPECT_EQ(run["columnKind"], "unicodeCodePoints");
  std::string root = std::filesystem::current_path().string();
  // A base URI has to end in a slash, or relative URIs would resolve beside the folder instead of
  // inside it.
  if (root.back() != '/') root += '/';
  EXPECT_EQ(run["originalUriBaseIds"]["%SRCROOT%"]["uri"], "file://" + file_uri(root));
  // Exit status 1 still counts as a successful execution: the run did its work and reported
  // findings.
  EXPECT_EQ(run["invocations"],
            json::parse(R"([{"executionSuccessful": true, "exitCode": 1}])"));
  const json& results = run["results"];
  ASSERT_EQ(results.size(), 4u);
  const char* levels[] = {"error", "error", "warning", "error"};
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    const json& result = results[i];
    // The rules are not in the order of the results: the unused symbol is result 2 but rule 3, and
    // the unreadable file is result 3 but rule 2. A ruleIndex that merely copied the result's
    // position would fail here.
    EXPECT_EQ(driver["rules"][result["ruleIndex"].get<std::size_t>()]["id"], result["ruleId"]);
    EXPECT_EQ(result["level"], levels[i]);
    ASSERT_EQ(result["locations"].size(), 1u);
    const json& physical = result["locations"][0]["physicalLocation"];
    EXPECT_EQ(physical["artifactLocation"]["uriBaseId"], "%SRCROOT%");
    // A finding about a whole file has no region.
    EXPECT_EQ(physical.contains("region"), i < 3);
    EXPECT_TRUE(result["partialFingerprints"]["kelvidorLineHash/v1"].is_string());
  }
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"],
            json::parse(R"({"startLine": 3, "startColumn": 7, "endColumn": 8})"));
  EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "my%20doc.txt");
  // The notes of a finding become its related locations, each with its own message and region.
  const json& related = results[1]["relatedLocations"];
  ASSERT_EQ(related.size(), 1u);
  EXPECT_EQ(related[0]["message"]["text"], "the first definition of 'intro', which counts");
  EXPECT_EQ(related[0]["physicalLocation"]["region"]["startLine"], 1);
  EXPECT_EQ(results[0]["fixes"], json::parse(R"([{"description": {"text":
      "replace 'tool' with 'tools'"}, "artifactChanges": [{"artifactLocation": {"uri":
      "CH1.DOC", "uriBaseId": "%SRCROOT%"}, "replacements": [{"deletedRegion": {"startLine": 3,
      "startColumn": 7, "endColumn": 11}, "insertedContent": {"text": "tools"}}]}]}])"));
  // A finding without fixes leaves the key out, unlike "notes" in the JSON report, which is there
  // as an empty array.
  EXPECT_FALSE(results[1].contains("fixes"));
}

// Every rule of the list found, last first, then every other one alone: each result's
// ruleIndex is the place of its own rule in the log's list, whichever rules it holds.
TEST(SarifReport, EachRuleIndexPointsAtItsOwnRule) {
  // The findings run against the order of the rule list, so the position of a result cannot pass
  // for the position of its rule.
  std::vector<Diagnostic> every;
  for (auto rule = kRules.rbegin(); rule != kRules.rend(); ++rule) {
    every.push_back(make_diagnostic(*rule, {"CH1.DOC", 1, 1}, "found"));
  }
  std::vector<std::vector<Diagnostic>> logs = {every};
  // Starting at 1 matters: in a log with a single rule its index must be 0, so an index taken from
  // the full rule list would be wrong in each of these logs.
  for (std::size_t i = 1; i < kRules.size(); i += 2) {
    logs.push_back({make_diagnostic(kRules[i], {"CH1.DOC", 1, 1}, "found")});
  }
  for (const std::vector<Diagnostic>& list : logs) {
    const json log = sarif_of(list);
    const json& driver = log["runs"][0]["tool"]["driver"];
    const json& results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), list.size());
    // Each rule occurs once in a list, so there are as many rules as findings.
    EXPECT_EQ(driver["rules"].size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(list[i].rule->code);
      const std::size_t index = results[i]["ruleIndex"].get<std::size_t>();
      ASSERT_LT(index, driver["rules"].size());
      EXPECT_EQ(driver["rules"][index]["id"], list[i].rule->code);
      EXPECT_EQ(results[i]["ruleId"], list[i].rule->code);
    }
  }
}

TEST(SarifReport, ColumnsInCodePointsAndFilesOutsideTheRootAbsolute) {
  // Bytes 7 to 11 become code points 5 to 9, since two letters before the range take two bytes
  // each. The file lies outside the source root, so its URI is absolute and has no uriBaseId.
  Diagnostic diagnostic = make_diagnostic(rules::kLostBlank, {"/elsewhere/A.DOC", 1, 7, 11,
                                                              "\xC3\xA9t\xC3\xA9 ..  y"},
                                          "lost");
  const json log = sarif_of({diagnostic});
  const json& physical = log["runs"][0]["results"][0]["locations"][0]["physicalLocation"];
  EXPECT_EQ(physical["artifactLocation"], json::parse(R"({"uri": "file:///elsewhere/A.DOC"})"));
  EXPECT_EQ(physical["region"],
            json::parse(R"({"startLine": 1, "startColumn": 5, "endColumn": 9})"));
  // Byte column 4 is just past the text: the accented letter counts one and the stray byte one,
  // which gives 2 + 1 = 3.
  EXPECT_EQ(code_point_column("\xC3\xA9\xFF", 4), 3u);  // a byte of no character counts one
}

// A fingerprint depends on the rule, the file, the line's text and the how-many-th
// such finding it is, never on the line number: moved lines keep it.
TEST(SarifReport, FingerprintsStayWhenLinesMove) {
  const auto fingerprints = [](std::uint64_t first_line) {
    std::vector<Diagnostic> list;
    for (std::uint64_t i = 0; i < 3; ++i) {
      list.push_back(make_diagnostic(rules::kUnusedSymbol,
                                     {"CH1.DOC", first_line + (i == 2 ? 5 : 0), 5, 10,
                                      i == 1 ? "..#1other" : "..#1intro Intro"},
                                     "unused", "intro"));
    }
    std::vector<std::string> hashes;
    const json log = sarif_of(list);
    for (const json& result : log["runs"][0]["results"]) {
      hashes.push_back(result["partialFingerprints"]["kelvidorLineHash/v1"]);
    }
    return hashes;
  };
  const std::vector<std::string> before = fingerprints(3);
  EXPECT_EQ(fingerprints(40), before);
  // Rule, file, line number and symbol are the same here, so only the text of the line can make
  // the difference.
  EXPECT_NE(before[0], before[1]);
  // One text twice: told apart by the occurrence.
  EXPECT_EQ(before[0].substr(0, 17), before[2].substr(0, 17));
  // A fingerprint is 16 hexadecimal digits, a colon and the occurrence, counted from 1. The first
  // 17 characters therefore include the colon, and position 16 is where it stands.
  EXPECT_EQ(before[0].substr(16), ":1");
  EXPECT_EQ(before[2].substr(16), ":2");
}

TEST(FileUri, KeepsPathsAndEncodesTheRest) {
  EXPECT_EQ(file_uri("docs/CH1.DOC"), "docs/CH1.DOC");
  // A percent sign in the name becomes %25, so it cannot be read as the start of an escape. The
  // accented letter is encoded byte by byte, as %C3%A9.
  EXPECT_EQ(file_uri("a b%\\c\xC3\xA9"), "a%20b%25%5Cc%C3%A9");
}

TEST(Reports, TextThatIsNotUtf8IsReplacedNotRefused) {
  std::vector<Diagnostic> list = sample();
  // The byte E9 opens a three-byte sequence in UTF-8, which the full stop after it does not
  // continue. It must come out as U+FFFD, the bytes EF BF BD, with the rest of the name unchanged.
  list[0].location.file = "CH\xE9.DOC";
  const json report = json::parse(json_report(list, std::nullopt));
  EXPECT_EQ(report["diagnostics"][0]["file"], "CH\xEF\xBF\xBD.DOC");
}

}  // namespace
}  // namespace kelvidor::check
