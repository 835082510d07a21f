/*
 * Checks a book named by a control file and returns its findings and tallies, without creating a
 * listing or a copy. The control file is read even when the configuration fails, but names,
 * documents and symbols are checked only with a configuration that parsed. Documents are scanned
 * one after another in control file order, because the run state, the symbol table and the tally
 * carry over from each to the next; only the loading of the next document may run ahead on a
 * thread. Questions that need the whole book, such as a reference before its definition, wait in
 * the tally until the last scan is done.
 */
#include "book_check.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/command_line.hpp"
#include "app/control_file.hpp"
#include "app/file_checks.hpp"
#include "base/byte_sink.hpp"
#include "base/console.hpp"
#include "base/fatal_error.hpp"
#include "base/start_threads.hpp"
#include "book_file.hpp"
#include "config/config_block.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "document/scan_effects.hpp"
#include "document_observer.hpp"
#include "findings.hpp"
#include "listings/toc.hpp"
#include "suggest.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::check {

namespace {

// The next document, loaded on a thread of its own while the one before is checked,
// or, without one (asked for none, or the system starts none), once it is wanted.
class NextDocument {
 public:
  template <typename Load>
  void load(Load load, bool ahead) {
    // Joins the thread of the load before: it calls task_ through this object, so task_ must not
    // be replaced while that call may still be returning.
    thread_.clear();
    task_ = std::packaged_task<LoadedDocument()>(std::move(load));
    result_ = task_.get_future();
    // The thread holds a pointer to this object, which therefore has to stay where it is until the
    // join. When no thread starts, thread_ stays empty and get() runs the task.
    if (ahead) start_threads(thread_, 1, [this](std::size_t) { task_(); });
  }
  // Throws what the load threw.
  LoadedDocument get() {
    // Call it once after each load(), since taking the result leaves the future empty. An
    // exception of the task is kept in the future and comes out here, on the caller's thread,
    // whichever thread ran the task.
    if (thread_.empty()) task_();
    return result_.get();
  }

 private:
  std::packaged_task<LoadedDocument()> task_;
  std::future<LoadedDocument> result_;
  // Members are destroyed in reverse order, so the join happens while task_ and result_ still
  // exist.
  std::vector<std::jthread> thread_;  // last: it goes first
};

// The listings of a check go nowhere: the checker writes no file.
class NullSink final : public ByteSink {
 public:
  void put(unsigned char /*byte*/) override {}
  void put(std::string_view /*bytes*/) override {}
};

// kelvidor's own message, without the line ends around it.
std::string bare_message(const FatalError& error) {
  // Only line feeds at the two ends go: "\n\nbad value\n" becomes "bad value", while a line feed
  // inside the text stays.
  std::string message = error.what();
  while (!message.empty() && message.front() == '\n') message.erase(0, 1);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// Tells two observers of one scan of each marker, the checker's first.
class BothObservers final : public ScanObserver {
 public:
  BothObservers(ScanObserver& first, ScanObserver& second) : first_(first), second_(second) {}
  void marker_started(std::uint64_t offset) override {
    first_.marker_started(offset);
    second_.marker_started(offset);
  }
  void marker_refused(std::uint64_t offset, int held) override {
    first_.marker_refused(offset, held);
    second_.marker_refused(offset, held);
  }
  void command(std::uint64_t offset, unsigned char c) override {
    first_.command(offset, c);
    second_.command(offset, c);
  }
  void heading(std::uint64_t offset, int level) override {
    first_.heading(offset, level);
    second_.heading(offset, level);
  }
  void symbol_name(std::uint64_t offset, const char* name, bool definition) override {
    first_.symbol_name(offset, name, definition);
    second_.symbol_name(offset, name, definition);
  }
  void line_closed(std::uint64_t offset) override {
    first_.line_closed(offset);
    second_.line_closed(offset);
  }

 private:
  // Neither observer is owned; both must live until the scan is over.
  ScanObserver& first_;
  ScanObserver& second_;
};

// The defined name closest to each undefined one, for a "did you mean", looked for
// once for each name however often it is referenced.
class Suggestions {
 public:
  explicit Suggestions(const std::vector<Definition>& definitions) {
    // An index into names_ is also the index of the definition. The views stay good only while no
    // definition is added or removed, so this is built after the last scan.
    names_.reserve(definitions.size());
    for (const Definition& definition : definitions) names_.push_back(definition.written);
  }

  std::optional<std::string_view> closest_to(const std::string& written) {
    // The key is upper(written), so spellings with the same key share the answer found for the
    // first of them. An empty answer is stored too, which keeps a name without a close match from
    // being searched for again.
    auto [entry, added] = closest_.try_emplace(upper(written));
    if (added) entry->second = closest_name(written, names_);
    if (!entry->second) return std::nullopt;
    return names_[*entry->second];
  }

 private:
  std::vector<std::string_view> names_;  // into the definitions, which outlive this
  std::unordered_map<std::string, std::optional<std::size_t>> closest_;
};

// A file as the system knows it: "./CH1.APN" and "CH1.APN" are one name, and a link
// is the file it points to. A device such as /dev/null keeps nothing to lose.
struct FileIdentity {
  std::string name;
  // Empty when stat fails, as for a copy that does not exist yet, and for a character device; such
  // a file is matched by its name alone.
  std::optional<std::pair<dev_t, ino_t>> id;
};

FileIdentity identify(const std::string& name) {
  // Normalizing works on the text only and asks the file system nothing: "a/../CH1.APN" becomes
  // "CH1.APN" even where "a" does not exist.
  FileIdentity identity{std::filesystem::path(name).lexically_normal().string(), std::nullopt};
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && !S_ISCHR(status.st_mode)) {
    identity.id = std::make_pair(status.st_dev, status.st_ino);
  }
  return identity;
}

// Files by name and by identity, each with the index of the first document it stands
// for.
struct FileIndex {
  std::unordered_map<std::string, std::size_t> names;
  std::map<std::pair<dev_t, ino_t>, std::size_t> ids;

