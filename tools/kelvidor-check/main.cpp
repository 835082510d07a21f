// kelvidor-check: reads a book as kelvidor does and reports, with file, line and
// column, what would make its copies wrong; writes no file.
// Exit status: 0 no error (with --werror: no warning either), 1 otherwise, 2 usage.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/file.hpp"
#include "book_check.hpp"
#include "fixes.hpp"
#include "report.hpp"
#include "rule_settings.hpp"

namespace {

using kelvidor::check::Diagnostic;
using kelvidor::check::Severity;
using kelvidor::check::UsageError;

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kUsage = 2;

enum class Format { Text, Json, Sarif };

struct Settings {
  kelvidor::check::CheckOptions check;
  Format format = Format::Text;
  bool verbose = false;
  bool summary = false;
  bool fix = false;
  bool backup = false;
  std::string colour = "auto";
  std::string settings_file;
  std::string source_root;
  // -W, -Wno-, -Werror=, -Wno-error= and --werror, in their order: what follows "-W",
  // and "error" for --werror.
  std::vector<std::string> controls;
  kelvidor::check::TextStyle style;
};

// What the options parser is not given: the rule controls, whose order counts and
// whose forms it does not take, and -fcaret/-fno-caret. The rest stays in `kept`.
void take_compiler_style_options(int argc, char** argv, Settings& settings,
                                 std::vector<std::string>& kept) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      for (; i < argc; ++i) kept.emplace_back(argv[i]);
      break;
    }
    if (argument == "--werror") {
      settings.controls.emplace_back("error");
    } else if (argument == "-fno-caret") {
      settings.style.caret = false;
    } else if (argument == "-fcaret") {
      settings.style.caret = true;
    } else if (argument == "-W") {
      if (i + 1 == argc) throw UsageError("-W needs a rule's code");
      settings.controls.emplace_back(argv[++i]);
    } else if (argument.rfind("-W", 0) == 0) {
      settings.controls.push_back(argument.substr(2));
    } else {
      kept.push_back(argument);
    }
  }
}

std::string read_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw UsageError("cannot read " + name + ": " + std::strerror(errno));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rules as the settings file and then the command line set them.
void configure_rules(Settings& settings) {
  kelvidor::check::RuleSettings& rules = settings.check.rules;
  if (!settings.settings_file.empty()) {
    kelvidor::check::read_check_settings(read_text(settings.settings_file),
                                         settings.settings_file, true, rules);
  } else if (const std::optional<std::string> found =
                 kelvidor::check::find_check_settings(settings.check.control_file)) {
    kelvidor::check::read_check_settings(read_text(*found), *found, false, rules);
  }
  if (settings.verbose) {
    for (const kelvidor::check::Rule& rule : kelvidor::check::kRules) {
      if (rule.severity == Severity::Note) rules.enable(rule);
    }
  }
  for (const std::string& control : settings.controls) rules.apply_option(control);
}

// A report that cannot be written fails the check; one on standard output says so on
// standard error, with the system's reason.
bool write_out(int descriptor, const std::string& text) {
  if (kelvidor::write_to_descriptor(descriptor, text)) return true;
  if (descriptor == 1) {
    const std::string reason = std::strerror(errno);
    (void)kelvidor::write_to_descriptor(
        2, "kelvidor-check: cannot write standard output: " + reason + "\n");
  }
  return false;
}

std::string rule_list() {
  std::string out;
  for (const kelvidor::check::Rule& rule : kelvidor::check::kRules) {
    std::string code(rule.code);
    code.resize(std::max<std::size_t>(code.size() + 1, 22), ' ');
    std::string severity(kelvidor::check::severity_name(rule.severity));
    severity.resize(9, ' ');
    out += code + severity + std::string(rule.summary) + "\n";
  }
  return out;
}

// Writes the safe fixes into the documents and says what changed; false when a
// document could not be written.
bool fix_documents(const std::vector<Diagnostic>& diagnostics, const Settings& settings) {
  const kelvidor::check::FixOutcome outcome =
      kelvidor::check::apply_fixes(diagnostics, settings.backup);
  std::string out;
  for (const kelvidor::check::AppliedFix& fix : outcome.applied) {
    out += fix.location.file + ":" + std::to_string(fix.location.line) + ":" +
           std::to_string(fix.location.column) + ": fixed: " + fix.description + " [" +
           std::string(fix.rule->code) + "]\n";
  }
  for (const std::string& error : outcome.errors) {
    out += "kelvidor-check: cannot fix " + error + "\n";
  }
  (void)write_out(2, out);
  return outcome.errors.empty();
}

