#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/run_state.hpp"
#include "document/scan_events.hpp"
#include "run/book_passes.hpp"
#include "run/control_file.hpp"

namespace kelvidor {

// Pass 1's reading and scanning, done ahead of it on threads of their own: each
// document is scanned as pass 1 scans it, with what its markers do recorded
// (ScanEventLog), and pass 1 then does that, document by document in the order of the
// book, from the events alone. Pass 1 is then no longer bound by the cost of reading
// and searching the bytes; what it does for the markers is left.
//
// The documents are taken in the order of the book, a few at a time, and each keeps
// a few blocks of events ahead of pass 1 at most, so that the memory of a run does
// not grow with its books. A scan that fails passes its error on to pass 1, after
// the events before it.
class ScanAhead {
 public:
  ScanAhead(const std::vector<DocumentLine>& documents, const BookResources& book,
            std::size_t threads);
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;
  // Stops the scans still going and waits for their threads.
  ~ScanAhead();

  // False when no thread could be started: pass 1 then scans by itself.
  bool started() const { return !pool_.empty(); }

  // Waits until document k is open, and gives the file as it was opened to its record
  // in `state`; throws the error that kept it from opening.
  void wait_open(std::size_t k, RunState& state);
  // Does what document k's scan recorded, as pass 1's scan of the current document in
  // `state`, block by block as they come; then throws the error that ended the scan,
  // if one did. For k = 0, 1, ... in order, each after wait_open.
  void replay(std::size_t k, RunState& state);

 private:
  // What passes between the scan of one document and pass 1.
  struct Channel;
  struct Reader;
  class Sink;

  void run(Reader& reader);
  // Under the lock, after a block was taken from document k's scan.
  void wake_next_waiting_scan(std::size_t k);
  void scan(std::size_t k, Channel& channel, Reader& reader);

  const std::vector<DocumentLine>& documents_;
  const BookResources& book_;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::mutex mutex_;  // guards the channels and the fields below
  std::condition_variable changed_;
  std::size_t next_ = 0;      // the next document to be taken
  std::size_t replaying_ = 0;  // the document pass 1 is at
  std::size_t ahead_;         // documents taken beyond the one pass 1 is at, at most
  bool stopping_ = false;
  std::size_t held_ = 0;  // full blocks in all channels
  std::vector<std::unique_ptr<unsigned char[]>> spare_;  // empty blocks to be reused
  std::vector<std::jthread> pool_;  // last: the threads go first
};

}  // namespace kelvidor
