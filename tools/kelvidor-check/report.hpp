#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// How the text form looks: the source line with a caret under the range (and the
// text of each fix under that), and the colours of a terminal.
struct TextStyle {
  bool caret = true;
  bool colour = false;
};

// "FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE]" lines, each followed by the source
// line with a caret, then its notes; "FILE: SEVERITY: MESSAGE [CODE]" for a finding
// about a whole file.
std::string text_report(const std::vector<Diagnostic>& diagnostics, const TextStyle& style);

// What a SARIF log says of the run besides its results.
struct SarifRun {
  // The folder that %SRCROOT% stands for, absolute; file URIs are relative to it.
  std::string source_root;
  int exit_status = 0;
};

// "documents: 3" and so on, one count a line; the headings of each level down to the
// deepest one used.
std::string summary_text(const Summary& summary);

// One JSON object: the tool, its version, "diagnostics" (one object per finding, with
// file, line, column, end_column, severity, code, message, symbol, notes and fixes)
// and, when given, "summary".
std::string json_report(const std::vector<Diagnostic>& diagnostics,
                        const std::optional<Summary>& summary);

// A SARIF 2.1.0 log with one run: the tool with the rules its results name, each with
// its help, a result per
// finding (with fingerprints that stay when lines move, and fixes), the invocation.
std::string sarif_report(const std::vector<Diagnostic>& diagnostics,
                         const std::optional<Summary>& summary, const SarifRun& run);

// The column of a 1-based byte column in Unicode code points, from 1: each character
// of a well-formed UTF-8 sequence counts one, as does each byte of none.
std::uint64_t code_point_column(std::string_view line, std::uint64_t byte_column);

// The stable part of a finding's identity: a hash of its rule, its file and the text
// of its line, as 16 hexadecimal digits.
std::string line_hash(const Diagnostic& diagnostic);

// A relative URI reference for a file name: bytes other than letters, digits, "-._~"
// and "/" percent-encoded, so "my doc.txt" becomes "my%20doc.txt".
std::string file_uri(const std::string& name);

}  // namespace kelvidor::check
