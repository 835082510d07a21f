#include "book_check.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "book_file.hpp"
#include "common/byte_sink.hpp"
#include "common/bytes.hpp"
#include "common/console.hpp"
#include "common/fatal_error.hpp"
#include "common/run_state.hpp"
#include "config/config_block.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "document/scan_observer.hpp"
#include "line_index.hpp"
#include "listings/toc.hpp"
#include "run/book_passes.hpp"
#include "run/command_line.hpp"
#include "run/control_file.hpp"
#include "run/file_checks.hpp"
#include "suggest.hpp"
#include "symbols/symbol_table.hpp"
#include "utf8.hpp"

namespace kelvidor::check {

namespace {

constexpr std::size_t kNameLimit = 10;
constexpr std::int16_t kLargest = std::numeric_limits<std::int16_t>::max();

// The listings of a check go nowhere: the checker writes no file.
class NullSink final : public ByteSink {
 public:
  void put(unsigned char /*byte*/) override {}
  void put(std::string_view /*bytes*/) override {}
};

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// kelvidor's own message, without the line ends around it.
std::string bare_message(const FatalError& error) {
  std::string message = error.what();
  while (!message.empty() && message.front() == '\n') message.erase(0, 1);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

std::string hex_byte(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[b >> 4] + kHex[b & 0x0F];
}

// How a decision character reads in a message.
std::string character_name(unsigned char c) {
  switch (c) {
    case kLineFeed:
      return "a line feed";
    case kFormFeed:
      return "a form feed";
    case kCarriageReturn:
      return "a carriage return";
    case kBlank:
      return "a blank";
    default:
      break;
  }
  if (c > 0x20 && c < 0x7F) return in_quotes(std::string(1, static_cast<char>(c)));
  return hex_byte(c);
}

// A document line of the control file and where its name stands there.
struct ListedDocument {
  std::string name;
  Location location;
};

// A byte of a document, for a place that is turned into a line and column only when
// a finding needs it: most books need few, and a clean book none.
struct Site {
  std::size_t document = 0;
  std::uint64_t offset = 0;
};

// One name after a marker.
struct NameUse {
  Site site;            // of its first byte
  std::string written;  // as it stands in the document
  std::string key;      // as the symbol table has it
  bool definition = false;
  bool in_table_then = false;  // the table had the name when it was met
  bool entered = false;        // a definition the table took
};

// The place-holder in a message for the place of `Found::message_site`.
constexpr char kSiteMark = '\x01';

// A finding with what orders it: the control file first, then the documents in their
// order, each by line and column. Places in documents are sites until resolved.
struct Found {
  std::size_t rank = 0;  // 0: control file or configuration; 1 + i: document i
  Diagnostic diagnostic;
  std::optional<Site> site;
  std::vector<std::optional<Site>> note_sites;  // one per note
  std::optional<Site> message_site;
};

class BookChecker;

// A document mapped into memory, with what can be known of it before the scan: the
// bytes 0x8C that belong to UTF-8 characters (a form feed to the scanner in every
// state). Loaded on a helper thread while the document before it is scanned.
struct LoadedDocument {
  BookFile file;
  std::optional<std::size_t> first_form_feed;
  std::size_t more_form_feeds = 0;
};

LoadedDocument load_document(const std::string& name, bool utf8) {
  LoadedDocument document{BookFile::open(name, true), std::nullopt, 0};
  const std::span<const unsigned char> bytes = document.file.bytes();
  if (utf8) return document;
  const unsigned char* const data = bytes.data();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const void* found = std::memchr(data + at, 0x8C, bytes.size() - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    if (!in_utf8_character(bytes, at)) continue;
    if (document.first_form_feed) {
      ++document.more_form_feeds;
    } else {
      document.first_form_feed = at;
    }
  }
  return document;
}

// Listens to the scanner over one document and turns what it hears into findings.
class DocumentObserver final : public ScanObserver {
 public:
  DocumentObserver(BookChecker& book, std::size_t document, std::span<const unsigned char> bytes)
      : book_(book), document_(document), bytes_(bytes) {}

  void marker_started(std::uint64_t offset) override {
    settle_name();
    marker_start_ = offset;
  }
  void marker_refused(std::uint64_t offset, int held) override;
  void command(std::uint64_t offset, unsigned char c) override;
  void heading(std::uint64_t offset, int level) override;
  void symbol_name(std::uint64_t offset, const char* name, bool definition) override;
  void line_closed(std::uint64_t offset) override;

  // After the scan: the form feeds of UTF-8 characters, and the page count.
  void finish(const LoadedDocument& document);

 private:
  void warn(const Rule& rule, std::uint64_t offset, std::string message, std::string symbol = "");
  // What the last byte of a stretch of marker bytes is.
  enum class MarkerPart { Command, LevelDigit, Name };
  // A warning for the first byte of bytes_[from, last] that belongs to a UTF-8
  // character and so is read as part of a marker.
  void check_marker_bytes(std::uint64_t from, std::uint64_t last, MarkerPart last_part);
  void observe_page(std::uint64_t offset);
  // A marker that takes a name was followed by none the scanner handed on: warn when
  // a reference has none, or when a form feed or the end of the document dropped it.
  void expect_name(std::uint64_t offset, bool reference);
  void settle_name();

  BookChecker& book_;
  std::size_t document_;
  std::span<const unsigned char> bytes_;
  std::uint64_t marker_start_ = 0;
  std::uint64_t name_start_ = 0;
  bool name_pending_ = false;
  bool name_is_reference_ = false;
  std::uint64_t name_marker_ = 0;
};

class BookChecker {
 public:
  explicit BookChecker(const CheckOptions& options) : options_(options) {}

  CheckResult run();

 private:
  friend class DocumentObserver;

  bool load_configuration();
  std::vector<ListedDocument> read_control_file();
  void check_output_names(const std::vector<ListedDocument>& documents);
  void check_run_files(const std::vector<ListedDocument>& documents);
  void check_document(std::size_t index, const ListedDocument& line,
                      const LoadedDocument& document);
  // Turns the sites of the findings into lines and columns, reading each document
  // that has one again.
  void resolve_sites();
  void check_names();

  // Findings of a severity that is not wanted are not kept at all: a book can have
  // a warning for every symbol.
  bool wanted(const Diagnostic& diagnostic) const {
    switch (diagnostic.severity) {
      case Severity::Error:
        return true;
      case Severity::Warning:
        return options_.warnings;
      case Severity::Note:
        break;
    }
    return options_.notes;
  }
  void add(std::size_t rank, Diagnostic diagnostic) {
    if (wanted(diagnostic)) {
      found_.push_back({rank, std::move(diagnostic), std::nullopt, {}, std::nullopt});
    }
  }
  // The finding kept, or nullptr.
  Found* add_at(const Site& site, Diagnostic diagnostic) {
    if (!wanted(diagnostic)) return nullptr;
    found_.push_back({site.document + 1, std::move(diagnostic), site, {}, std::nullopt});
    return &found_.back();
  }
  static void add_note(Found* found, const Site& site, std::string message) {
    if (found == nullptr) return;
    found->diagnostic.notes.push_back({{}, std::move(message)});
    found->note_sites.emplace_back(site);
  }
  static Diagnostic make(const Rule& rule, Location location, std::string message,
                         std::string symbol = "") {
    Diagnostic diagnostic;
    diagnostic.rule = &rule;
    diagnostic.severity = rule.severity;
    diagnostic.location = std::move(location);
    diagnostic.message = std::move(message);
    diagnostic.symbol = std::move(symbol);
    return diagnostic;
  }

  const CheckOptions& options_;
  Console console_ = Console::capturing();
  RunState state_{console_};
  ConfigBlock config_;
  std::optional<SymbolTable> symbols_;
  NullSink null_sink_;
  Listings listings_{null_sink_, null_sink_, null_sink_};
  std::vector<Found> found_;
  std::vector<NameUse> uses_;
  std::vector<std::string> document_names_;
  Summary summary_;
  // The page number as last seen, to count pages and find the one that wraps.
  std::int16_t last_page_ = 1;
  bool page_wrapped_ = false;
  std::uint64_t page_increments_ = 0;
};

void DocumentObserver::warn(const Rule& rule, std::uint64_t offset, std::string message,
                            std::string symbol) {
  book_.add_at({document_, offset},
               BookChecker::make(rule, {}, std::move(message), std::move(symbol)));
}

void DocumentObserver::check_marker_bytes(std::uint64_t from, std::uint64_t last,
                                          MarkerPart last_part) {
  if (book_.options_.utf8) return;
  for (std::uint64_t at = from; at <= last && at < bytes_.size(); ++at) {
    const auto i = static_cast<std::size_t>(at);
    if (!in_utf8_character(bytes_, i)) continue;
    const auto c = static_cast<unsigned char>(bytes_[i] & 0x7F);
    const char* role = "a lead-in character";
    if (last_part == MarkerPart::Name) {
      role = "a name character";
    } else if (at == last) {
      role = last_part == MarkerPart::Command ? "the command character" : "the level digit";
    } else if (c == ' ') {
      role = "a blank before the command";
    } else if (at + 1 == last && last_part == MarkerPart::LevelDigit) {
      role = "the command character";
    }
    warn(rules::kUtf8Byte, at,
         "byte " + hex_byte(bytes_[i]) + " of a UTF-8 character counts as " + character_name(c) +
             ", " + role + ", and the text is taken as a marker; " +
             "UTF-8/E (--utf-8 here) keeps bytes 0x80 to 0xFF as text");
    return;
  }
}

void DocumentObserver::observe_page(std::uint64_t offset) {
  const std::int16_t page = book_.state_.numbering.page_number;
  // Pages only grow between two looks (a chapter's reset is looked at on its own), so
  // the difference is the form feeds counted, and passing 32767 shows as a fall.
  const auto increments = static_cast<std::uint16_t>(static_cast<std::uint16_t>(page) -
                                                     static_cast<std::uint16_t>(book_.last_page_));
  book_.page_increments_ += increments;
  if (static_cast<int>(book_.last_page_) + increments > kLargest && !book_.page_wrapped_) {
    book_.page_wrapped_ = true;
    warn(rules::kNumberWrap, offset, "the page number passes 32767 and wraps to -32768");
  }
  if (page >= 0) book_.page_wrapped_ = false;
  book_.last_page_ = page;
}

void DocumentObserver::expect_name(std::uint64_t offset, bool reference) {
  name_start_ = offset + 1;
  name_pending_ = true;
  name_is_reference_ = reference;
  name_marker_ = marker_start_;
}

void DocumentObserver::settle_name() {
  if (!name_pending_) return;
  name_pending_ = false;
  const auto decision = [this](std::size_t at) {
    const unsigned char b = bytes_[at];
    return book_.options_.utf8 ? b : static_cast<unsigned char>(b & 0x7F);
  };
  const auto is_name_character = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  std::size_t end = static_cast<std::size_t>(name_start_);
  while (end < bytes_.size() && is_name_character(decision(end))) ++end;
  if (end == name_start_) {
    if (name_is_reference_) {
      warn(rules::kEmptyReference, name_marker_,
           "this reference marker has no name after it: the marker is lost from the copy and "
           "nothing takes its place");
    }
    return;
  }
  std::string written;
  for (std::size_t at = static_cast<std::size_t>(name_start_); at < end; ++at) {
    written += static_cast<char>(decision(at) & 0x7F);
  }
  warn(rules::kDroppedName, name_start_,
       "name " + in_quotes(written) + " is dropped by " +
           (end < bytes_.size() ? "the form feed after it" : "the end of the document") +
           ": it is not " + (name_is_reference_ ? "referenced" : "defined"),
       written);
}

void DocumentObserver::marker_refused(std::uint64_t offset, int held) {
  settle_name();
  const std::uint64_t marked = marker_start_ + static_cast<std::uint64_t>(held);
  if (offset <= marked) return;
  const std::uint64_t blanks = offset - marked;
  warn(rules::kLostBlank, marker_start_,
       blanks == 1 ? "the blank after these lead-in characters is lost from the copy: no "
                     "command follows"
                   : "the " + std::to_string(blanks) +
                         " blanks after these lead-in characters are lost from the copy: no "
                         "command follows");
}

void DocumentObserver::command(std::uint64_t offset, unsigned char c) {
  settle_name();
  check_marker_bytes(marker_start_, offset, MarkerPart::Command);
  observe_page(marker_start_);
  if (c != '@') expect_name(offset, c == '?' || c == 'P');
  const ConfigBlock& config = book_.config_;
  if (c == 'F' || c == 'T') {
    const bool figure = c == 'F';
    ++(figure ? book_.summary_.figures : book_.summary_.tables);
    const CaptionNumbers& numbers =
        figure ? book_.state_.numbering.figure_numbers : book_.state_.numbering.table_numbers;
    const bool by_chapter = (figure ? config.figures_by_chapter : config.tables_by_chapter) == 1;
    if (numbers[by_chapter ? 1 : 0] == kLargest) {
      warn(rules::kNumberWrap, marker_start_,
           std::string(figure ? "the figure" : "the table") +
               " number passes 32767 and wraps to -32768");
    }
  }
}

void DocumentObserver::heading(std::uint64_t offset, int level) {
  settle_name();
  check_marker_bytes(marker_start_, offset, MarkerPart::LevelDigit);
  observe_page(marker_start_);
  expect_name(offset, false);
  const auto index = static_cast<std::size_t>(level - 1);
  ++book_.summary_.headings[index];
  const Counters& counters = book_.state_.numbering.level_counters;
  std::string skipped;
  int skipped_count = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (counters[i] != 0) continue;
    if (skipped_count++ != 0) skipped += ", ";
    skipped += std::to_string(i + 1);
  }
  if (skipped_count != 0) {
    warn(rules::kLevelSkip, marker_start_,
         "level-" + std::to_string(level) + " heading skips level" +
             (skipped_count == 1 ? " " : "s ") + skipped + ": its number shows a 0 there");
  }
  if (counters[index] == kLargest) {
    warn(rules::kNumberWrap, marker_start_,
         "the level-" + std::to_string(level) + " counter passes 32767 and wraps to -32768");
  }
  // A chapter restarts the pages when they are numbered by chapter.
  if (level == 1 && book_.config_.chapter_page_numbering == 1) book_.last_page_ = 1;
}

void DocumentObserver::symbol_name(std::uint64_t offset, const char* name, bool definition) {
  name_pending_ = false;
  check_marker_bytes(name_start_, offset - 1, MarkerPart::Name);
  NameUse use;
  use.site = {document_, name_start_};
  for (std::uint64_t at = name_start_; at < offset; ++at) {
    use.written += static_cast<char>(bytes_[static_cast<std::size_t>(at)] & 0x7F);
  }
  use.key = name;
  use.definition = definition;
  const SymbolTable& symbols = *book_.symbols_;
  use.in_table_then = symbols.find_symbol(name) != nullptr;
  use.entered = definition && !use.in_table_then && symbols.size() < symbols.capacity();
  if (definition) {
    observe_page(name_start_);
  } else {
    ++book_.summary_.references;
  }
  if (use.written.size() > kNameLimit) {
    warn(rules::kLongName, name_start_,
         "name " + in_quotes(use.written) + " is longer than ten characters and is cut to " +
             in_quotes(use.key),
         use.written);
  }
  book_.uses_.push_back(std::move(use));
}

void DocumentObserver::line_closed(std::uint64_t offset) {
  settle_name();
  // The listing entry of the line carries the page.
  observe_page(offset);
  if (book_.options_.utf8) return;
  const auto at = static_cast<std::size_t>(offset);
  if (!in_utf8_character(bytes_, at)) return;
  warn(rules::kUtf8Byte, offset,
       "byte " + hex_byte(bytes_[at]) + " of a UTF-8 character counts as " +
           character_name(static_cast<unsigned char>(bytes_[at] & 0x7F)) +
           " and ends this heading or caption line; UTF-8/E (--utf-8 here) keeps bytes 0x80 "
           "to 0xFF as text");
}

void DocumentObserver::finish(const LoadedDocument& document) {
  settle_name();
  observe_page(bytes_.size());
  if (!document.first_form_feed) return;
  std::string message =
      "byte 0x8C of a UTF-8 character counts as a form feed and begins a new page; UTF-8/E "
      "(--utf-8 here) keeps bytes 0x80 to 0xFF as text";
  if (document.more_form_feeds != 0) {
    message += " (" + std::to_string(document.more_form_feeds) + " more in this document)";
  }
  warn(rules::kUtf8Byte, *document.first_form_feed, std::move(message));
}

bool BookChecker::load_configuration() {
  const BookFile file = BookFile::open(options_.config_file, false);
  if (!file.ok()) {
    add(0, make(rules::kUnreadableFile, {options_.config_file},
                "cannot read the configuration: " + file.error()));
    return false;
  }
  const auto bytes = file.bytes();
  try {
    config_ = parse_configuration(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        options_.config_file);
  } catch (const FatalError& error) {
    add(0, make(rules::kConfiguration, {options_.config_file}, bare_message(error)));
    return false;
  }
  return true;
}

std::vector<ListedDocument> BookChecker::read_control_file() {
  std::vector<ListedDocument> documents;
  const BookFile file = BookFile::open(options_.control_file, false);
  if (!file.ok()) {
    add(0, make(rules::kUnreadableFile, {options_.control_file},
                "cannot read the control file: " + file.error()));
    return documents;
  }
  const auto bytes = file.bytes();
  ControlLines lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string line;
  for (std::uint64_t number = 1; lines.read_line(line); ++number) {
    const ControlLine parsed = classify_control_line(line);
    if (parsed.kind == ControlLine::Kind::Skip) continue;
    Location location{options_.control_file, number, parsed.name_start + 1};
    if (parsed.kind == ControlLine::Kind::Error) {
      add(0, make(rules::kControlFile, location,
                  "this line names no document: it holds only white space, or a carriage "
                  "return before the name (kelvidor stops here with \"Control file error\")"));
      continue;
    }
    documents.push_back({parsed.name, std::move(location)});
  }
  return documents;
}

void BookChecker::check_output_names(const std::vector<ListedDocument>& documents) {
  // A file as the system knows it: "./CH1.APN" and "CH1.APN" are one name, and a link
  // is the file it points to. A device such as /dev/null keeps nothing to lose.
  struct Identity {
    std::string name;
    std::optional<std::pair<dev_t, ino_t>> id;
  };
  const auto identify = [](const std::string& name) {
    Identity identity{std::filesystem::path(name).lexically_normal().string(), std::nullopt};
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && !S_ISCHR(status.st_mode)) {
      identity.id = std::make_pair(status.st_dev, status.st_ino);
    }
    return identity;
  };
  struct Index {
    std::unordered_map<std::string, std::size_t> names;
    std::map<std::pair<dev_t, ino_t>, std::size_t> ids;
    std::optional<std::size_t> find(const Identity& identity) const {
      if (const auto it = names.find(identity.name); it != names.end()) return it->second;
      if (identity.id) {
        if (const auto it = ids.find(*identity.id); it != ids.end()) return it->second;
      }
      return std::nullopt;
    }
    void add(const Identity& identity, std::size_t i) {
      names.try_emplace(identity.name, i);
      if (identity.id) ids.try_emplace(*identity.id, i);
    }
  };
  Index inputs;
  for (std::size_t i = 0; i < documents.size(); ++i) inputs.add(identify(documents[i].name), i);
  Index outputs;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const ListedDocument& document = documents[i];
    const std::string output = output_file_name(document.name);
    const Identity identity = identify(output);
    if (const std::optional<std::size_t> j = outputs.find(identity)) {
      Diagnostic diagnostic =
          make(rules::kDuplicateOutput, document.location,
               "the copy of " + in_quotes(document.name) + " is " + in_quotes(output) +
                   ", as is the copy of " + in_quotes(documents[*j].name) +
                   ": the second overwrites the first");
      diagnostic.notes.push_back(
          {documents[*j].location, in_quotes(documents[*j].name) + " is listed here"});
      add(0, std::move(diagnostic));
    }
    if (const std::optional<std::size_t> j = inputs.find(identity)) {
      Diagnostic diagnostic = make(
          rules::kOverwritesDocument, document.location,
          *j == i
              ? "the copy of " + in_quotes(document.name) + " would overwrite the document itself"
              : "the copy of " + in_quotes(document.name) + " is " + in_quotes(output) +
                    ", which is a document of the book");
      if (*j != i) {
        diagnostic.notes.push_back(
            {documents[*j].location, in_quotes(documents[*j].name) + " is listed here"});
      }
      add(0, std::move(diagnostic));
    }
    outputs.add(identity, i);
  }
}

