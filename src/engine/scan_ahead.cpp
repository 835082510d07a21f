#include "engine/scan_ahead.hpp"

#include <algorithm>
#include <filesystem>
#include <span>
#include <utility>

#include "base/bytes.hpp"
#include "base/cancelled.hpp"
#include "base/invariant.hpp"
#include "base/start_threads.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "document/scan_effects.hpp"

namespace kelvidor {

namespace {

// A scan reads its document in blocks this large; larger ones save nothing.
constexpr std::size_t kReadBlockSize = std::size_t{128} << 10;

// Full blocks of events the scan of one part may hold before pass 1 takes them, and
// all scans together; the scan of the part pass 1 is at may always hold its own share.
// Then a scan waits.
constexpr std::size_t kBlocksAhead = 16;
constexpr std::size_t kBlocksHeld = 16;

constexpr std::size_t kDocumentEnd = ~std::size_t{0};

}  // namespace

struct ScanAhead::Ending {
  // The part pass 1 goes on with once this scan is done, or kDocumentEnd; and where
  // this scan then stood, and whether at a fresh line.
  std::size_t next_part = kDocumentEnd;
  std::uint64_t handed_on_at = 0;
  bool handed_on_at_fresh_line = false;
  // The hash of the bytes this scan applied, from its start to where it ended.
  std::uint64_t hash = 0;
};

struct ScanAhead::Channel {
  Channel(BlockPool& pool, std::size_t part)
      : blocks(pool, kBlocksAhead, dropped.get_token(), part) {}
  // Requested when the part is scanned by the scan of the part before, or the scans
  // end.
  std::stop_source dropped;
  // The events, and the error that ended the scan after them.
  BlockChannel blocks;
  // Under ScanAhead::mutex_: the document is open, or could not be opened (open_failed,
  // and `open_error` says why), and the part's start is known: start_found, at
  // start_offset; not found when the document ends before it, or the scan failed first.
  bool started = false;
  bool open_failed = false;
  bool start_found = false;
  std::uint64_t start_offset = 0;
  std::exception_ptr open_error;
  FileStamp stamp{};
  bool failed = false;  // the scan ended on an error
  Ending ending;         // set before the blocks end
};

// What a thread scans with, taken once for all its parts.
struct ScanAhead::Reader {
  DocumentStreams streams{kReadBlockSize, DocumentStreams::Mode::ScanOnly};
  // The numbering the scanner's number text reads, which no recorded event moves:
  // that text goes nowhere.
  Numbering numbering;
};

ScanAhead::ScanAhead(const std::vector<DocumentLine>& documents, const BookResources& book,
                     std::size_t threads, std::uint64_t part_size)
    : documents_(documents),
      book_(book),
      decision_mask_(book.scan.rule == ScanRule::Utf8 ? 0xFF : kDecisionBits),
      // Blocks enough for the scans at work and what they may hold.
      blocks_(ScanEventLog::kBlockSize, kBlocksHeld, kBlocksHeld + kBlocksAhead + threads + 1),
      ahead_(std::max<std::size_t>(threads, 1) - 1) {
  // The parts as the sizes stand now: a document that has grown or shrunk since is
  // still scanned whole, in fewer or larger parts.
  first_part_.reserve(documents.size());
  for (std::size_t k = 0; k < documents.size(); ++k) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(documents[k].input_name, error);
    const std::uint64_t parts = error || size == 0 ? 1 : (size + part_size - 1) / part_size;
    first_part_.push_back(parts_.size());
    for (std::uint64_t i = 0; i < parts; ++i) parts_.push_back({k, i * part_size, i + 1 == parts});
  }
  channels_.resize(parts_.size());
  readers_.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) readers_.push_back(std::make_unique<Reader>());
  start_threads(pool_, threads, [this](std::size_t t) { run(*readers_[t]); });
}

