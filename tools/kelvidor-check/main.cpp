// kelvidor-check: reads a book as kelvidor does and reports, with file, line and
// column, what would make its copies wrong; writes no file.
// Exit status: 0 no error (with --werror: no warning either), 1 otherwise, 2 usage.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "book_check.hpp"
#include "common/console.hpp"
#include "common/file.hpp"
#include "report.hpp"

namespace {

using kelvidor::check::Diagnostic;
using kelvidor::check::Severity;

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kUsage = 2;

enum class Format { Text, Json, Sarif };

struct Settings {
  kelvidor::check::CheckOptions check;
  Format format = Format::Text;
  bool werror = false;
  bool quiet = false;
  bool verbose = false;
  bool summary = false;
};

// What is shown of the findings: notes on their own only with -v, warnings not with -q
// unless --werror makes them errors.
std::vector<Diagnostic> shown(std::vector<Diagnostic> all, const Settings& settings) {
  std::vector<Diagnostic> kept;
  for (Diagnostic& diagnostic : all) {
    if (settings.werror && diagnostic.severity == Severity::Warning) {
      diagnostic.severity = Severity::Error;
    }
    if (diagnostic.severity == Severity::Note && !settings.verbose) continue;
    if (diagnostic.severity != Severity::Error && settings.quiet) continue;
    kept.push_back(std::move(diagnostic));
  }
  return kept;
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

// The whole run; main only adds the last word on an exception.
int check_main(int argc, char** argv) {
  Settings settings;
  CLI::App app{
      "Checks a book's markers, names and references as kelvidor reads them, and "
      "writes no file.",
      "kelvidor-check"};
  app.set_version_flag("--version", "kelvidor-check " KELVIDOR_VERSION);
  app.add_option("CONTROL-FILE", settings.check.control_file,
                 "the control file that lists the book's documents")
      ->required();
  app.add_option("-c,--config", settings.check.config_file,
                 "the configuration file kelvidor would read")
      ->default_str("VRX.CFG");
  std::string format = "text";
  app.add_option("--format", format,
                 "text: FILE:LINE:COLUMN lines on standard error; json or sarif: one "
                 "document on standard output")
      ->check(CLI::IsMember({"text", "json", "sarif"}))
      ->default_str("text");
  app.add_flag("--werror", settings.werror, "report warnings as errors; they fail the check");
  app.add_flag("-q,--quiet", settings.quiet, "report errors only");
  app.add_flag("-v,--verbose", settings.verbose,
               "also note each forward reference (each reason a document is read twice)");
  app.add_flag("--utf-8", settings.check.utf8,
               "bytes 0x80 to 0xFF are text, as under kelvidor's UTF-8/E");
  app.add_flag("--summary", settings.summary,
               "count documents, headings per level, figures, tables, symbols, references, "
               "forward references and pages");
  app.failure_message([](const CLI::App* /*app*/, const CLI::Error& error) {
    return std::string("kelvidor-check: ") + error.what() +
           "\nRun with --help for more information.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    (void)app.exit(error);
    return kUsage;
  }
  settings.format = format == "json"    ? Format::Json
                    : format == "sarif" ? Format::Sarif
                                        : Format::Text;

  settings.check.warnings = !settings.quiet || settings.werror;
  settings.check.notes = settings.verbose;
  const kelvidor::check::CheckResult result = kelvidor::check::check_book(settings.check);
  const std::vector<Diagnostic> diagnostics = shown(result.diagnostics, settings);
  std::optional<kelvidor::check::Summary> summary;
  if (settings.summary) summary = result.summary;

  bool written = true;
  switch (settings.format) {
    case Format::Text:
      written = write_out(2, kelvidor::check::text_report(diagnostics));
      if (summary) written = write_out(1, kelvidor::check::summary_text(*summary)) && written;
      break;
    case Format::Json:
      written = write_out(1, kelvidor::check::json_report(diagnostics, summary));
      break;
    case Format::Sarif:
      written = write_out(1, kelvidor::check::sarif_report(diagnostics, summary));
      break;
  }
  bool failed = !written;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity == Severity::Error) failed = true;
  }
  return failed ? kFound : kClean;
}

}  // namespace

int main(int argc, char** argv) {
  // No document opened may take the number of a closed standard output, and a closed
  // pipe is a failed write that is reported rather than the end of the program.
  kelvidor::prepare_standard_descriptors();
  try {
    return check_main(argc, argv);
  } catch (const std::exception& error) {
    // Nothing in a check ends it but a fault of the machine, such as memory running out.
    (void)write_out(2, std::string("kelvidor-check: ") + error.what() + "\n");
    return kFound;
  }
}
