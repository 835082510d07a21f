#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "base/block_channel.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "document/scan_events.hpp"
#include "engine/book_resources.hpp"
#include "engine/document_passes.hpp"
#include "engine/part_copies.hpp"

namespace kelvidor {

// Pass 1's reading and scanning, done ahead of it on threads of their own: each
// document is scanned as pass 1 scans it, with what its markers do recorded
// (ScanEventLog), and pass 1 then does that, document by document in the order of the
// book, from the events alone. Pass 1 is then no longer bound by the cost of reading
// and searching the bytes; what it does for the markers is left.
//
// A large document is scanned in parts at once. A part begins after the first line
// feed at or beyond a multiple of the part size, as a new scan that stands at the start
// of a line; the scan of the part before goes on to that line feed and then looks
// whether it stands there as the new scan began. If it does, the part is taken; if
// not, or if that part was not begun, the scan before goes on through the part
// itself, and what the part's own scan recorded is dropped. So every document is
// scanned exactly as one scan from its start would scan it (I2 of docs/design.md).
//
// The parts are taken in the order of the book, a few at a time, and the events they
// hold ahead of pass 1 stay within a budget, so that the memory of a run does not grow
// with its books. A scan that fails passes its error on to pass 1, after the events
// before it.
class ScanAhead {
 public:
  ScanAhead(const std::vector<DocumentLine>& documents, const BookResources& book,
            std::size_t threads, std::uint64_t part_size);
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;
  // Stops the scans still going and waits for their threads.
  ~ScanAhead();

  // False when no thread could be started: pass 1 then scans by itself.
  bool started() const { return !pool_.empty(); }

  // Waits until document k is open, and gives the file as it was opened; throws the
  // error that kept it from opening.
  FileStamp wait_open(std::size_t k);
  // Whether document k is scanned in parts, as its size was when this was made.
  bool in_parts(std::size_t k) const;
  // Does what document k's scan recorded, as pass 1's scan of the current document in
  // `state`, block by block as they come; then throws the error that ended the scan,
  // if one did. For k = 0, 1, ... in order, each after wait_open. Each place where
  // the scan began afresh goes to `restarts`, with the hash of the bytes before it
  // from the one before; gives the hash of the bytes after the last.
  std::uint64_t replay(std::size_t k, RunState& state, RestartLog& restarts);

 private:
  // What passes between the scan of one part and pass 1.
  struct Channel;
  // Where the scan of a part ended: handed on to the scan of a later part, or at the
  // end of the document.
  struct Ending;
  struct Reader;
  // One part of a document, and where the scans stand with it.
  struct Part {
    std::size_t document;
    std::uint64_t start;  // the offset from which its start is looked for
    bool last;            // the document's last part
    enum class Taken : unsigned char { No, ByItsScan, ByThePartBefore } taken = Taken::No;
  };

  void run(Reader& reader);
  // Scans the document from the start of part p on, and then tells pass 1 how it ended.
  void scan(std::size_t p, const std::shared_ptr<Channel>& channel, Reader& reader);
  // Reads the open document up to part p's start; false when the part has none.
  bool find_start(std::size_t p, DocumentStreams& streams) const;
  // The document is open and part p's start looked for: pass 1 and the scan of the part
  // before may go on.
  void publish_start(Channel& own, const FileStamp& stamp, bool found, std::uint64_t offset);
  // Scans from part p's start through the parts it goes on into, recording into `log`,
  // up to where it hands on or the document ends, which `ending` says.
  void scan_from_start(std::size_t p, Channel& own, Reader& reader, ScanEventLog& log,
                       Ending& ending);
  // Scans on in part q up to the next part's start, or to the end of the document;
  // true when it stopped at that start.
  bool scan_to_part_end(std::size_t q, MarkerScanner& scanner, DocumentStreams& streams,
                        ScanState& scan_state) const;
  // The scan has ended, on `error` unless it is null, with its document `open` or not:
  // its channel says how, and ends.
  void publish_end(Channel& own, bool open, const std::exception_ptr& error,
                   const Ending& ending);
  // The scan `own`, at the end of part q, stands at `offset` after the first line feed
  // from the start of part q + 1 on, `at_fresh_line` or not. Either the scan of the
  // part that begins there goes on from here (taken), or this scan goes on through
  // that part, to its end.
  struct HandOn {
    bool taken;
    std::size_t part;
  };
  HandOn hand_on(std::size_t q, std::uint64_t offset, bool at_fresh_line, Channel& own);
  // The scan `own` met the end of the document in part q: the parts after are its.
  void take_the_rest(std::size_t q, Channel& own);
  // Part p is scanned by the scan of a part before it; under the lock.
  void take_over(std::size_t p);
  // The scan whose events pass 1 takes next has come to part p; under the lock.
  void advance_frontier(std::size_t p);
  // Drops what part p's scan holds and stops it; under the lock.
  void drop(std::size_t p);
  void set_replaying(std::size_t p, std::unique_lock<std::mutex>& lock);
  // Ends `channel`, or pass 1's wait for a channel when there is none, with `error`.
  void fail(Channel* channel, const std::exception_ptr& error);
  // Under the lock: the scan of `channel` has opened its document and looked for its
  // start, or failed to; pass 1 and the scan of the part before may wait for that.
  void set_started(Channel& channel);

  const std::vector<DocumentLine>& documents_;
  const BookResources& book_;
  unsigned char decision_mask_;
  std::vector<Part> parts_;
  std::vector<std::size_t> first_part_;  // of each document
  // The blocks of events of all scans, within the budget of I8. Before the channels,
  // which it outlives.
  BlockPool blocks_;
  // A channel is made when its part is taken, and goes once pass 1 is done with it: a
  // book of many documents holds only those in hand.
  std::vector<std::shared_ptr<Channel>> channels_;
  std::vector<std::unique_ptr<Reader>> readers_;
  // Pass 1's thread, which made this, and the document it takes next; only it uses them.
  std::thread::id pass_1_thread_ = std::this_thread::get_id();
  std::size_t next_document_ = 0;
  // Guards the parts, the channels' own fields (not their blocks, which the pool's lock
  // guards; taken after this one) and the fields below.
  std::mutex mutex_;
  std::condition_variable more_parts_;  // for the scans waiting for a part to take
  // For pass 1, a channel made or started; for the scan of the part before, a start.
  std::condition_variable channel_news_;
  std::size_t next_ = 0;                  // the next part to be taken
  std::size_t replaying_ = 0;             // the part pass 1 is at
  // Parts taken beyond the one pass 1 is at, or the one the scan it will take next is
  // at, at most.
  std::size_t ahead_;
  std::size_t frontier_ = 0;
  std::stop_source stop_;  // the scans end: each channel is stopped as well
  // What a scan's thread could not hand to a channel (no memory for one): pass 1 ends
  // with it where it waits for that channel.
  std::exception_ptr failure_;
  std::vector<std::jthread> pool_;  // last: the threads go first
};

}  // namespace kelvidor