  std::optional<std::size_t> find(const FileIdentity& identity) const {
    // The name is tried first because it also matches files that do not exist. The id then finds
    // one file under two different names, such as a link and its target.
    if (const auto it = names.find(identity.name); it != names.end()) return it->second;
    if (identity.id) {
      if (const auto it = ids.find(*identity.id); it != ids.end()) return it->second;
    }
    return std::nullopt;
  }
  void add(const FileIdentity& identity, std::size_t i) {
    // try_emplace keeps the entry already there: when documents 0 and 2 are the same file, find()
    // answers 0.
    names.try_emplace(identity.name, i);
    if (identity.id) ids.try_emplace(*identity.id, i);
  }
};

// A document line of the control file and where its name stands there.
struct ListedDocument {
  std::string name;
  Location location;
};

// Holds the state of one check. run() moves its findings out at the end, so an object serves for
// one run, and the options it refers to must outlive it.
class BookChecker {
 public:
  explicit BookChecker(const CheckOptions& options)
      : options_(options), findings_(options.rules, options.errors_only) {}

  CheckResult run();

 private:
  bool load_configuration();
  std::vector<ListedDocument> read_control_file();
  void check_output_names(const std::vector<ListedDocument>& documents);
  // Two documents whose copies are one file: `earlier` is listed first.
  void report_duplicate_output(const ListedDocument& document, const std::string& output,
                               const ListedDocument& earlier);
  // A copy that is a document of the book: `other`, or the document itself (nullptr).
  void report_overwritten_document(const ListedDocument& document, const std::string& output,
                                   const ListedDocument* other);
  void check_run_files(const std::vector<ListedDocument>& documents);
  void check_document(std::size_t index, const ListedDocument& line,
                      const LoadedDocument& document);
  void check_names();
  // An undefined symbol, with the fix to the name suggested, if any.
  void report_undefined(const OpenReference& reference, std::optional<std::string_view> suggestion);
  // A reference to a symbol defined later, which makes kelvidor read its document again.
  void report_forward(const OpenReference& reference, Definition& defined);
  // The document's bytes: the listener's, or the file's.
  BookFile open_document(const std::string& name) const;