ScanAhead::~ScanAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_.request_stop();
    for (const std::shared_ptr<Channel>& channel : channels_) {
      if (channel != nullptr) channel->dropped.request_stop();
    }
  }
  more_parts_.notify_all();
  channel_news_.notify_all();
  pool_.clear();
}

void ScanAhead::run(Reader& reader) {
  for (;;) {
    std::size_t p = 0;
    std::shared_ptr<Channel> channel;
    try {
      {
        std::unique_lock lock(mutex_);
        more_parts_.wait(lock, [&] {
          while (next_ < parts_.size() && parts_[next_].taken != Part::Taken::No) ++next_;
          return stop_.stop_requested() || next_ >= parts_.size() ||
                 next_ <= std::max(replaying_, frontier_) + ahead_;
        });
        if (stop_.stop_requested() || next_ >= parts_.size()) return;
        // Made before the part is taken, which then always has one.
        channel = std::make_shared<Channel>(blocks_, next_);
        p = next_++;
        parts_[p].taken = Part::Taken::ByItsScan;
        channels_[p] = channel;
      }
      // Pass 1 may be waiting for the channel.
      channel_news_.notify_all();
      scan(p, channel, reader);
    } catch (...) {
      // Memory ran out around the scan, which catches the rest: no thread ends the
      // program, and pass 1 hears of it as of the scan's own errors.
      fail(channel.get(), std::current_exception());
      if (channel == nullptr) return;
    }
  }
}

void ScanAhead::fail(Channel* channel, const std::exception_ptr& error) {
  {
    const std::lock_guard lock(mutex_);
    if (channel == nullptr) {
      if (failure_ == nullptr) failure_ = error;
    } else {
      channel->failed = true;
      if (!channel->started) {
        channel->open_failed = true;
        channel->open_error = error;
        set_started(*channel);
      }
    }
  }
  channel_news_.notify_all();
  // Unless the scan ended its blocks first.
  if (channel != nullptr) channel->blocks.finish(error);
}

void ScanAhead::set_started(Channel& channel) {
  channel.started = true;
  channel_news_.notify_all();
}

void ScanAhead::scan(std::size_t p, const std::shared_ptr<Channel>& channel, Reader& reader) {
  DocumentStreams& streams = reader.streams;
  // The full blocks go to the part's channel, which waits while it holds as many as it
  // may (I8: the part pass 1 is at holds its own share beyond what all others hold).
  ScanEventLog log(channel->blocks);
  std::exception_ptr error;
  bool open = false;
  Ending ending;
  try {
    const FileStamp stamp =
        streams.open_document_streams({documents_[parts_[p].document].input_name, {}, nullptr});
    open = true;
    const bool found = find_start(p, streams);
    // The bytes this scan applies begin here: their hash is what the copies check.
    streams.begin_content_hash();
    publish_start(*channel, stamp, found, streams.input_offset());
    if (found) scan_from_start(p, *channel, reader, log, ending);
    streams.close_document_streams();
    log.finish();
  } catch (const Cancelled&) {
    // The part is scanned by the scan of a part before, or the scans end.
    if (channel->dropped.stop_requested()) return;
    error = std::current_exception();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // What was recorded before the error is done before it is reported.
    try {
      log.finish();
    } catch (const Cancelled&) {
      return;
    }
  }
  publish_end(*channel, open, error, ending);
}

bool ScanAhead::find_start(std::size_t p, DocumentStreams& streams) const {
  const Part& part = parts_[p];  // its document and start never change
  if (part.start == 0) return true;
  // The part begins after the first line feed from its start on; one that would begin
  // beyond the next part's start has no bytes of its own (a line longer than a part),
  // and leaves them to the part whose start is the last before them.
  streams.skip_to(part.start);
  for (;;) {
    const unsigned char b = streams.read_document_byte();
    if (streams.end_of_input) return false;
    if ((b & decision_mask_) == kLineFeed) break;
  }
  return part.last || streams.input_offset() <= parts_[p + 1].start;
}