// What kelvidor checks before it creates a file, which the findings above may not
// cover: a listing that is an input, say. Its first refusal, in its own words.
void BookChecker::check_run_files(const std::vector<ListedDocument>& documents) {
  for (const Found& found : found_) {
    const Rule* rule = found.diagnostic.rule;
    if (rule == &rules::kDuplicateOutput || rule == &rules::kOverwritesDocument) return;
  }
  Options options;
  options.control_file = options_.control_file;
  options.config_file = options_.config_file;
  std::vector<kelvidor::DocumentLine> lines;
  for (const ListedDocument& document : documents) {
    BookFile file = BookFile::open(document.name, true);
    // A document that cannot be read has its own finding.
    if (!file.ok()) return;
    lines.push_back({document.name, output_file_name(document.name)});
  }
  try {
    kelvidor::check_run_files(options, lines);
  } catch (const FatalError& error) {
    add(0, make(rules::kRefusedRun, {options_.control_file},
                "kelvidor refuses this book: " + bare_message(error)));
  }
}

void BookChecker::check_document(std::size_t index, const ListedDocument& line,
                                 const LoadedDocument& document) {
  ++summary_.documents;
  const BookFile& file = document.file;
  if (!file.ok()) {
    add(0, make(rules::kUnreadableFile, line.location,
                "cannot read " + in_quotes(line.name) + ": " + file.error()));
    return;
  }
  state_.current_file_record = index;
  state_.input_file_name = line.name;
  state_.output_file_name = output_file_name(line.name);

  DocumentObserver observer(*this, index, file.bytes());
  DocumentStreams streams(state_);
  MarkerScanner scanner(state_, config_, streams, *symbols_, listings_,
                        options_.utf8 ? ScanRule::Utf8 : ScanRule::LowSevenBits);
  scanner.set_observer(&observer);
  streams.open_memory_input(file.bytes());
  scanner.scan_open_document();
  streams.close_document_streams();
  observer.finish(document);
}

