#include "engine/part_copies.hpp"

#include <span>
#include <utility>

#include "base/cancelled.hpp"
#include "base/fatal_error.hpp"
#include "base/invariant.hpp"
#include "base/messages.hpp"
#include "base/start_threads.hpp"
#include "document/marker_scanner.hpp"
#include "document/scan_effects.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

namespace {

// A part is read in blocks this large, which stay in the cache between the read and
// the scan, and put together in larger ones, which take fewer writes.
constexpr std::size_t kPartReadBlockSize = std::size_t{128} << 10;
constexpr std::size_t kPartBlockSize = std::size_t{256} << 10;

// The blocks a part may hold before they are written; then its scan waits. The part
// being written hands them on as they fill, the others once their turn comes.
constexpr std::size_t kBlocksAhead = 4;

}  // namespace

void RestartLog::opened(std::size_t document, bool in_parts) {
  {
    const std::lock_guard lock(mutex_);
    documents_[document].in_parts = in_parts;
  }
  found_.notify_all();
}

void RestartLog::add(std::size_t document, const Restart& restart) {
  {
    const std::lock_guard lock(mutex_);
    std::vector<Restart>& found = documents_[document].restarts;
    // I4: a document's parts follow one another, each from one restart to the next.
    KELVIDOR_ASSERT(I4, document >= finished_ && !abandoned_ && documents_[document].in_parts &&
                            (found.empty() || found.back().offset < restart.offset));
    found.push_back(restart);
  }
  found_.notify_all();
}

void RestartLog::finish(std::size_t document, std::uint64_t last_hash) {
  {
    const std::lock_guard lock(mutex_);
    Document& entry = documents_[document];
    entry.finished = true;
    entry.last_hash = last_hash;
    finished_ = document + 1;
  }
  found_.notify_all();
}

void RestartLog::abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  found_.notify_all();
}

bool RestartLog::abandoned() {
  const std::lock_guard lock(mutex_);
  return abandoned_;
}

std::optional<Restart> RestartLog::wait(std::size_t document, std::size_t i) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto found = documents_.find(document);
    if (found != documents_.end()) {
      const Document& entry = found->second;
      if (entry.restarts.size() >= i) return entry.restarts[i - 1];
      if (!entry.in_parts || entry.finished) return std::nullopt;
    }
    if (abandoned_) return std::nullopt;
    found_.wait(lock);
  }
}

std::optional<std::uint64_t> RestartLog::wait_last_hash(std::size_t document) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto found = documents_.find(document);
    if (found != documents_.end() && found->second.finished) return found->second.last_hash;
    if (abandoned_) return std::nullopt;
    found_.wait(lock);
  }
}

void RestartLog::forget(std::size_t document) {
  const std::lock_guard lock(mutex_);
  documents_.erase(document);
}

std::uint64_t LoggedRanges::range_end(std::size_t i) {
  if (const std::optional<Restart> end = log_.wait(document_, first_ + i + 1)) return end->offset;
  // Pass 1 ended on an error before it came so far: the copy stops, unfinished.
  if (log_.abandoned()) throw Cancelled{};
  return kToTheEnd;
}

std::uint64_t LoggedRanges::range_hash(std::size_t i) {
  if (const std::optional<Restart> end = log_.wait(document_, first_ + i + 1)) {
    return end->hash_before;
  }
  if (const std::optional<std::uint64_t> last = log_.wait_last_hash(document_)) return *last;
  throw Cancelled{};
}

RunState copy_state(Console& console, const DocumentLine& document, const Numbering& numbering) {
  RunState state(console);
  state.pass_number = 2;
  state.numbering = numbering;
  state.input_file_name = document.input_name;
  return state;
}

void scan_part(MarkerScanner& scanner, DocumentStreams& streams, RunState& state,
               const std::optional<Restart>& end) {
  if (!end) {
    scanner.scan_open_document();
    return;
  }
  streams.set_input_limit(end->offset);
  const ScanState scan_state = scanner.scan_bytes(ScanState::ScanText);
  // I4: pass 1 began afresh where this part ends, and so must this scan, with the
  // numbering pass 1 had there; it stands otherwise only when the bytes are not those
  // pass 1 read, which a file changed during the run does in any build.
  if (!streams.at_input_limit() || !scanner.at_fresh_line(scan_state) ||
      state.numbering != end->numbering) {
    throw FatalError(format_message(messages::kInputChanged, state.input_file_name.c_str()));
  }
}

