/*
 * Turns a list of findings, and counts where the caller wants them, into a finished string:
 * compiler-style text, plain JSON or a SARIF log. Writing that string out is left to the caller.
 * Text goes through TextWriter, which appends each finding and its notes to one buffer; the two
 * JSON forms build an ordered tree and print it through dump, so keys come out in the order they
 * are set. Columns arrive as 1-based byte columns: plain JSON passes them on, the text form turns
 * them into blanks under the source line, and SARIF converts them with code_point_column. In the
 * SARIF form the rule list has to be built before the results, because each result refers to its
 * rule by position in that list.
 */
#include "report.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <tuple>

#include "utf8.hpp"

namespace kelvidor::check {

namespace {

using nlohmann::ordered_json;

// Serves both as the uriBaseId of each relative file and as the key in originalUriBaseIds; a
// reader resolves one through the other, so the two must stay the same text.
constexpr std::string_view kSourceRoot = "%SRCROOT%";
// Readers compare fingerprints stored under the same key from run to run. A change to what
// line_hash mixes in, or to the hash:occurrence form, makes the old values incomparable and calls
// for a new key.
constexpr std::string_view kFingerprint = "kelvidorLineHash/v1";

// The colours of the text form on a terminal, as compilers use them.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kGreen = "\x1b[1;32m";

// The switch has no default label, so a compiler can warn when a new severity is not handled. Note
// leaves the switch and takes the colour at the end.
std::string_view severity_colour(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "\x1b[1;31m";
    case Severity::Warning:
      return "\x1b[1;35m";
    case Severity::Note:
      break;
  }
  return "\x1b[1;36m";
}

std::string location_text(const Location& location) {
  if (location.line == 0) return location.file;
  return location.file + ":" + std::to_string(location.line) + ":" +
         std::to_string(location.column);
}

// Appends findings to a string it does not own. Both the string and the style are held by
// reference and must outlive the writer.
class TextWriter {
 public:
  TextWriter(std::string& out, const TextStyle& style) : out_(out), style_(style) {}

  // Prints a diagnostic or one of its notes. A note has no rule, so it passes a null pointer and
  // the bracketed code is left out.
  void finding(const Location& location, Severity severity, const std::string& message,
               const Rule* rule, const std::vector<Fix>& fixes) {
    paint(kBold);
    out_ += location_text(location);
    out_ += ": ";
    paint(severity_colour(severity));
    out_ += severity_name(severity);
    out_ += ":";
    // Bold alone does not clear a colour: without this reset the message would keep the colour of
    // the severity.
    paint(kReset);
    out_ += " ";
    paint(kBold);
    out_ += message;
    if (rule != nullptr) {
      out_ += " [";
      out_ += rule->code;
      out_ += "]";
    }
    paint(kReset);
    out_ += '\n';
    // A finding on a whole file, or one whose line text is empty, has nothing for a caret to point
    // at and stays a single line.
    if (style_.caret && location.line != 0 && !location.line_text.empty()) {
      source(location, fixes);
    }
  }

 private:
  void paint(std::string_view colour) {
    if (style_.colour) out_ += colour;
  }

  // The line as it stands, with control bytes shown as blanks so that the caret lines
  // up; tabs stay tabs, in the line and in what goes under it.
  void source(const Location& location, const std::vector<Fix>& fixes) {
    const std::string& line = location.line_text;
    for (const char c : line) {
      // The cast matters where char is signed: a byte from 0x80 up would be negative, compare
      // below 0x20 and be blanked, which would destroy UTF-8 text.
      out_ += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
    }
    out_ += '\n';
    // The caret may stand at most one place after the last byte, where a missing character would
    // be: column 9 on the line "abc" becomes 4.
    const std::uint64_t column = std::min<std::uint64_t>(location.column, line.size() + 1);
    // The end is exclusive and is raised to at least one past the caret, so a missing or backward
    // end column still gives a caret alone.
    const std::uint64_t end = std::max(location.end_column, column + 1);
    std::string marks = indent(line, column);
    paint_into(marks, kGreen);
    marks += '^';
    // The 1-based column of the caret is also the 0-based index of the byte after it, so the
    // tildes start there. Columns 3 to 6 visit the bytes 3 and 4 and give "^~~", under columns 3,
    // 4 and 5. The second bound lets at most one tilde stand past the end of the line.
    for (std::uint64_t at = column; at + 1 < end && at <= line.size(); ++at) {
      if (!continuation(line, at)) marks += '~';
    }
    paint_into(marks, kReset);
    out_ += marks;
    out_ += '\n';
    for (const Fix& fix : fixes) {
      // Only a replacement for the line just printed can be shown under it, and a pure deletion
      // has no text to show.
      if (fix.location.line != location.line || fix.replacement.empty()) continue;
      // The replacement starts under its own column, which need not be the caret's, with the same
      // limit of one place past the line.
      std::string text = indent(line, std::min<std::uint64_t>(fix.location.column, line.size() + 1));
      paint_into(text, kGreen);
      text += fix.replacement;
      paint_into(text, kReset);
      out_ += text;
      out_ += '\n';
    }
  }