void BookChecker::resolve_sites() {
  std::vector<std::vector<std::uint64_t>> offsets(document_names_.size());
  const auto want = [&offsets](const std::optional<Site>& site) {
    if (site) offsets[site->document].push_back(site->offset);
  };
  for (const Found& found : found_) {
    want(found.site);
    want(found.message_site);
    for (const std::optional<Site>& site : found.note_sites) want(site);
  }
  // Per document, its offsets in ascending order, each once, and their places. The
  // documents are independent here, so they are swept side by side.
  std::vector<std::vector<LinePosition>> positions(document_names_.size());
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (!offsets[i].empty()) pending.push_back(i);
  }
  std::atomic<std::size_t> next{0};
  const auto sweep = [&] {
    for (std::size_t k = next++; k < pending.size(); k = next++) {
      const std::size_t i = pending[k];
      std::sort(offsets[i].begin(), offsets[i].end());
      offsets[i].erase(std::unique(offsets[i].begin(), offsets[i].end()), offsets[i].end());
      // Read again: the document is not kept in memory between its scan and here.
      const BookFile file = BookFile::open(document_names_[i], true);
      LineIndex lines(file.bytes());
      positions[i].reserve(offsets[i].size());
      for (const std::uint64_t offset : offsets[i]) positions[i].push_back(lines.locate(offset));
    }
  };
  {
    const std::size_t helpers = std::min<std::size_t>(usable_cores(), pending.size());
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < helpers; ++t) threads.emplace_back(sweep);
    sweep();
  }
  const auto location = [&](const Site& site) {
    const std::vector<std::uint64_t>& sorted = offsets[site.document];
    const auto at = static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), site.offset) - sorted.begin());
    const LinePosition& position = positions[site.document][at];
    return Location{document_names_[site.document], position.line, position.column};
  };
  for (Found& found : found_) {
    if (found.site) found.diagnostic.location = location(*found.site);
    for (std::size_t i = 0; i < found.note_sites.size(); ++i) {
      if (found.note_sites[i]) found.diagnostic.notes[i].location = location(*found.note_sites[i]);
    }
    if (found.message_site) {
      const Location at = location(*found.message_site);
      std::string& message = found.diagnostic.message;
      const std::size_t mark = message.find(kSiteMark);
      if (mark != std::string::npos) {
        message.replace(mark, 1,
                        at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column));
      }
    }
  }
}

