#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "book_check.hpp"
#include "book_file.hpp"
#include "book_index.hpp"
#include "config/config_block.hpp"
#include "diagnostic.hpp"

namespace kelvidor::lsp {

// Where the book is and how kelvidor would be run on it. Names are taken from the
// folder kelvidor runs in (the workspace folder), as kelvidor takes them from its
// current folder.
struct BookSettings {
  std::string folder;        // absolute
  std::string control_file;  // as kelvidor is given it; empty: no book
  std::string config_file = "VRX.CFG";
  bool utf8 = false;  // UTF-8/E
  bool text = false;  // TEXT/E
  bool warnings = true;
  bool notes = false;
  // The book's settings file, whose [check] table sets the checker's rules; empty: the
  // kelvidor-check.toml that applies to the control file, as kelvidor-check finds it.
  std::string settings_file;
};

// Where a definition stands: a document and its target there.
struct TargetAt {
  std::size_t document = 0;
  std::size_t target = 0;
};

// One check of the whole book, with what the scan found in each document.
struct BookScan {
  std::vector<std::string> names;  // documents as the control file lists them ...
  std::vector<std::string> paths;  // ... and as absolute paths; "" for one never scanned
  // Shared with the checks after it while the document and its numbering stay.
  std::vector<std::shared_ptr<const DocumentIndex>> documents;
  std::vector<check::Diagnostic> diagnostics;
  // Why the checker's settings could not be read (the defaults hold then), or empty.
  std::string settings_error;
  bool configured = false;  // a configuration was read, so the documents were scanned
  ConfigBlock config;
  // The definition that counts, by the symbol table's name.
  std::unordered_map<std::string, TargetAt> definitions;

  // The document of an absolute path, if the book has it.
  std::optional<std::size_t> document_of(const std::string& path) const;
  const Target* definition(const std::string& key) const;
};

// The book as the editor sees it: the files, with the texts the editor holds in place
// of theirs. Each check reads the control file, the configuration and every document
// again, so a change to any of them counts at the next one.
class Book final : public check::CheckListener {
 public:
  explicit Book(BookSettings settings) : settings_(std::move(settings)) {}

  const BookSettings& settings() const { return settings_; }
  // The absolute, normal form of a name taken from the book's folder.
  std::string path_of(const std::string& name) const;

  // Every file may have changed: the control file, the configuration or a document
  // the editor does not hold. What the scans of the documents found is found again.
  void files_changed() { indexed_.clear(); }

  // The editor's text of a file (by absolute path), or none again.
  void hold(const std::string& path, std::string text);
  void release(const std::string& path);
  const std::string* held(const std::string& path) const;

  // Checks the whole book.
  BookScan scan();

  std::optional<std::span<const unsigned char>> document_text(const std::string& name) override;
  ScanObserver* scan_observer(std::size_t index, const RunState& state,
                              const MarkerScanner& scanner,
                              std::span<const unsigned char> bytes) override;
  void document_scanned(std::size_t index, const RunState& state) override;
  void book_scanned(const SymbolTable& symbols, const ConfigBlock& config) override;

 private:
  // A file of the book as it was mapped, and what tells that it has changed since.
  struct MappedFile {
    check::BookFile file;
    std::uint64_t version = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
  };
  // The bytes of a file that the editor does not hold, mapped again only when the
  // file has changed: most of a book stays as it is between two checks.
  std::optional<std::span<const unsigned char>> mapped(const std::string& path);

  // Which bytes a document had: every text held and every file mapped gets a version
  // of its own, so that the same bytes are known without comparing them.
  std::uint64_t version_of(const std::string& path);
  // A document as the last check indexed it: with the same bytes and the same
  // numbering at its start, a scan finds the same in it again.
  struct Indexed {
    std::string path;
    std::uint64_t version = 0;
    Numbering start;
    std::shared_ptr<const DocumentIndex> index;
  };

  BookSettings settings_;
  struct HeldText {
    std::string text;
    std::uint64_t version = 0;
  };
  std::unordered_map<std::string, HeldText> texts_;  // by absolute path
  std::uint64_t next_version_ = 1;
  std::vector<Indexed> indexed_;  // by document index, of the last check
  std::mutex mapped_lock_;  // guards mapped_, which the checker's threads read
  std::unordered_map<std::string, MappedFile> mapped_;  // by absolute path
  // Of the check under way.
  BookScan* scan_ = nullptr;
  std::optional<IndexObserver> observer_;
  std::shared_ptr<DocumentIndex> indexing_;  // what observer_ fills
};

}  // namespace kelvidor::lsp