  const CheckOptions& options_;
  // Must stay declared before state_, which is constructed from it; null_sink_ stands before
  // listings_ for the same reason.
  Console console_ = Console::capturing();
  RunState state_{console_};
  ConfigBlock config_;
  // Empty until run() has a configuration; check_document and check_names use it without asking.
  std::optional<SymbolTable> symbols_;
  NullSink null_sink_;
  Listings listings_{null_sink_, null_sink_, null_sink_};
  Findings findings_;
  BookTally tally_;
  // In control file order, so that the document number in a site is an index into it.
  std::vector<std::string> document_names_;
};

bool BookChecker::load_configuration() {
  // Only the block's bytes, as kelvidor reads them.
  const BookFile file = BookFile::open(options_.config_file, false, kConfigBlockSize);
  if (!file.ok()) {
    findings_.add(0, make_diagnostic(rules::kUnreadableFile, {options_.config_file},
                                     "cannot read the configuration: " + file.error()));
    return false;
  }
  const auto bytes = file.bytes();
  try {
    // A block that is refused arrives as a FatalError and becomes a finding; the false returned
    // then makes run() skip everything that needs config_.
    config_ = parse_configuration(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        options_.config_file);
  } catch (const FatalError& error) {
    findings_.add(
        0, make_diagnostic(rules::kConfiguration, {options_.config_file}, bare_message(error)));
    return false;
  }
  return true;
}

std::vector<ListedDocument> BookChecker::read_control_file() {
  std::vector<ListedDocument> documents;
  // Asks for one byte more than is allowed, so that a file of exactly the greatest size can be
  // told from a longer one.
  const BookFile file = BookFile::open(options_.control_file, false, kMostControlFileBytes + 1);
  if (!file.ok() || file.bytes().size() > kMostControlFileBytes) {
    const std::string reason =
        file.ok() ? "it holds more than " + std::to_string(kMostControlFileBytes >> 20) + " MiB"
                  : file.error();
    findings_.add(0, make_diagnostic(rules::kUnreadableFile, {options_.control_file},
                                     "cannot read the control file: " + reason));
    return documents;
  }
  const auto bytes = file.bytes();
  ControlLines lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string line;
  // Counts skipped and faulty lines too, so that the number is the line's place in the file.
  for (std::uint64_t number = 1; lines.read_line(line); ++number) {
    const ControlLine parsed = classify_control_line(line);
    if (parsed.kind == ControlLine::Kind::Skip) continue;
    // Columns count from 1 and the end is one past the name: "CH1.APN" at name_start 2 gives 3 and
    // 10. An empty name still gets a width of one column. The quoted line stops before its line
    // end.
    Location location{options_.control_file, number, parsed.name_start + 1,
                      parsed.name_start + 1 + std::max<std::size_t>(parsed.name.size(), 1),
                      line.substr(0, line.find_first_of("\r\n"))};
    if (parsed.kind == ControlLine::Kind::Error) {
      findings_.add(
          0, make_diagnostic(
                 rules::kControlFile, location,
                 "this line names no document: it holds only white space, or a carriage "
                 "return before the name (kelvidor stops here with \"Control file error\")"));
      // Goes on after a faulty line, so that the documents after it are checked in the same run.
      continue;
    }
    documents.push_back({parsed.name, std::move(location)});
  }
  return documents;
}

void BookChecker::check_output_names(const std::vector<ListedDocument>& documents) {
  FileIndex inputs;
  // All documents are indexed before any copy is looked up, because a copy can also be a document
  // listed further down.
  for (std::size_t i = 0; i < documents.size(); ++i) inputs.add(identify(documents[i].name), i);
  FileIndex outputs;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string output = output_file_name(documents[i].name);
    const FileIdentity identity = identify(output);
    // Looked up before this copy is added below, so a document never clashes with itself and the
    // finding falls on the later of the two lines.
    if (const std::optional<std::size_t> j = outputs.find(identity)) {
      report_duplicate_output(documents[i], output, documents[*j]);
    }
    if (const std::optional<std::size_t> j = inputs.find(identity)) {
      report_overwritten_document(documents[i], output, *j == i ? nullptr : &documents[*j]);
    }
    outputs.add(identity, i);
  }
}

void BookChecker::report_duplicate_output(const ListedDocument& document, const std::string& output,
                                          const ListedDocument& earlier) {
  Diagnostic diagnostic = make_diagnostic(
      rules::kDuplicateOutput, document.location,
      "the copy of " + in_quotes(document.name) + " is " + in_quotes(output) +
          ", as is the copy of " + in_quotes(earlier.name) + ": the second overwrites the first");
  diagnostic.notes.push_back({earlier.location, in_quotes(earlier.name) + " is listed here"});
  findings_.add(0, std::move(diagnostic));
}

