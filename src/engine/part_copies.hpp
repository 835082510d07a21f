#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/block_channel.hpp"
#include "document/document_streams.hpp"
#include "document/run_state.hpp"
#include "engine/book_resources.hpp"
#include "engine/document_passes.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// A place where pass 1's scan of a document began afresh: at `offset`, the start of
// a line in plain text with nothing captured, as a scan at the start of a document
// stands, with the numbering as it stood there. A copy can be made from there on by a
// scan of its own. `hash_before` is the ContentHash of the bytes from the restart
// before it (or the document's start) up to it, as pass 1 read them.
struct Restart {
  std::uint64_t offset = 0;
  Numbering numbering;
  std::uint64_t hash_before = 0;
};

// The restarts pass 1 finds, and the hash of the bytes between them, handed from its
// thread to the threads of the copies as it goes. Pass 1 takes the documents in
// order, so a document is done with once pass 1 has come to the next one.
class RestartLog {
 public:
  // Pass 1's side. The document is open; unless it is read in parts, it has no
  // restarts.
  void opened(std::size_t document, bool in_parts);
  void add(std::size_t document, const Restart& restart);
  // Pass 1 has read the document to its end: it has no restarts beyond those added,
  // and the bytes after the last one (or all of them) have the hash `last_hash`.
  void finish(std::size_t document, std::uint64_t last_hash);
  // Pass 1 ended on an error: no more restarts come.
  void abandon();
  bool abandoned();

  // Restart i (1 for the first after the document's start), once pass 1 has found it;
  // nothing when it has none beyond i - 1.
  std::optional<Restart> wait(std::size_t document, std::size_t i);
  // The hash of the bytes after the document's last restart, once pass 1 has read
  // them; nothing when pass 1 ended before.
  std::optional<std::uint64_t> wait_last_hash(std::size_t document);
  // A copy is done with the document.
  void forget(std::size_t document);

 private:
  struct Document {
    std::vector<Restart> restarts;
    bool in_parts = true;
    bool finished = false;
    std::uint64_t last_hash = 0;
  };
  std::mutex mutex_;
  std::condition_variable found_;
  std::map<std::size_t, Document> documents_;  // opened and not forgotten
  std::size_t finished_ = 0;  // the documents before this one are done with
  bool abandoned_ = false;
};

// The bytes a copy of a document checks, from restart `first` on (0: its start): from
// each restart to the next, with the hash pass 1 found for them, as pass 1 comes to
// them.
class LoggedRanges final : public ContentRanges {
 public:
  LoggedRanges(RestartLog& log, std::size_t document, std::size_t first)
      : log_(log), document_(document), first_(first) {}
  std::uint64_t range_end(std::size_t i) override;
  std::uint64_t range_hash(std::size_t i) override;

 private:
  RestartLog& log_;
  std::size_t document_;
  std::size_t first_;
};

class MarkerScanner;

// The state of pass 2's scan of `document` alone, or of a part of it, from
// `numbering`, for a copy on a thread of its own.
RunState copy_state(Console& console, const DocumentLine& document, const Numbering& numbering);

// Scans and puts the part of an open document that begins where its scanner stands,
// up to the restart `end`, or to the end of the document with none.
void scan_part(MarkerScanner& scanner, DocumentStreams& streams, RunState& state,
               const std::optional<Restart>& end);

// Writes a copy whose parts, from one restart to the next, are made on threads of
// their own: the copy's own thread makes the first part and then writes each of the
// others as its turn comes, so that the copy still grows from its start, block by
// block, and is at any moment a prefix of itself. What the parts print comes in their
// order; the first error, in the order of the copy, ends it after the bytes before it
// (I4 to I6 of docs/design.md).
class PartCopies {
 public:
  // The scans of parts 1, 2, ... of `document` on `threads` threads of their own,
  // each from `stamp` as pass 1 read the file, at most `threads` parts ahead of the
  // one written.
  PartCopies(const DocumentLine& document, std::size_t index, const FileStamp& stamp,
             const BookResources& book, RestartLog& restarts, std::size_t threads);
  PartCopies(const PartCopies&) = delete;
  PartCopies& operator=(const PartCopies&) = delete;
  // Stops the scans still going and waits for their threads.
  ~PartCopies();

  // False when no thread could be started.
  bool started() const { return !pool_.empty(); }

  // Writes parts 1, 2, ... to `output` (whose document's part 0 is scanned and put)
  // and what they printed to `state`'s console, up to the end of the document; throws
  // the first error among them, after the bytes and messages before it.
  void write_parts(DocumentStreams& output, RunState& state);

 private:
  struct Part;
  void run();
  void scan(std::size_t j, Part& part);

  const DocumentLine& document_;
  std::size_t index_;
  FileStamp stamp_;
  const BookResources& book_;
  RestartLog& restarts_;
  std::size_t ahead_;
  // The parts' blocks, before the parts, which it outlives.
  BlockPool blocks_;
  // Guards the fields below and the parts' own fields (not their blocks, which the
  // pool's lock guards; taken after this one).
  std::mutex mutex_;
  std::condition_variable turn_;   // for the scans: a part may be taken
  std::condition_variable ready_;  // for the copy's thread: a part taken
  std::map<std::size_t, std::shared_ptr<Part>> parts_;  // taken and not written yet
  std::size_t next_ = 1;                                // the next part to be taken
  std::size_t written_ = 1;                             // the part being written
  bool taken_all_ = false;                              // the parts that are needed are taken
  std::stop_source stop_;  // the copy stops: so do the parts' channels
  // What a scan's thread could not hand to a part of its own (no memory for one): the
  // copy ends with it where that part was to come.
  std::exception_ptr failure_;
  std::vector<std::jthread> pool_;  // last: the threads go first
};

}  // namespace kelvidor