  void paint_into(std::string& text, std::string_view colour) const {
    if (style_.colour) text += colour;
  }

  // Whether the byte at the 0-based `at` continues a UTF-8 character: it takes no
  // column of its own.
  static bool continuation(const std::string& line, std::uint64_t at) {
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(line.data()),
                                               line.size());
    const auto i = static_cast<std::size_t>(at);
    // The bit test alone is not enough: in an 8-bit code page a byte such as 0xA9 can be a
    // character by itself and then needs its own column. The range check comes first because
    // callers may ask about the place just past the line.
    return i < bytes.size() && (bytes[i] & 0xC0) == 0x80 && in_utf8_character(bytes, i);
  }

  // What stands under the bytes before the 1-based `column`: a tab under a tab, one
  // blank under each character.
  static std::string indent(const std::string& line, std::uint64_t column) {
    std::string text;
    // Column 1 yields nothing. For a tab, the two bytes C3 A9 and then x, the x is at column 4:
    // the three bytes before it give a tab, one blank and nothing, so the caret lands under the x.
    for (std::uint64_t at = 0; at + 1 < column && at < line.size(); ++at) {
      if (line[at] == '\t') {
        text += '\t';
      } else if (!continuation(line, at)) {
        text += ' ';
      }
    }
    return text;
  }

  std::string& out_;
  const TextStyle& style_;
};

// Shared by both JSON forms: the plain report has it under "summary", SARIF inside the run's
// "properties". A renamed key changes both.
ordered_json summary_json(const Summary& summary) {
  return {
      {"documents", summary.documents},
      {"headings", summary.headings},
      {"figures", summary.figures},
      {"tables", summary.tables},
      {"symbols", summary.symbols},
      {"references", summary.references},
      {"forward_references", summary.forward_references},
      {"pages", summary.pages},
  };
}