void BookChecker::report_overwritten_document(const ListedDocument& document,
                                              const std::string& output,
                                              const ListedDocument* other) {
  Diagnostic diagnostic = make_diagnostic(
      rules::kOverwritesDocument, document.location,
      other == nullptr
          ? "the copy of " + in_quotes(document.name) + " would overwrite the document itself"
          : "the copy of " + in_quotes(document.name) + " is " + in_quotes(output) +
                ", which is a document of the book");
  if (other != nullptr) {
    diagnostic.notes.push_back({other->location, in_quotes(other->name) + " is listed here"});
  }
  findings_.add(0, std::move(diagnostic));
}

// What kelvidor checks before it creates a file, which the findings above may not
// cover: a listing that is an input, say. Its first refusal, in its own words.
void BookChecker::check_run_files(const std::vector<ListedDocument>& documents) {
  for (const Found& found : findings_.all()) {
    // Rules are told apart by address, not by content. After either of these findings the run
    // check is left out, as it could refuse the book for the same clash.
    const Rule* rule = found.diagnostic.rule;
    if (rule == &rules::kDuplicateOutput || rule == &rules::kOverwritesDocument) return;
  }
  Options options;
  options.control_file = options_.control_file;
  options.config_file = options_.config_file;
  std::vector<kelvidor::DocumentLine> lines;
  for (const ListedDocument& document : documents) {
    // Opened only to learn whether it can be read; the contents are not used here.
    BookFile file = open_document(document.name);
    // A document that cannot be read has its own finding.
    if (!file.ok()) return;
    lines.push_back({document.name, output_file_name(document.name)});
  }
  try {
    // The qualification is needed: the bare name would find this member function instead.
    kelvidor::check_run_files(options, lines);
  } catch (const FatalError& error) {
    findings_.add(0, make_diagnostic(rules::kRefusedRun, {options_.control_file},
                                     "kelvidor refuses this book: " + bare_message(error)));
  }
}

void BookChecker::check_document(std::size_t index, const ListedDocument& line,
                                 const LoadedDocument& document) {
  // Counted before the file is looked at, so an unreadable document is part of the total.
  ++tally_.summary.documents;
  const BookFile& file = document.file;
  if (!file.ok()) {
    findings_.add(0, make_diagnostic(rules::kUnreadableFile, line.location,
                                     "cannot read " + in_quotes(line.name) + ": " + file.error()));
    // Leaves before the state is touched: the next document continues from where the last readable
    // one ended, and the listener hears nothing of this one.
    return;
  }
  state_.input_file_name = line.name;

  const ObservedRun run{config_, state_.numbering, *symbols_, options_.utf8, options_.text,
                        options_.text_switch};
  DocumentObserver observer(run, findings_, tally_, index, file.bytes());
  DocumentStreams streams;
  ScanEffects effects(state_, config_, *symbols_, listings_, &streams);
  MarkerScanner scanner(state_.numbering, config_, streams, effects,
                        {options_.utf8 ? ScanRule::Utf8 : ScanRule::LowSevenBits, options_.text});
  CheckListener* const listener = options_.listener;
  // The listener is asked anew for each document and may return null; then the checker's observer
  // is set directly, without the pair.
  ScanObserver* const listening =
      listener != nullptr ? listener->scan_observer(index, state_, scanner, file.bytes()) : nullptr;
  std::optional<BothObservers> both;
  if (listening != nullptr) both.emplace(observer, *listening);
  // The cast gives both branches one pointer type. The observer has to be in place before the scan
  // starts.
  scanner.set_observer(both ? static_cast<ScanObserver*>(&*both) : &observer);
  streams.open_memory_input(file.bytes());
  scanner.scan_open_document();
  streams.close_document_streams();
  observer.finish(document);
  // Comes after finish(), and also for a listener that gave no observer.
  if (listener != nullptr) listener->document_scanned(index, state_);
}

BookFile BookChecker::open_document(const std::string& name) const {
  // A document for which the listener has no text is read from disk. With a listener nothing is
  // loaded ahead, so document_text is called only on the checking thread.
  if (options_.listener != nullptr) {
    if (const auto text = options_.listener->document_text(name)) return BookFile::view(*text);
  }
  return BookFile::open(name, true);
}

