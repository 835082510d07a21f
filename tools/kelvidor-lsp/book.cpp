/*
 * Runs a check of the whole book and answers the checker's calls while it runs. scan() turns the
 * settings into options, points scan_ at its result and calls check_book; the overrides below fill
 * that result through scan_, which is null outside the call. The checker gets a document's bytes
 * from the editor's text if one is held, otherwise from a mapped file. For each document,
 * scan_observer either reuses the last check's index or starts a new one, document_scanned
 * completes it, and book_scanned then builds the table of definitions from the finished indexes.
 */
#include "book.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "rule_settings.hpp"

namespace kelvidor::lsp {

std::optional<std::size_t> BookScan::document_of(const std::string& path) const {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] == path) return i;
  }
  return std::nullopt;
}

// The pointer leads into an index that this BookScan shares, so it must not outlive the last owner
// of that index.
const Target* BookScan::definition(const std::string& key) const {
  const auto found = definitions.find(key);
  if (found == definitions.end()) return nullptr;
  return &documents[found->second.document]->targets[found->second.target];
}

// With the folder /work, "a/../ch1.txt" gives /work/ch1.txt. The work is on the text alone, so the
// file need not exist and symbolic links are not resolved.
std::string Book::path_of(const std::string& name) const {
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(settings_.folder) / path;
  return path.lexically_normal().string();
}

// Even an identical text gets a new version, so the document is indexed again at the next check.
void Book::hold(const std::string& path, std::string text) {
  texts_[path] = {std::move(text), next_version_++};
}

void Book::release(const std::string& path) { texts_.erase(path); }

// The pointer holds until the same path is held again or released.
const std::string* Book::held(const std::string& path) const {
  const auto found = texts_.find(path);
  return found == texts_.end() ? nullptr : &found->second.text;
}