// Text that is not UTF-8 (a file name in an 8-bit code page) is written with U+FFFD in
// place of the bytes that are not.
std::string dump(const ordered_json& json) {
  // The handler is named because the library's default one throws on invalid UTF-8, which would
  // lose the whole report. The false keeps valid non-ASCII characters as they are instead of
  // escaping them.
  return json.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

// The columns stay byte columns here, unlike those of the same fix in sarif_fixes.
ordered_json fix_json(const Fix& fix) {
  return {
      {"description", fix.description},
      {"file", fix.location.file},
      {"line", fix.location.line},
      {"column", fix.location.column},
      {"end_column", fix.location.end_column},
      {"replacement", fix.replacement},
      {"safe", fix.safe},
  };
}

// Makes SARIF's locations: a URI relative to %SRCROOT% for a file inside it, an
// absolute one for a file outside.
class SarifPlaces {
 public:
  // The root should be absolute, since a relative one never matches the absolute paths artifact
  // compares with it. Normalizing removes "." and ".." parts, which would spoil a comparison made
  // element by element.
  explicit SarifPlaces(std::string source_root)
      : root_(std::filesystem::path(std::move(source_root)).lexically_normal()) {}

  // A relative name is resolved against the current folder, not against the root, because that is
  // where the name was opened from.
  ordered_json artifact(const std::string& file) const {
    const std::filesystem::path absolute =
        (std::filesystem::path(file).is_absolute() ? std::filesystem::path(file)
                                                   : std::filesystem::current_path() / file)
            .lexically_normal();
    // Works on the path's text only, so links are not followed and the file need not exist. With
    // the root /book, /book/ch/1.doc gives "ch/1.doc" and stays relative, while /other/x.doc gives
    // "../other/x.doc" and gets an absolute URI. The test looks for "../" with its slash, so that
    // a file inside the root named "..x" still counts as inside.
    const std::filesystem::path relative = absolute.lexically_relative(root_);
    const std::string text = relative.string();
    if (relative.empty() || text == ".." || text.rfind("../", 0) == 0) {
      return {{"uri", "file://" + file_uri(absolute.string())}};
    }
    return {{"uri", file_uri(text)}, {"uriBaseId", kSourceRoot}};
  }

  // Both columns are converted against the finding's own line text. The end is exclusive and is
  // set only when it lies beyond the start.
  ordered_json region(const Location& location) const {
    const std::uint64_t start = code_point_column(location.line_text, location.column);
    const std::uint64_t end = code_point_column(location.line_text, location.end_column);
    ordered_json region = {{"startLine", location.line}, {"startColumn", start}};
    if (end > start) region["endColumn"] = end;
    return region;
  }

  ordered_json physical(const Location& location) const {
    ordered_json physical = {{"artifactLocation", artifact(location.file)}};
    // SARIF counts lines from 1, so a finding on a whole file must go without a region.
    if (location.line != 0) physical["region"] = region(location);
    return physical;
  }

  std::string root_uri() const {
    std::string uri = "file://" + file_uri(root_.string());
    if (uri.back() != '/') uri += '/';
    return uri;
  }

 private:
  std::filesystem::path root_;
};

ordered_json sarif_fixes(const std::vector<Fix>& fixes, const SarifPlaces& places) {
  ordered_json list = ordered_json::array();
  for (const Fix& fix : fixes) {
    // region leaves out an end that equals the start, and SARIF then takes the region to run to
    // the end of the line. An insertion would delete that text, so the end is set again whatever
    // its value.
    ordered_json deleted = places.region(fix.location);
    // An insertion deletes nothing: its region is empty.
    deleted["endColumn"] = code_point_column(fix.location.line_text, fix.location.end_column);
    list.push_back({
        {"description", {{"text", fix.description}}},
        {"artifactChanges",
         ordered_json::array({{
             {"artifactLocation", places.artifact(fix.location.file)},
             {"replacements",
              ordered_json::array(
                  {{{"deletedRegion", deleted}, {"insertedContent", {{"text", fix.replacement}}}}})},
         }})},
    });
  }
  return list;
}

// The rules the results name, in the order of the list, and each rule's place in it.
ordered_json sarif_rules(const std::vector<Diagnostic>& diagnostics,
                         std::array<std::size_t, kRuleCount>& places) {
  // Two passes: the first marks the rules in use, the second walks kRules, so the list's order
  // does not depend on the order of the findings. Each diagnostic must have a rule.
  std::array<bool, kRuleCount> used{};
  for (const Diagnostic& diagnostic : diagnostics) used[diagnostic.rule->index] = true;
  ordered_json list = ordered_json::array();
  for (const Rule& rule : kRules) {
    if (!used[rule.index]) continue;
    // The size before the push is the position the rule is about to take. If only the rules with
    // index 2 and 5 are used, in that order, their places are 0 and 1. Places of unused rules are
    // left as the caller set them.
    places[rule.index] = list.size();
    const std::string page(rule_page(rule));
    list.push_back({
        {"id", rule.code},
        {"shortDescription", {{"text", rule.summary}}},
        {"fullDescription", {{"text", rule_description(rule)}}},
        {"help", {{"text", page}, {"markdown", page}}},
        {"helpUri", rule_help_uri(rule)},
        {"defaultConfiguration", {{"level", severity_name(rule.severity)}}},
    });
  }
  return list;
}

}  // namespace