// The findings that need the whole book: references against every definition,
// names against the first definition of their symbol, definitions never referenced.
void BookChecker::check_names() {
  std::unordered_map<std::string, std::size_t> first_definition;
  std::unordered_map<std::string, bool> referenced;
  std::vector<std::string_view> defined_names;
  std::vector<std::size_t> defined_uses;
  for (std::size_t i = 0; i < uses_.size(); ++i) {
    const NameUse& use = uses_[i];
    if (!use.definition) {
      referenced[use.key] = true;
      continue;
    }
    if (use.entered) {
      first_definition.emplace(use.key, i);
      defined_names.push_back(use.written);
      defined_uses.push_back(i);
      continue;
    }
    if (!use.in_table_then) {
      add_at(use.site, make(rules::kNoRoom, {},
                            "no room for symbol " + in_quotes(use.written) +
                                ": the symbol table holds " + std::to_string(symbols_->capacity()) +
                                " symbols, and this one stays undefined",
                            use.written));
      continue;
    }
    const NameUse& first = uses_[first_definition.at(use.key)];
    const bool collides = upper(use.written) != upper(first.written);
    Found* found = add_at(
        use.site, collides ? make(rules::kNameCollision, {},
                                  "name " + in_quotes(use.written) + " is cut to " +
                                      in_quotes(use.key) + ", the symbol of " +
                                      in_quotes(first.written) + ", which is defined already",
                                  use.written)
                           : make(rules::kDuplicateSymbol, {},
                                  "symbol " + in_quotes(use.written) +
                                      " is defined again; the first definition counts",
                                  use.written));
    add_note(found, first.site,
             "the first definition of " + in_quotes(first.written) + ", which counts");
  }

  std::unordered_map<std::string, std::optional<std::size_t>> suggestions;
  for (const NameUse& use : uses_) {
    if (use.definition) continue;
    const auto definition = first_definition.find(use.key);
    if (definition == first_definition.end()) {
      auto [entry, added] = suggestions.try_emplace(upper(use.written));
      if (added) entry->second = closest_name(use.written, defined_names);
      std::string message = "undefined symbol " + in_quotes(use.written);
      if (entry->second) {
        message += "; did you mean " + in_quotes(defined_names[*entry->second]) + "?";
      }
      add_at(use.site, make(rules::kUndefinedSymbol, {}, message, use.written));
      continue;
    }
    const NameUse& first = uses_[definition->second];
    if (upper(use.written) != upper(first.written)) {
      Found* found = add_at(
          use.site, make(rules::kNameCollision, {},
                         "name " + in_quotes(use.written) + " is cut to " + in_quotes(use.key) +
                             " and refers to " + in_quotes(first.written),
                         use.written));
      add_note(found, first.site, in_quotes(first.written) + " is defined here");
    }
    if (!use.in_table_then) {
      ++summary_.forward_references;
      Found* found =
          add_at(use.site, make(rules::kForwardReference, {},
                                "forward reference to " + in_quotes(use.written) +
                                    ", defined later at " + kSiteMark + ": kelvidor processes " +
                                    document_names_[use.site.document] + " a second time",
                                use.written));
      if (found != nullptr) found->message_site = first.site;
    }
  }

  for (const std::size_t i : defined_uses) {
    const NameUse& use = uses_[i];
    if (referenced.count(use.key) != 0) continue;
    add_at(use.site, make(rules::kUnusedSymbol, {},
                          "symbol " + in_quotes(use.written) + " is defined and never referenced",
                          use.written));
  }
  summary_.symbols = symbols_->size();
}