// Refuses, before anything is written, a standard stream that is one of the book's
// files (--format json >>CH1.DOC): standard error with the message on standard output
// unless that is one of them too, standard output that takes a report with the
// message on standard error. True when it refused.
bool refuse_stream_clash(const Settings& settings, std::vector<std::string> files) {
  files.push_back(settings.check.control_file);
  files.push_back(settings.check.config_file);
  const std::string* const error = kelvidor::stream_file_among(2, files);
  const std::string* const output = kelvidor::stream_file_among(1, files);
  if (error != nullptr) {
    if (output == nullptr) {
      (void)write_out(1, "kelvidor-check: standard error would overwrite input file " + *error +
                             "\n");
    }
    return true;
  }
  if (output != nullptr && (settings.format != Format::Text || settings.summary)) {
    (void)write_out(2,
                    "kelvidor-check: standard output would overwrite input file " + *output + "\n");
    return true;
  }
  return false;
}

// What the command line asks for: the check's settings as it gives them, and the
// options that end the run with a page in place of a check.
struct Request {
  Settings settings;
  std::string format = "text";
  std::string help_rule;
  bool list_rules = false;
};

// The options the parser reads into `request`, with the help text.
void describe_options(CLI::App& app, Request& request) {
  Settings& settings = request.settings;
  app.footer(
      "Rules:\n"
      "  -W CODE, -WCODE       report the rule CODE\n"
      "  -Wno-CODE             do not report it\n"
      "  -Werror=CODE          report it as an error\n"
      "  -Wno-error=CODE       report it as a warning\n"
      "  --werror              report every warning as an error\n"
      "  (taken in the order given, after the settings file: the last word wins)\n"
      "  -fno-caret            no source line and caret under a finding\n"
      "Settings: kelvidor-check.toml in the control file's folder or the nearest one\n"
      "above it, or the [check] table of --settings FILE.");
  app.set_version_flag("--version", "kelvidor-check " KELVIDOR_VERSION);
  app.add_option("CONTROL-FILE", settings.check.control_file,
                 "the control file that lists the book's documents");
  app.add_option("-c,--config", settings.check.config_file,
                 "the configuration file kelvidor would read")
      ->default_str("VRX.CFG");
  app.add_option("--format", request.format,
                 "text: FILE:LINE:COLUMN lines on standard error; json or sarif: one "
                 "document on standard output")
      ->check(CLI::IsMember({"text", "json", "sarif"}))
      ->default_str("text");
  app.add_flag("-q,--quiet", settings.check.errors_only, "report errors only");
  app.add_flag("-v,--verbose", settings.verbose,
               "also note each forward reference (each reason a document is read twice)");
  app.add_flag("--utf-8", settings.check.utf8,
               "bytes 0x80 to 0xFF are text, as under kelvidor's UTF-8/E");
  app.add_flag("--text", settings.check.text,
               "what starts no marker is text and every line end ends its line, as under "
               "kelvidor's TEXT/E");
  app.add_flag("--summary", settings.summary,
               "count documents, headings per level, figures, tables, symbols, references, "
               "forward references and pages");
  app.add_option("--color", settings.colour,
                 "colour the text form: auto (on a terminal, unless NO_COLOR is set), always "
                 "or never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->default_str("auto");
  app.add_flag("--fix", settings.fix,
               "write the safe fixes into the documents, say what changed, then check again");
  app.add_flag("--backup", settings.backup, "with --fix: keep each changed document as FILE.orig");
  app.add_option("--srcroot", settings.source_root,
                 "the folder that SARIF's %SRCROOT% stands for (default: the current folder)");
  app.add_option("--settings", settings.settings_file,
                 "the book's settings file, whose [check] table sets the rules");
  app.add_option("--help-rule", request.help_rule, "print the page of rule CODE and exit");
  app.add_flag("--list-rules", request.list_rules, "print every rule's code, severity and summary");
  app.failure_message([](const CLI::App* /*app*/, const CLI::Error& error) {
    return std::string("kelvidor-check: ") + error.what() +
           "\nRun with --help for more information.\n";
  });
}

// Reads the command line into `request`; the exit status when that ends the run: help,
// the version or a usage error, each already printed.
std::optional<int> parse_command_line(int argc, char** argv, Request& request) {
  std::vector<std::string> kept;
  take_compiler_style_options(argc, argv, request.settings, kept);
  CLI::App app{
      "Checks a book's markers, names and references as kelvidor reads them, and "
      "writes no file (but with --fix).",
      "kelvidor-check"};
  describe_options(app, request);
  try {
    std::vector<std::string> reversed(kept.rbegin(), kept.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    (void)app.exit(error);
    return kUsage;
  }
  return std::nullopt;
}

// --list-rules and --help-rule print their page in place of a check: the exit status
// when one was asked for.
std::optional<int> print_rule_pages(const Request& request) {
  if (request.list_rules) return write_out(1, rule_list()) ? kClean : kFound;
  if (!request.help_rule.empty()) {
    const kelvidor::check::Rule& rule = kelvidor::check::rule_by_code(request.help_rule, "");
    return write_out(1, std::string(kelvidor::check::rule_page(rule))) ? kClean : kFound;
  }
  return std::nullopt;
}

// Colour on standard error: asked for, or left to the terminal when NO_COLOR is unset.
bool colour_wanted(const std::string& colour) {
  const char* no_colour = std::getenv("NO_COLOR");
  return colour == "always" ||
         (colour == "auto" && (no_colour == nullptr || *no_colour == '\0') && ::isatty(2) == 1);
}

// The settings of the check the request asks for, with the rules its settings file
// sets: a missing control file, or a settings file that cannot be read, ends the run
// as a usage error.
Settings settings_for_check(const Request& request) {
  Settings settings = request.settings;
  if (settings.check.control_file.empty()) {
    throw UsageError("CONTROL-FILE is required\nRun with --help for more information.");
  }
  settings.format = request.format == "json"    ? Format::Json
                    : request.format == "sarif" ? Format::Sarif
                                                : Format::Text;
  settings.style.colour = colour_wanted(settings.colour);
  configure_rules(settings);
  return settings;
}

bool any_error(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& diagnostic) {
    return diagnostic.severity == Severity::Error;
  });
}