std::string text_report(const std::vector<Diagnostic>& diagnostics, const TextStyle& style) {
  std::string out;
  TextWriter writer(out, style);
  for (const Diagnostic& diagnostic : diagnostics) {
    writer.finding(diagnostic.location, diagnostic.severity, diagnostic.message, diagnostic.rule,
                   diagnostic.fixes);
    // Notes follow their diagnostic directly, so the reader sees which finding they belong to.
    for (const Note& note : diagnostic.notes) {
      writer.finding(note.location, Severity::Note, note.message, nullptr, {});
    }
  }
  return out;
}

std::string summary_text(const Summary& summary) {
  std::string out;
  const auto add = [&out](const std::string& name, std::uint64_t count) {
    out += name + ": " + std::to_string(count) + "\n";
  };
  add("documents", summary.documents);
  std::uint64_t headings = 0;
  std::size_t deepest = 0;
  for (std::size_t level = 0; level < summary.headings.size(); ++level) {
    headings += summary.headings[level];
    // Remembers the deepest level with a heading, so empty levels below it are not listed but gaps
    // above it are. Counts of 3, 0, 2, 0 give a total of 5 and lines for levels 1 to 3, with 0 for
    // level 2.
    if (summary.headings[level] != 0) deepest = level + 1;
  }
  add("headings", headings);
  for (std::size_t level = 0; level < deepest; ++level) {
    add("headings at level " + std::to_string(level + 1), summary.headings[level]);
  }
  add("figures", summary.figures);
  add("tables", summary.tables);
  add("symbols", summary.symbols);
  add("references", summary.references);
  add("forward references", summary.forward_references);
  add("pages", summary.pages);
  return out;
}

std::string json_report(const std::vector<Diagnostic>& diagnostics,
                        const std::optional<Summary>& summary) {
  // An explicit array prints as [] when there are no findings; a default-constructed value would
  // print as null. The same holds for the notes and fixes below.
  ordered_json list = ordered_json::array();
  for (const Diagnostic& diagnostic : diagnostics) {
    ordered_json notes = ordered_json::array();
    for (const Note& note : diagnostic.notes) {
      notes.push_back({{"file", note.location.file},
                       {"line", note.location.line},
                       {"column", note.location.column},
                       {"end_column", note.location.end_column},
                       {"message", note.message}});
    }
    ordered_json fixes = ordered_json::array();
    for (const Fix& fix : diagnostic.fixes) fixes.push_back(fix_json(fix));
    // The key "symbol" is present in each entry and is null when the finding names none, so a
    // reader need not test for a missing key.
    list.push_back({
        {"file", diagnostic.location.file},
        {"line", diagnostic.location.line},
        {"column", diagnostic.location.column},
        {"end_column", diagnostic.location.end_column},
        {"severity", severity_name(diagnostic.severity)},
        {"code", diagnostic.rule->code},
        {"message", diagnostic.message},
        {"symbol",
         diagnostic.symbol.empty() ? ordered_json(nullptr) : ordered_json(diagnostic.symbol)},
        {"notes", notes},
        {"fixes", fixes},
    });
  }
  ordered_json report = {
      {"tool", "kelvidor-check"},
      {"version", KELVIDOR_VERSION},
      {"diagnostics", list},
  };
  // Without a summary the key is absent, not null.
  if (summary) report["summary"] = summary_json(*summary);
  return dump(report);
}