// The findings that need the whole book: references against every definition,
// names against the first definition of their symbol, definitions never referenced.
void BookChecker::check_names() {
  Suggestions suggestions(tally_.definitions);
  // A reference still open whose key now has a definition was written before it. This loop runs
  // first, so that what refer_to records on a definition is there when the next loop reads its
  // referenced flag.
  for (const OpenReference& reference : tally_.open_references) {
    const auto first = tally_.definition_of.find(reference.key);
    if (first == tally_.definition_of.end()) {
      report_undefined(reference, suggestions.closest_to(reference.written));
    } else {
      report_forward(reference, tally_.definitions[first->second]);
    }
  }
  for (const Definition& definition : tally_.definitions) {
    if (definition.referenced) continue;
    findings_.add_at(definition.site, make_diagnostic(rules::kUnusedSymbol, {},
                                                      "symbol " + in_quotes(definition.written) +
                                                          " is defined and never referenced",
                                                      definition.written));
  }
  tally_.summary.symbols = symbols_->size();
}

void BookChecker::report_undefined(const OpenReference& reference,
                                   std::optional<std::string_view> suggestion) {
  std::string message = "undefined symbol " + in_quotes(reference.written);
  if (suggestion) message += "; did you mean " + in_quotes(*suggestion) + "?";
  Found* found = findings_.add_at(
      reference.site, make_diagnostic(rules::kUndefinedSymbol, {}, message, reference.written));
  if (suggestion) {
    // The suggestion is the name as its definition spells it, so the fix also takes over its case.
    Findings::add_fix(found, reference.site, std::string(*suggestion),
                      "replace " + in_quotes(reference.written) + " with " + in_quotes(*suggestion),
                      true);
  }
}

void BookChecker::report_forward(const OpenReference& reference, Definition& defined) {
  refer_to(defined, reference.site, reference.written, reference.key, findings_);
  ++tally_.summary.forward_references;
  Found* found = findings_.add_at(
      reference.site,
      make_diagnostic(rules::kForwardReference, {},
                      "forward reference to " + in_quotes(reference.written) +
                          ", defined later at " + kSiteMark + ": kelvidor processes " +
                          document_names_[reference.site.document] + " a second time",
                      reference.written));
  // The message holds kSiteMark where the definition's place belongs; this says which place that
  // is. add_at can return null, and then there is nothing to complete.
  if (found != nullptr) found->message_site = defined.site;
}

CheckResult BookChecker::run() {
  CheckResult result;
  const bool configured = load_configuration();
  const std::vector<ListedDocument> documents = read_control_file();
  for (const ListedDocument& document : documents) result.documents.push_back(document.name);
  if (configured) {
    // Has to come before check_run_files, which looks through the findings made here.
    check_output_names(documents);
    check_run_files(documents);
    symbols_.emplace(options_.symbol_capacity);
    state_.pass_number = 1;
    for (const ListedDocument& document : documents) document_names_.push_back(document.name);
    // Each document is mapped while the one before it is scanned; a listener's texts
    // are in memory already, and a thread for each would cost more than it saves.
    NextDocument next;
    // The inner lambda copies i, because it may run on the thread after this call has returned;
    // documents is taken by reference and outlives next, whose destructor joins the thread.
    const auto load = [this, &documents, &next](std::size_t i) {
      next.load([this, &documents, i] {
        return load_document(open_document(documents[i].name), options_.utf8);
      }, options_.listener == nullptr);
    };
    if (!documents.empty()) load(0);
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const LoadedDocument document = next.get();
      // Started before document i is checked. For three documents the order is: load 0, get 0,
      // load 1, check 0, get 1, load 2, check 1, get 2, check 2.
      if (i + 1 < documents.size()) load(i + 1);
      check_document(i, documents[i], document);
    }
    check_names();
    if (options_.listener != nullptr) options_.listener->book_scanned(*symbols_, config_);
    // Runs once all findings that carry a site exist, and opens documents again by their number.
    findings_.resolve(document_names_,
                      [this](std::size_t i) { return open_document(document_names_[i]); });
    // Counting starts at page 1: 11 increments make 12 pages, and a book without any has 1.
    tally_.summary.pages = 1 + tally_.page_increments;
  }
  // Also reached without a configuration, so the findings on the configuration and control file
  // are still returned.
  result.diagnostics = findings_.take_sorted();
  result.summary = tally_.summary;
  return result;
}

}  // namespace

CheckResult check_book(const CheckOptions& options) { return BookChecker(options).run(); }

}  // namespace kelvidor::check