struct PartCopies::Part {
  Part(BlockPool& pool, std::stop_token stop) : blocks(pool, kBlocksAhead, std::move(stop)) {}
  // Its copy's bytes; the fields below are set before they end.
  BlockChannel blocks;
  std::string console;
  std::exception_ptr error;
  bool abandoned = false;  // stopped because pass 1 ended on an error
  bool none = false;       // the document ends before the part
  bool last = false;       // the part ends with the document
};

PartCopies::PartCopies(const DocumentLine& document, std::size_t index, const FileStamp& stamp,
                       const BookResources& book, RestartLog& restarts, std::size_t threads)
    : document_(document),
      index_(index),
      stamp_(stamp),
      book_(book),
      restarts_(restarts),
      ahead_(threads),
      // The blocks each part may hold, and the one each scan and the writer have in hand.
      blocks_(kPartBlockSize, BlockPool::kNoBudget, (threads + 1) * (kBlocksAhead + 1)) {
  start_threads(pool_, threads, [this](std::size_t) { run(); });
}

PartCopies::~PartCopies() {
  {
    const std::lock_guard lock(mutex_);
    stop_.request_stop();
  }
  turn_.notify_all();
  pool_.clear();
}

void PartCopies::run() {
  for (;;) {
    std::shared_ptr<Part> part;
    try {
      part = std::make_shared<Part>(blocks_, stop_.get_token());
      std::size_t j = 0;
      {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] {
          return stop_.stop_requested() || taken_all_ || next_ < written_ + ahead_;
        });
        if (stop_.stop_requested() || taken_all_) return;
        parts_[next_] = part;
        j = next_++;
      }
      // The copy's thread may wait for it, and takes its blocks as they come.
      ready_.notify_all();
      scan(j, *part);
    } catch (...) {
      // Memory ran out around the scan, which catches the rest: the part, or the
      // part this thread was to take, ends the copy with it.
      const std::lock_guard lock(mutex_);
      if (part != nullptr && part->error == nullptr) part->error = std::current_exception();
      if (failure_ == nullptr) failure_ = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      // After the end, or an error, no further part is needed; those before it are.
      if (failure_ != nullptr || part->none || part->last || part->abandoned || part->error) {
        taken_all_ = true;
      }
    }
    if (part != nullptr) part->blocks.finish();
    ready_.notify_all();
    turn_.notify_all();
  }
}

void PartCopies::scan(std::size_t j, Part& part) {
  const std::optional<Restart> start = restarts_.wait(index_, j);
  if (!start) {
    part.none = true;
    return;
  }
  const std::optional<Restart> end = restarts_.wait(index_, j + 1);
  Console console = Console::capturing();
  RunState state = copy_state(console, document_, start->numbering);
  try {
    DocumentStreams streams(kPartReadBlockSize, DocumentStreams::Mode::CopyToSink, kPartBlockSize);
    // The channel keeps the copy's blocks until they are written.
    streams.set_block_sink(&part.blocks);
    LoggedRanges content(restarts_, index_, j);
    const ExpectedDocument expected{stamp_, &content};
    streams.open_document_streams({document_.input_name, {}, nullptr}, &expected);
    streams.skip_to(start->offset);
    ScanEffects effects(state, book_.config, book_.symbols, book_.listings);
    MarkerScanner scanner(state.numbering, book_.config, streams, effects, book_.scan);
    scan_part(scanner, streams, state, end);
    streams.close_document_streams();
    part.last = !end;
  } catch (const Cancelled&) {
    // A lookup after pass 1 gave up, or the copy stops.
    part.abandoned = true;
  } catch (...) {
    part.error = std::current_exception();
  }
  part.console = console.captured();
}

void PartCopies::write_parts(DocumentStreams& output, RunState& state) {
  for (std::size_t j = 1;; ++j) {
    std::shared_ptr<Part> part;
    {
      std::unique_lock lock(mutex_);
      written_ = j;
      // The part may be taken now.
      turn_.notify_all();
      ready_.wait(lock, [&] { return parts_.contains(j) || failure_ != nullptr; });
      // The part was never taken: the scan that was to take it failed first.
      if (!parts_.contains(j)) std::rethrow_exception(failure_);
      part = parts_[j];
    }
    // Its blocks as they come, until its scan is done.
    Block block;
    while (part->blocks.pop(block)) {
      output.write_through(std::span<const unsigned char>(block.bytes.get(), block.size));
      blocks_.give_back(std::move(block.bytes));
    }
    {
      const std::lock_guard lock(mutex_);
      parts_.erase(j);
    }
    turn_.notify_all();
    // Pass 1 ended on an error before it came to this part.
    if (part->none) throw Cancelled{};
    state.report(part->console);
    if (part->abandoned) throw Cancelled{};
    if (part->error) std::rethrow_exception(part->error);
    if (part->last) return;
  }
}

}  // namespace kelvidor