std::string sarif_report(const std::vector<Diagnostic>& diagnostics,
                         const std::optional<Summary>& summary, const SarifRun& run) {
  const SarifPlaces places(run.source_root);
  std::array<std::size_t, kRuleCount> rule_places{};
  // Fills rule_places as a side effect, which the ruleIndex of each result below relies on.
  ordered_json rules = sarif_rules(diagnostics, rule_places);
  ordered_json results = ordered_json::array();
  // The how-many-th finding of its rule on a line of this text: with the line's hash
  // it tells apart findings that nothing else does, wherever the line moves.
  std::map<std::string, std::size_t> occurrences;
  for (const Diagnostic& diagnostic : diagnostics) {
    const std::string hash = line_hash(diagnostic);
    // A new key starts at zero, so the first finding with a hash gets 1 and the next 2. The
    // numbers follow the order of the diagnostics, so that order has to be stable for fingerprints
    // to match between runs.
    const std::size_t occurrence = ++occurrences[hash];
    ordered_json result = {
        {"ruleId", diagnostic.rule->code},
        {"ruleIndex", rule_places[diagnostic.rule->index]},
        {"level", severity_name(diagnostic.severity)},
        {"message", {{"text", diagnostic.message}}},
        {"locations",
         ordered_json::array({{{"physicalLocation", places.physical(diagnostic.location)}}})},
        {"partialFingerprints", {{kFingerprint, hash + ":" + std::to_string(occurrence)}}},
    };
    if (!diagnostic.notes.empty()) {
      ordered_json related = ordered_json::array();
      for (std::size_t i = 0; i < diagnostic.notes.size(); ++i) {
        const Note& note = diagnostic.notes[i];
        related.push_back({{"id", i + 1},
                           {"physicalLocation", places.physical(note.location)},
                           {"message", {{"text", note.message}}}});
      }
      result["relatedLocations"] = related;
    }
    if (!diagnostic.fixes.empty()) result["fixes"] = sarif_fixes(diagnostic.fixes, places);
    results.push_back(result);
  }
  // The columnKind must agree with what code_point_column counts. executionSuccessful stays true
  // with a nonzero exit code, since a run that finds errors has still done its work.
  ordered_json sarif_run = {
      {"tool",
       {{"driver",
         {{"name", "kelvidor-check"}, {"version", KELVIDOR_VERSION}, {"rules", rules}}}}},
      {"invocations",
       ordered_json::array({{{"executionSuccessful", true}, {"exitCode", run.exit_status}}})},
      {"originalUriBaseIds", {{kSourceRoot, {{"uri", places.root_uri()}}}}},
      {"columnKind", "unicodeCodePoints"},
      {"results", results},
  };
  if (summary) sarif_run["properties"] = {{"summary", summary_json(*summary)}};
  const ordered_json log = {
      {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
      {"version", "2.1.0"},
      {"runs", ordered_json::array({sarif_run})},
  };
  return dump(log);
}

// Counts the characters before a 1-based byte column. In "aéb", bytes 61 C3 A9 62, the b is at
// byte column 4: 61 and C3 each add one, A9 adds none, and the result is 3. Places past the end of
// the line count one each, so a location without line text keeps its column. Both 0 and 1 give 1.
std::uint64_t code_point_column(std::string_view line, std::uint64_t byte_column) {
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(line.data()),
                                             line.size());
  std::uint64_t column = 1;
  for (std::size_t at = 0; at + 1 < byte_column; ++at) {
    const bool continues =
        at < bytes.size() && (bytes[at] & 0xC0) == 0x80 && in_utf8_character(bytes, at);
    if (!continues) ++column;
  }
  return column;
}

// The line number and column are left out, so the hash survives when lines are added above. The
// file name goes in as the location spells it, so another spelling of the same path gives another
// hash.
std::string line_hash(const Diagnostic& diagnostic) {
  // FNV-1a over the three parts, each ended by a zero byte.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&hash](std::string_view text) {
    for (const char c : text) {
      // Without the cast a signed char from 0x80 up would be sign-extended and flip the upper bits
      // too, giving different hashes on different platforms.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
    // XOR with a zero byte changes nothing, so only the multiplication is left of that step. It
    // keeps "ab" then "c" apart from "a" then "bc".
    hash *= 0x100000001b3ULL;
  };
  add(diagnostic.rule->code);
  add(diagnostic.location.file);
  add(diagnostic.location.line_text);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills the digits from the right, lowest four bits first, so the width is always 16: a hash of
  // 0x2A would end in "2a" after fourteen zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kHex[hash & 0x0F];
  return text;
}

// Escapes byte by byte and keeps the slashes, so a path stays a path: a blank becomes %20, a
// percent sign %25 and é in UTF-8 %C3%A9. The result is pure ASCII, so dump has nothing to replace
// in it, even for a name that is not UTF-8.
std::string file_uri(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char ch : name) {
    // Must be unsigned for the digit lookups below: 0xC3 gives the indexes 12 and 3, while a
    // negative char shifted right would index before the table.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0x0F];
    }
  }
  return uri;
}

}  // namespace kelvidor::check