void ScanAhead::publish_start(Channel& own, const FileStamp& stamp, bool found,
                              std::uint64_t offset) {
  const std::lock_guard lock(mutex_);
  own.stamp = stamp;
  own.start_found = found;
  own.start_offset = offset;
  set_started(own);
}

void ScanAhead::scan_from_start(std::size_t p, Channel& own, Reader& reader, ScanEventLog& log,
                                Ending& ending) {
  DocumentStreams& streams = reader.streams;
  MarkerScanner scanner(reader.numbering, book_.config, streams, log, book_.scan);
  ScanState scan_state = ScanState::ScanText;
  // Part by part to the end of the document, unless the scan of a part after goes on
  // from where this one stands.
  std::size_t q = p;
  while (scan_to_part_end(q, scanner, streams, scan_state)) {
    // The part after begins past the line feed that ends this line: there this scan
    // hands on, or goes on through that part.
    streams.lift_input_limit();
    scan_state = scanner.scan_through_line_feed(scan_state);
    if (streams.end_of_input) break;
    ending.handed_on_at = streams.input_offset();
    ending.handed_on_at_fresh_line = scanner.at_fresh_line(scan_state);
    const HandOn handed = hand_on(q, ending.handed_on_at, ending.handed_on_at_fresh_line, own);
    if (handed.taken) {
      ending.next_part = handed.part;
      break;
    }
    q = handed.part;
  }
  if (ending.next_part == kDocumentEnd) {
    scanner.finish_document(scan_state);
    take_the_rest(q, own);
  }
  ending.hash = streams.content_hash();
}

bool ScanAhead::scan_to_part_end(std::size_t q, MarkerScanner& scanner, DocumentStreams& streams,
                                 ScanState& scan_state) const {
  const Part& part = parts_[q];
  if (!part.last) streams.set_input_limit(parts_[q + 1].start);
  scan_state = scanner.scan_bytes(scan_state);
  return !part.last && streams.at_input_limit();
}

void ScanAhead::publish_end(Channel& own, bool open, const std::exception_ptr& error,
                            const Ending& ending) {
  {
    const std::lock_guard lock(mutex_);
    if (!own.started) {
      own.open_failed = !open;
      own.open_error = error;
      set_started(own);
    }
    own.failed = error != nullptr;
    own.ending = ending;
  }
  own.blocks.finish(error);
}

ScanAhead::HandOn ScanAhead::hand_on(std::size_t q, std::uint64_t offset, bool at_fresh_line,
                                     Channel& own) {
  std::unique_lock lock(mutex_);
  if (own.dropped.stop_requested()) throw Cancelled{};
  // The line feed before `offset` is the first from the start of part j on, for the
  // last part j that starts before it; the parts between have no bytes of their own.
  std::size_t j = q + 1;
  while (!parts_[j].last && parts_[j + 1].start < offset) ++j;
  for (std::size_t m = q + 1; m < j; ++m) take_over(m);
  if (at_fresh_line && parts_[j].taken == Part::Taken::ByItsScan) {
    const std::shared_ptr<Channel> channel = channels_[j];
    channel_news_.wait(lock, [&] { return own.dropped.stop_requested() || channel->started; });
    if (own.dropped.stop_requested()) throw Cancelled{};
    if (!channel->failed && channel->start_found && channel->start_offset == offset) {
      advance_frontier(j);
      return {true, j};
    }
  }
  // This scan goes on through part j.
  take_over(j);
  return {false, j};
}

void ScanAhead::take_the_rest(std::size_t q, Channel& own) {
  const std::lock_guard lock(mutex_);
  if (own.dropped.stop_requested()) return;
  for (std::size_t m = q; !parts_[m].last;) take_over(++m);
}

void ScanAhead::take_over(std::size_t p) {
  if (parts_[p].taken == Part::Taken::ByItsScan) drop(p);
  parts_[p].taken = Part::Taken::ByThePartBefore;
  advance_frontier(p);
}

void ScanAhead::advance_frontier(std::size_t p) {
  if (p <= frontier_) return;
  frontier_ = p;
  more_parts_.notify_one();
}

