#include "report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "findings.hpp"

namespace kelvidor::check {
namespace {

using nlohmann::json;

std::vector<Diagnostic> sample() {
  Diagnostic twice =
      make_diagnostic(rules::kDuplicateSymbol, {"my doc.txt", 9, 1},
                      "symbol 'intro' is defined again; the first definition counts", "intro");
  twice.notes.push_back({{"CH1.DOC", 1, 5}, "the first definition of 'intro', which counts"});
  return {
      make_diagnostic(rules::kUndefinedSymbol, {"CH1.DOC", 3, 7},
                      "undefined symbol 'tool'; did you mean 'tools'?", "tool"),
      twice,
      make_diagnostic(rules::kUnusedSymbol, {"CH2.DOC", 2, 4},
                      "symbol 'why' is defined and never referenced", "why"),
      make_diagnostic(rules::kUnreadableFile, {"VRX.CFG"},
                      "cannot read the configuration: No such file or directory"),
  };
}

TEST(TextReport, CompilerStyleLinesWithTheirNotes) {
  EXPECT_EQ(text_report(sample()),
            "CH1.DOC:3:7: error: undefined symbol 'tool'; did you mean 'tools'?\n"
            "my doc.txt:9:1: error: symbol 'intro' is defined again; the first definition "
            "counts\n"
            "CH1.DOC:1:5: note: the first definition of 'intro', which counts\n"
            "CH2.DOC:2:4: warning: symbol 'why' is defined and never referenced\n"
            "VRX.CFG: error: cannot read the configuration: No such file or directory\n");
}

TEST(SummaryText, CountsAndTheLevelsUsed) {
  Summary summary;
  summary.documents = 3;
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
  EXPECT_EQ(list[0], json::parse(R"({"file": "CH1.DOC", "line": 3, "column": 7,
      "severity": "error", "code": "undefined-symbol",
      "message": "undefined symbol 'tool'; did you mean 'tools'?", "symbol": "tool",
      "notes": []})"));
  EXPECT_EQ(list[1]["notes"], json::parse(R"([{"file": "CH1.DOC", "line": 1, "column": 5,
      "message": "the first definition of 'intro', which counts"}])"));
  EXPECT_EQ(list[2]["severity"], "warning");
  EXPECT_EQ(list[3]["line"], 0);
  EXPECT_TRUE(list[3]["symbol"].is_null());
  Summary summary;
  summary.documents = 2;
  EXPECT_EQ(json::parse(json_report({}, summary))["summary"]["documents"], 2);
}

// The properties SARIF 2.1.0 requires of a log, a run, its tool and each result, and
// the location fields code-scanning services read.
TEST(SarifReport, HasWhatSarif210Requires) {
  const json log = json::parse(sarif_report(sample(), std::nullopt));
  EXPECT_EQ(log["version"], "2.1.0");
  EXPECT_EQ(log["$schema"], "https://json.schemastore.org/sarif-2.1.0.json");
  ASSERT_TRUE(log["runs"].is_array());
  ASSERT_EQ(log["runs"].size(), 1u);
  const json& run = log["runs"][0];
  const json& driver = run["tool"]["driver"];
  EXPECT_EQ(driver["name"], "kelvidor-check");
  EXPECT_EQ(driver["version"], KELVIDOR_VERSION);
  // The rules the results name, each once, in the order of the table.
  ASSERT_EQ(driver["rules"].size(), 4u);
  const char* ids[] = {"undefined-symbol", "duplicate-symbol", "unreadable-file", "unused-symbol"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(driver["rules"][i]["id"], ids[i]);
    EXPECT_TRUE(driver["rules"][i]["shortDescription"]["text"].is_string());
  }
  const json& results = run["results"];
  ASSERT_EQ(results.size(), 4u);
  const char* levels[] = {"error", "error", "warning", "error"};
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    const json& result = results[i];
    ASSERT_TRUE(result["ruleId"].is_string());
    // ruleIndex points at the rule with that id.
    EXPECT_EQ(driver["rules"][result["ruleIndex"].get<std::size_t>()]["id"], result["ruleId"]);
    EXPECT_EQ(result["level"], levels[i]);
    EXPECT_TRUE(result["message"]["text"].is_string());
    ASSERT_EQ(result["locations"].size(), 1u);
    const json& physical = result["locations"][0]["physicalLocation"];
    EXPECT_TRUE(physical["artifactLocation"]["uri"].is_string());
    if (i < 3) {
      EXPECT_GE(physical["region"]["startLine"].get<int>(), 1);
      EXPECT_GE(physical["region"]["startColumn"].get<int>(), 1);
    } else {
      // A finding about a whole file has no region.
      EXPECT_FALSE(physical.contains("region"));
    }
  }
  EXPECT_EQ(results[0]["ruleId"], "undefined-symbol");
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"],
            json::parse(R"({"startLine": 3, "startColumn": 7})"));
  EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "my%20doc.txt");
  const json& related = results[1]["relatedLocations"];
  ASSERT_EQ(related.size(), 1u);
  EXPECT_EQ(related[0]["message"]["text"], "the first definition of 'intro', which counts");
  EXPECT_EQ(related[0]["physicalLocation"]["region"]["startLine"], 1);
}

TEST(FileUri, KeepsPathsAndEncodesTheRest) {
  EXPECT_EQ(file_uri("docs/CH1.DOC"), "docs/CH1.DOC");
  EXPECT_EQ(file_uri("a b%\\c\xC3\xA9"), "a%20b%25%5Cc%C3%A9");
}

TEST(Reports, TextThatIsNotUtf8IsReplacedNotRefused) {
  std::vector<Diagnostic> list = sample();
  list[0].location.file = "CH\xE9.DOC";
  const json report = json::parse(json_report(list, std::nullopt));
  EXPECT_EQ(report["diagnostics"][0]["file"], "CH\xEF\xBF\xBD.DOC");
}

}  // namespace
}  // namespace kelvidor::check