// The findings in the form asked for; false when a report could not be written. SARIF
// carries the exit status of the check.
bool write_findings(const Settings& settings, const kelvidor::check::CheckResult& result,
                    bool failed) {
  const std::vector<Diagnostic>& diagnostics = result.diagnostics;
  std::optional<kelvidor::check::Summary> summary;
  if (settings.summary) summary = result.summary;
  switch (settings.format) {
    case Format::Text: {
      bool written = write_out(2, kelvidor::check::text_report(diagnostics, settings.style));
      if (summary) written = write_out(1, kelvidor::check::summary_text(*summary)) && written;
      return written;
    }
    case Format::Json:
      return write_out(1, kelvidor::check::json_report(diagnostics, summary));
    case Format::Sarif: {
      kelvidor::check::SarifRun run;
      run.source_root =
          std::filesystem::absolute(settings.source_root.empty() ? "." : settings.source_root)
              .string();
      run.exit_status = failed ? kFound : kClean;
      return write_out(1, kelvidor::check::sarif_report(diagnostics, summary, run));
    }
  }
  return true;
}

// The whole run; main only adds the last word on an exception.
int check_main(int argc, char** argv) {
  Request request;
  if (const std::optional<int> status = parse_command_line(argc, argv, request)) return *status;
  if (const std::optional<int> status = print_rule_pages(request)) return *status;
  const Settings settings = settings_for_check(request);
  kelvidor::check::CheckResult result = kelvidor::check::check_book(settings.check);
  if (refuse_stream_clash(settings, result.documents)) return kFound;
  bool failed = false;
  if (settings.fix) {
    failed = !fix_documents(result.diagnostics, settings);
    result = kelvidor::check::check_book(settings.check);
  }
  failed = any_error(result.diagnostics) || failed;
  const bool written = write_findings(settings, result, failed);
  return failed || !written ? kFound : kClean;
}

}  // namespace

int main(int argc, char** argv) {
  // No document opened may take the number of a closed standard output, and a closed
  // pipe is a failed write that is reported rather than the end of the program.
  kelvidor::prepare_standard_descriptors();
  try {
    return check_main(argc, argv);
  } catch (const UsageError& error) {
    (void)write_out(2, std::string("kelvidor-check: ") + error.what() + "\n");
    return kUsage;
  } catch (const std::exception& error) {
    // Nothing in a check ends it but a fault of the machine, such as memory running out.
    (void)write_out(2, std::string("kelvidor-check: ") + error.what() + "\n");
    return kFound;
  }
}
