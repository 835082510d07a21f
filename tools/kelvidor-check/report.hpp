#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostic.hpp"

namespace kelvidor::check {

// The counts --summary gives: what a proof-reader checks a book against.
struct Summary {
  std::uint64_t documents = 0;
  std::array<std::uint64_t, 9> headings{};  // index 0: level 1
  std::uint64_t figures = 0;
  std::uint64_t tables = 0;
  std::uint64_t symbols = 0;  // defined, each name once
  std::uint64_t references = 0;
  std::uint64_t forward_references = 0;
  std::uint64_t pages = 0;  // one more than the form feeds counted
};

// "FILE:LINE:COLUMN: SEVERITY: MESSAGE" lines, each followed by its notes; "FILE:
// SEVERITY: MESSAGE" for a finding about a whole file.
std::string text_report(const std::vector<Diagnostic>& diagnostics);

// "documents: 3" and so on, one count a line; the headings of each level down to the
// deepest one used.
std::string summary_text(const Summary& summary);

// One JSON object: the tool, its version, "diagnostics" (one object per finding, with
// file, line, column, severity, code, message, symbol and notes) and, when given,
// "summary".
std::string json_report(const std::vector<Diagnostic>& diagnostics,
                        const std::optional<Summary>& summary);

// A SARIF 2.1.0 log with one run: the tool with its rules, and a result per finding.
std::string sarif_report(const std::vector<Diagnostic>& diagnostics,
                         const std::optional<Summary>& summary);

// A relative URI reference for a file name: bytes other than letters, digits, "-._~"
// and "/" percent-encoded, so "my doc.txt" becomes "my%20doc.txt".
std::string file_uri(const std::string& name);

}  // namespace kelvidor::check
