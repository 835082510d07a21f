// The whole run, wiring the subsystems together in their start-up order. Kept apart
// from the driver's own pieces (run_driver.cpp) so that those are tested alone.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/control_file.hpp"
#include "app/file_checks.hpp"
#include "app/help.hpp"
#include "app/hints.hpp"
#include "app/run_driver.hpp"
#include "app/run_lock.hpp"
#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "base/output_files.hpp"
#include "base/start_threads.hpp"
#include "config/config_block.hpp"
#include "engine/book_passes.hpp"
#include "listings/listing_file.hpp"
#include "listings/toc.hpp"
#include "symbols/symbol_listing.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

namespace {

// A standard stream that is a file the run reads or writes is refused on the other
// one, or with no word when both are.
void check_standard_streams(Console& console, const Options& options,
                            const std::vector<DocumentLine>& documents) {
  std::optional<std::string> output_clash;
  if (const auto& file = console.file()) output_clash = console_clash(1, *file, options, documents);
  if (const auto file = console.error_file()) {
    if (const std::optional<std::string> clash = console_clash(2, *file, options, documents)) {
      console.close_error_stream(output_clash.has_value());
      throw FatalError(*clash);
    }
  }
  if (output_clash) {
    console.divert_to_error();
    throw FatalError(*output_clash);
  }
}

// The run ends before its checks, on its configuration: a standard stream that is one
// of the book's documents or their copies must not take the message or the hint
// either. When the control file cannot be read, which files those are is not known,
// and the hint goes only to a terminal or a pipe.
void check_streams_against_documents(Console& console, const Options& options) {
  if (!console.file() && !console.error_file()) return;
  std::vector<DocumentLine> documents;
  try {
    documents = read_document_lines(read_control_file(options.control_file));
  } catch (const FatalError&) {
    return;
  }
  check_standard_streams(console, options, documents);
  console.mark_error_stream_checked();
}

// A command line that was not understood names no files for certain, but any of its
// arguments, or what stands before an argument's last slash, may be one: a standard
// stream that is such a file gets no word, and the message goes to the other one.
void quiet_streams_named(Console& console, int argc, const char* const* argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    names.emplace_back(argv[i]);
    if (const char* slash = std::strrchr(argv[i], '/')) names.emplace_back(argv[i], slash);
  }
  const bool output_named = console.file() && stream_file_among(1, names) != nullptr;
  if (stream_file_among(2, names) != nullptr) {
    console.close_error_stream(output_named);
    return;
  }
  if (output_named) console.divert_to_error();
  console.mark_error_stream_checked();
}

// The options of the command line, with a part size a test may force.
Options read_options(Console& console, int argc, const char* const* argv) {
  try {
    Options given = parse_command_line(argc, argv);
    given.part_size = forced_part_size(std::getenv("KELVIDOR_PART_SIZE"));
    return given;
  } catch (FatalError&) {
    quiet_streams_named(console, argc, argv);
    throw;
  }
}

ConfigBlock read_configuration(Console& console, const Options& options) {
  try {
    return load_configuration(options.config_file);
  } catch (FatalError& error) {
    add_settings_hint(error, options.config_file);
    check_streams_against_documents(console, options);
    throw;
  }
}

// Whether every copy is a regular file or new, once every file of the run is checked.
bool checked_run_files(const Options& options, const std::vector<DocumentLine>& documents,
                       OutputFiles& outputs) {
  try {
    return check_run_files(options, documents, &outputs);
  } catch (FatalError& error) {
    add_document_hint(error, documents, options.control_file);
    throw;
  }
}

unsigned run_threads(const Options& options, const std::vector<DocumentLine>& documents) {
  const unsigned threads = options.threads != 0 ? options.threads : usable_cores();
  // A part size forced for a test makes even a book of a few lines take its threads.
  if (threads > 1 && options.part_size == 0 &&
      average_document_size(documents) < kSmallestDocumentsForThreads) {
    return 1;
  }
  return threads;
}

}  // namespace

int run(int argc, const char* const* argv, Console& console) {
  // Asked for help or the version: that is all the run does.
  if (const std::optional<std::string> text = help_or_version(argc, argv)) {
    console.print(*text);
    return 0;
  }
  // A console that is a file may be one the run reads or writes (kelvidor BOOK.CTL >>
  // CH1.DOC); what it is to show waits until the checks have shown it is not.
  console.hold_if_file();
  console.print(messages::kSignOn);
  RunState state(console);
  SymbolTable symbols = init_symbol_table(console);
  const Options options = read_options(console, argc, argv);
  // The files known before anything is read: a message after an error there (an
  // unreadable configuration, a bad control file) must not go into one of them.
  check_standard_streams(console, options, {});
  const ConfigBlock config = read_configuration(console, options);

  // Everything is read and checked before the first file is created, so that a run
  // that cannot succeed leaves every file as it was.
  const std::vector<DocumentLine> documents =
      read_document_lines(read_control_file(options.control_file));
  check_standard_streams(console, options, documents);
  console.mark_error_stream_checked();
  // Another run of the book would write the same outputs: this one waits for it (as
  // long as SECONDS/W allows), and then looks at the files as that run left them.
  const RunLock lock(options.control_file, options.lock_wait);
  // Every output is written beside the file it replaces and put in its place when the
  // run has succeeded: whatever ends the run before leaves every file as it was.
  OutputFiles outputs;
  const bool plain_copies = checked_run_files(options, documents, outputs);
  console.release();
  outputs.remove_stale();

  const unsigned threads = run_threads(options, documents);
  ListingFile toc;
  ListingFile figures;
  ListingFile tables;
  open_listing_files(options.control_file, toc, figures, tables, &outputs);
  Listings listings(toc, figures, tables,
                    options.utf8 ? TextColumns::Utf8 : TextColumns::Bytes);

  const ScanOptions scan{options.utf8 ? ScanRule::Utf8 : ScanRule::LowSevenBits, options.text};
  const BookResources book{config, symbols, listings, scan, &outputs};
  // A copy that is a device gets its bytes in the order of the passes (the checks
  // refused a pipe).
  if (plain_copies) {
    run_book_passes(state, documents, book, threads,
                    options.part_size != 0 ? options.part_size : kScanPartSize);
  } else {
    run_sequential_passes(state, documents, book);
  }

  close_listing_files(toc, figures, tables);
  if (options.symbol_listing) write_symbol_listing(*options.symbol_listing, symbols, &outputs);
  // The copies in the order of the control file, then the listings, then the symbols.
  outputs.put_in_place();
  return 0;
}

}  // namespace kelvidor
