#include "report.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kelvidor::check {

namespace {

using nlohmann::ordered_json;

std::string location_text(const Location& location) {
  if (location.line == 0) return location.file;
  return location.file + ":" + std::to_string(location.line) + ":" +
         std::to_string(location.column);
}

void add_line(std::string& out, const Location& location, Severity severity,
              const std::string& message) {
  out += location_text(location);
  out += ": ";
  out += severity_name(severity);
  out += ": ";
  out += message;
  out += '\n';
}

std::string sarif_level(Severity severity) { return std::string(severity_name(severity)); }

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

ordered_json physical_location(const Location& location) {
  ordered_json physical = {{"artifactLocation", {{"uri", file_uri(location.file)}}}};
  if (location.line != 0) {
    physical["region"] = {{"startLine", location.line}, {"startColumn", location.column}};
  }
  return physical;
}

// Text that is not UTF-8 (a file name in an 8-bit code page) is written with U+FFFD in
// place of the bytes that are not.
std::string dump(const ordered_json& json) {
  return json.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string_view severity_name(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      break;
  }
  return "note";
}

std::string text_report(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  for (const Diagnostic& diagnostic : diagnostics) {
    add_line(out, diagnostic.location, diagnostic.severity, diagnostic.message);
    for (const Note& note : diagnostic.notes) {
      add_line(out, note.location, Severity::Note, note.message);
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
  ordered_json list = ordered_json::array();
  for (const Diagnostic& diagnostic : diagnostics) {
    ordered_json notes = ordered_json::array();
    for (const Note& note : diagnostic.notes) {
      notes.push_back({{"file", note.location.file},
                       {"line", note.location.line},
                       {"column", note.location.column},
                       {"message", note.message}});
    }
    list.push_back({
        {"file", diagnostic.location.file},
        {"line", diagnostic.location.line},
        {"column", diagnostic.location.column},
        {"severity", severity_name(diagnostic.severity)},
        {"code", diagnostic.rule->code},
        {"message", diagnostic.message},
        {"symbol",
         diagnostic.symbol.empty() ? ordered_json(nullptr) : ordered_json(diagnostic.symbol)},
        {"notes", notes},
    });
  }
  ordered_json report = {
      {"tool", "kelvidor-check"},
      {"version", KELVIDOR_VERSION},
      {"diagnostics", list},
  };
  if (summary) report["summary"] = summary_json(*summary);
  return dump(report);
}

std::string sarif_report(const std::vector<Diagnostic>& diagnostics,
                         const std::optional<Summary>& summary) {
  // The rules the results name, in the order of the table; a result points at its
  // rule by its place in this list.
  std::vector<const Rule*> used;
  for (const Rule* rule : kRules) {
    for (const Diagnostic& diagnostic : diagnostics) {
      if (diagnostic.rule == rule) {
        used.push_back(rule);
        break;
      }
    }
  }
  ordered_json rules = ordered_json::array();
  for (const Rule* rule : used) {
    rules.push_back({
        {"id", rule->code},
        {"shortDescription", {{"text", rule->summary}}},
        {"defaultConfiguration", {{"level", sarif_level(rule->severity)}}},
    });
  }
  ordered_json results = ordered_json::array();
  for (const Diagnostic& diagnostic : diagnostics) {
    const auto index = static_cast<std::size_t>(
        std::find(used.begin(), used.end(), diagnostic.rule) - used.begin());
    ordered_json result = {
        {"ruleId", diagnostic.rule->code},
        {"ruleIndex", index},
        {"level", sarif_level(diagnostic.severity)},
        {"message", {{"text", diagnostic.message}}},
        {"locations",
         ordered_json::array({{{"physicalLocation", physical_location(diagnostic.location)}}})},
    };
    if (!diagnostic.notes.empty()) {
      ordered_json related = ordered_json::array();
      for (std::size_t i = 0; i < diagnostic.notes.size(); ++i) {
        const Note& note = diagnostic.notes[i];
        related.push_back({{"id", i + 1},
                           {"physicalLocation", physical_location(note.location)},
                           {"message", {{"text", note.message}}}});
      }
      result["relatedLocations"] = related;
    }
    results.push_back(result);
  }
  ordered_json run = {
      {"tool",
       {{"driver", {{"name", "kelvidor-check"}, {"version", KELVIDOR_VERSION}, {"rules", rules}}}}},
      {"results", results},
  };
  if (summary) run["properties"] = {{"summary", summary_json(*summary)}};
  const ordered_json log = {
      {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
      {"version", "2.1.0"},
      {"runs", ordered_json::array({run})},
  };
  return dump(log);
}

std::string file_uri(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char ch : name) {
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