CheckResult BookChecker::run() {
  CheckResult result;
  const bool configured = load_configuration();
  const std::vector<ListedDocument> documents = read_control_file();
  if (configured) {
    check_output_names(documents);
    check_run_files(documents);
    symbols_.emplace(options_.symbol_capacity);
    state_.pass_number = 1;
    for (const ListedDocument& document : documents) document_names_.push_back(document.name);
    // Each document is mapped while the one before it is scanned.
    std::future<LoadedDocument> next;
    const auto load = [this, &documents](std::size_t i) {
      return std::async(std::launch::async, load_document, documents[i].name, options_.utf8);
    };
    if (!documents.empty()) next = load(0);
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const LoadedDocument document = next.get();
      if (i + 1 < documents.size()) next = load(i + 1);
      check_document(i, documents[i], document);
    }
    check_names();
    resolve_sites();
    summary_.pages = 1 + page_increments_;
  }
  // Sorted by index, so that the findings themselves move only once.
  std::vector<std::size_t> order(found_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    const Found& x = found_[a];
    const Found& y = found_[b];
    return std::tie(x.rank, x.diagnostic.location.line, x.diagnostic.location.column) <
           std::tie(y.rank, y.diagnostic.location.line, y.diagnostic.location.column);
  });
  result.diagnostics.reserve(order.size());
  for (const std::size_t i : order) result.diagnostics.push_back(std::move(found_[i].diagnostic));
  result.summary = summary_;
  return result;
}

}  // namespace

CheckResult check_book(const CheckOptions& options) { return BookChecker(options).run(); }

}  // namespace kelvidor::check