void ScanAhead::drop(std::size_t p) {
  // Its blocks go back to the pool, and its scan, wherever it waits, ends.
  channels_[p]->dropped.request_stop();
  channel_news_.notify_all();
}

void ScanAhead::set_replaying(std::size_t p, std::unique_lock<std::mutex>& lock) {
  if (replaying_ == p) return;
  const std::size_t step = p - replaying_;
  replaying_ = p;
  // Its scan may now hold more than the others.
  blocks_.favour(p);
  lock.unlock();
  // The scans may take further parts: one more, or more after parts taken over.
  if (step == 1) {
    more_parts_.notify_one();
  } else {
    more_parts_.notify_all();
  }
  lock.lock();
}

bool ScanAhead::in_parts(std::size_t k) const {
  const std::size_t end = k + 1 < first_part_.size() ? first_part_[k + 1] : parts_.size();
  return end - first_part_[k] > 1;
}

FileStamp ScanAhead::wait_open(std::size_t k) {
  // I1: pass 1's thread takes the documents in the order of the book.
  KELVIDOR_ASSERT(I1, k == next_document_ && std::this_thread::get_id() == pass_1_thread_);
  const std::size_t p = first_part_[k];
  std::unique_lock lock(mutex_);
  set_replaying(p, lock);
  channel_news_.wait(lock, [&] {
    return (channels_[p] != nullptr && channels_[p]->started) ||
           (channels_[p] == nullptr && failure_ != nullptr);
  });
  if (channels_[p] == nullptr) std::rethrow_exception(failure_);
  const Channel& channel = *channels_[p];
  if (channel.open_failed) std::rethrow_exception(channel.open_error);
  return channel.stamp;
}

std::uint64_t ScanAhead::replay(std::size_t k, RunState& state, RestartLog& restarts) {
  // I1: only pass 1's thread does what the scans recorded, document after document.
  KELVIDOR_ASSERT(I1, k == next_document_ && std::this_thread::get_id() == pass_1_thread_);
  next_document_ = k + 1;
  ScanEffects effects(state, book_.config, book_.symbols, book_.listings);
  std::size_t p = first_part_[k];
  for (;;) {
    std::shared_ptr<Channel> channel;
    {
      std::unique_lock lock(mutex_);
      set_replaying(p, lock);
      // The part before handed on to this one, so its scan has taken it.
      channel = channels_[p];
      // I2: each byte reaches pass 1 through one scan: not that of a part taken over.
      KELVIDOR_ASSERT(I2, channel != nullptr && !channel->dropped.stop_requested() &&
                              parts_[p].taken == Part::Taken::ByItsScan);
    }
    // To its end, and then the error that ended the scan, if one did.
    Block block;
    while (channel->blocks.pop(block)) {
      replay_scan_events(std::span<const unsigned char>(block.bytes.get(), block.size), effects);
      blocks_.give_back(std::move(block.bytes));
    }
    std::size_t next = kDocumentEnd;
    std::uint64_t next_start = 0;
    std::uint64_t hash = 0;
    {
      const std::lock_guard lock(mutex_);
      // The parts this scan went through are done with as well.
      next = channel->ending.next_part;
      hash = channel->ending.hash;
      if (next != kDocumentEnd) {
        next_start = channels_[next]->start_offset;
        // I2: the scan before hands on only at a fresh line, where the next one began.
        KELVIDOR_ASSERT(I2, channel->ending.handed_on_at_fresh_line && channels_[next]->start_found &&
                                channel->ending.handed_on_at == next_start);
      }
      const std::size_t document_end =
          k + 1 < first_part_.size() ? first_part_[k + 1] : parts_.size();
      for (std::size_t j = p; j < std::min(next, document_end); ++j) channels_[j].reset();
    }
    if (next == kDocumentEnd) return hash;
    restarts.add(k, {next_start, state.numbering, hash});
    p = next;
  }
}

}  // namespace kelvidor