BookScan Book::scan() {
  BookScan result;
  if (settings_.control_file.empty()) return result;
  check::CheckOptions options;
  options.control_file = settings_.control_file;
  options.config_file = settings_.config_file;
  options.utf8 = settings_.utf8;
  options.text = settings_.text;
  options.text_switch = R"(the server's "text" option)";
  options.errors_only = !settings_.warnings;
  // Read at every check, so that a change to them counts as a change to the book does.
  try {
    const auto read = [](const std::string& name) {
      std::ifstream in(name, std::ios::binary);
      if (!in) throw check::UsageError("cannot read " + name);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    if (!settings_.settings_file.empty()) {
      check::read_check_settings(read(settings_.settings_file), settings_.settings_file, true,
                                 options.rules);
    } else if (const std::optional<std::string> found =
                   check::find_check_settings(settings_.control_file)) {
      check::read_check_settings(read(*found), *found, false, options.rules);
    }
  } catch (const check::UsageError& error) {
    // Drops whatever was set before the error, so that no half-read settings apply.
    options.rules = check::RuleSettings();
    result.settings_error = error.what();
  }
  // Comes after the settings are read, since both branches above and the error path write to
  // options.rules.
  if (settings_.notes) {
    for (const check::Rule& rule : check::kRules) {
      if (rule.severity == check::Severity::Note) options.rules.enable(rule);
    }
  }
  options.listener = this;
  scan_ = &result;
  check::CheckResult checked = check::check_book(options);
  scan_ = nullptr;
  observer_.reset();
  result.diagnostics = std::move(checked.diagnostics);
  return result;
}

std::optional<std::span<const unsigned char>> Book::document_text(const std::string& name) {
  // texts_ does not change during a check, so the checker's threads may read it.
  const std::string path = path_of(name);
  const std::string* text = held(path);
  if (text == nullptr) return mapped(path);
  // An empty held text gives an empty span, not nullopt, so it still hides the file on disk.
  return std::span(reinterpret_cast<const unsigned char*>(text->data()), text->size());
}

std::optional<std::span<const unsigned char>> Book::mapped(const std::string& path) {
  struct stat status {};
  // What cannot be looked at is left to the checker, which says why.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const std::lock_guard<std::mutex> hold(mapped_lock_);
  MappedFile& file = mapped_[path];
  const bool same = file.file.ok() && file.device == status.st_dev && file.inode == status.st_ino &&
                    file.size == status.st_size &&
                    file.modified.tv_sec == status.st_mtim.tv_sec &&
                    file.modified.tv_nsec == status.st_mtim.tv_nsec;
  if (!same) {
    file.file = check::BookFile::open(path, true);
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.size = status.st_size;
    file.modified = status.st_mtim;
    file.version = next_version_++;
  }
  if (!file.file.ok()) {
    // Without an entry, version_of gives 0 and the next call tries to open the file again.
    mapped_.erase(path);
    return std::nullopt;
  }
  return file.file.bytes();
}

std::uint64_t Book::version_of(const std::string& path) {
  // Looks in the same order as document_text, so the version belongs to the bytes the checker was
  // given. Real versions start at 1, which leaves 0 for unknown.
  if (const auto found = texts_.find(path); found != texts_.end()) return found->second.version;
  const std::lock_guard<std::mutex> hold(mapped_lock_);
  const auto found = mapped_.find(path);
  return found == mapped_.end() ? 0 : found->second.version;
}

ScanObserver* Book::scan_observer(std::size_t index, const RunState& state,
                                  const MarkerScanner& scanner,
                                  std::span<const unsigned char> bytes) {
  BookScan& scan = *scan_;
  if (scan.documents.size() <= index) {
    scan.documents.resize(index + 1);
    scan.names.resize(index + 1);
    scan.paths.resize(index + 1);
  }
  if (indexed_.size() <= index) indexed_.resize(index + 1);
  scan.names[index] = state.input_file_name;
  const std::string path = path_of(state.input_file_name);
  scan.paths[index] = path;
  Indexed& last = indexed_[index];
  const std::uint64_t version = version_of(path);
  // The numbering counts as well as the bytes: a heading added to one document can change the
  // numbers in the next, whose own text is untouched.
  if (last.index && version != 0 && last.path == path && last.version == version &&
      last.start == state.numbering) {
    // The scan goes on for the checker, but finds what it found last time.
    scan.documents[index] = last.index;
    return nullptr;
  }
  // A new object each time, because earlier BookScans may still share the old index.
  indexing_ = std::make_shared<DocumentIndex>();
  scan.documents[index] = indexing_;
  last = {path, version, state.numbering, indexing_};
  observer_.emplace(*indexing_, state, scanner, bytes, settings_.text);
  return &*observer_;
}

void Book::document_scanned(std::size_t /*index*/, const RunState& /*state*/) {
  // Must come before indexing_ is reset: finish() still writes the title of an open last line to
  // the index. After a reused index there is no observer and nothing to finish.
  if (observer_) observer_->finish();
  observer_.reset();
  indexing_.reset();
}

void Book::book_scanned(const SymbolTable& /*symbols*/, const ConfigBlock& config) {
  BookScan& scan = *scan_;
  scan.configured = true;
  scan.config = config;
  // A document that could not be read has no index, and none is kept for it.
  for (std::size_t d = 0; d < scan.documents.size(); ++d) {
    // Callers can then follow every pointer in documents without a null check.
    if (!scan.documents[d]) {
      scan.documents[d] = std::make_shared<const DocumentIndex>();
      if (d < indexed_.size()) indexed_[d] = {};
    }
  }
  // Drops what was kept for documents past the end of a book that has become shorter.
  indexed_.resize(scan.documents.size());
  for (std::size_t d = 0; d < scan.documents.size(); ++d) {
    const std::vector<Target>& targets = scan.documents[d]->targets;
    for (std::size_t t = 0; t < targets.size(); ++t) {
      // try_emplace keeps the first definition in book order: with one key at document 0, target 2
      // and at document 1, target 0, the entry stays {0, 2}. Targets without a name have an empty
      // key and are left out.
      if (!targets[t].key.empty()) scan.definitions.try_emplace(targets[t].key, TargetAt{d, t});
    }
  }
}

}  // namespace kelvidor::lsp
