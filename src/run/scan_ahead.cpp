#include "run/scan_ahead.hpp"

#include <algorithm>
#include <deque>
#include <span>
#include <system_error>
#include <utility>

#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"

namespace kelvidor {

namespace {

// A scan reads its document in blocks this large; larger ones save nothing.
constexpr std::size_t kReadBlockSize = std::size_t{256} << 10;

// Full blocks of events the scan of one document may hold before pass 1 takes them,
// and all scans together; the scan of the document pass 1 is at may always hold
// its own share. Then a scan waits.
constexpr std::size_t kBlocksAhead = 16;
constexpr std::size_t kBlocksHeld = 16;

// Thrown into a scan to end it when the run stops.
struct Stopped {};

}  // namespace

struct ScanAhead::Channel {
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
  };
  std::deque<Block> full;
  bool opened = false;       // the document is open, or could not be opened
  bool open_failed = false;  // then `error` says why
  bool done = false;         // the scan has handed over its last block
  FileStamp stamp{};
  std::exception_ptr error;
  // Each side is woken only when it waits: most blocks pass without a system call.
  bool reader_waits = false;
  bool writer_waits = false;
  std::condition_variable ready;  // for pass 1: a block, the open or the end
  std::condition_variable room;   // for the scan
};

// What a thread scans with, taken once for all its documents.
struct ScanAhead::Reader {
  Reader() : state(console), streams(state, kReadBlockSize, DocumentStreams::Mode::ScanOnly) {
    state.file_table.resize(1);
  }
  // Its own state: only the streams use it, to open the document.
  Console console = Console::capturing();
  RunState state;
  DocumentStreams streams;
};

// Hands the full blocks of one scan's log to its channel, waiting while the channel
// holds as many as it may.
class ScanAhead::Sink final : public ScanEventSink {
 public:
  Sink(ScanAhead& ahead, Channel& channel, std::size_t k)
      : ahead_(ahead), channel_(channel), k_(k) {}

  void hand_over(std::unique_ptr<unsigned char[]>& block, std::size_t size) override {
    std::unique_lock lock(ahead_.mutex_);
    channel_.writer_waits = true;
    channel_.room.wait(lock, [&] {
      return ahead_.stopping_ ||
             (channel_.full.size() < kBlocksAhead &&
              (ahead_.held_ < kBlocksHeld || ahead_.replaying_ == k_));
    });
    channel_.writer_waits = false;
    if (ahead_.stopping_) throw Stopped{};
    channel_.full.push_back({std::move(block), size});
    ++ahead_.held_;
    if (!ahead_.spare_.empty()) {
      block = std::move(ahead_.spare_.back());
      ahead_.spare_.pop_back();
    }
    const bool wake = channel_.reader_waits;
    lock.unlock();
    if (wake) channel_.ready.notify_one();
    if (block == nullptr) block = std::make_unique_for_overwrite<unsigned char[]>(ScanEventLog::kBlockSize);
  }

 private:
  ScanAhead& ahead_;
  Channel& channel_;
  std::size_t k_;
};

ScanAhead::ScanAhead(const std::vector<DocumentLine>& documents, const BookResources& book,
                     std::size_t threads)
    : documents_(documents), book_(book), ahead_(std::max<std::size_t>(threads, 1) - 1) {
  // A channel is made when its document is taken, and goes once pass 1 is done with
  // it: a book of many documents holds only those in hand.
  channels_.resize(documents.size());
  readers_.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) readers_.push_back(std::make_unique<Reader>());
  pool_.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    try {
      pool_.emplace_back([this, &reader = *readers_[t]] { run(reader); });
    } catch (const std::system_error&) {
      // No more threads to be had: the documents share those that did start.
      break;
    }
  }
}

ScanAhead::~ScanAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (const std::unique_ptr<Channel>& channel : channels_) {
    if (channel != nullptr) channel->room.notify_all();
  }
  pool_.clear();
}

void ScanAhead::run(Reader& reader) {
  for (;;) {
    std::size_t k = 0;
    Channel* channel = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        return stopping_ || next_ >= channels_.size() || next_ <= replaying_ + ahead_;
      });
      if (stopping_ || next_ >= channels_.size()) return;
      k = next_++;
      channels_[k] = std::make_unique<Channel>();
      channel = channels_[k].get();
    }
    // Pass 1 may be waiting for the channel.
    changed_.notify_all();
    scan(k, *channel, reader);
  }
}

void ScanAhead::scan(std::size_t k, Channel& channel, Reader& reader) {
  RunState& state = reader.state;
  DocumentStreams& streams = reader.streams;
  state.input_file_name = documents_[k].input_name;
  state.output_file_name = documents_[k].output_name;
  Sink sink(*this, channel, k);
  ScanEventLog log(sink);
  std::exception_ptr error;
  bool open = false;
  try {
    streams.open_document_streams();
    open = true;
    {
      const std::lock_guard lock(mutex_);
      channel.stamp = state.file_table[0].input_stamp;
      channel.opened = true;
    }
    channel.ready.notify_one();
    MarkerScanner scanner(state, book_.config, streams, book_.symbols, book_.listings, book_.rule);
    scanner.set_log(&log);
    scanner.scan_open_document();
    streams.close_document_streams();
    log.finish();
  } catch (const Stopped&) {
    return;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // What was recorded before the error is done before it is reported.
    try {
      log.finish();
    } catch (const Stopped&) {
      return;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    channel.error = error;
    channel.open_failed = !open;
    channel.opened = true;
    channel.done = true;
    // Under the lock: once it is released, pass 1 may be done with the channel.
    channel.ready.notify_one();
  }
}

void ScanAhead::wait_open(std::size_t k, RunState& state) {
  std::unique_lock lock(mutex_);
  if (replaying_ != k) {
    replaying_ = k;
    lock.unlock();
    // The scans may take further documents.
    changed_.notify_all();
    lock.lock();
  }
  changed_.wait(lock, [&] { return channels_[k] != nullptr; });
  // Its scan may now hold more than the others.
  channels_[k]->room.notify_one();
  Channel& channel = *channels_[k];
  channel.reader_waits = true;
  channel.ready.wait(lock, [&] { return channel.opened; });
  channel.reader_waits = false;
  if (channel.open_failed) std::rethrow_exception(channel.error);
  state.current_record().input_stamp = channel.stamp;
}

void ScanAhead::wake_next_waiting_scan(std::size_t k) {
  // The first scan after document k that waits for room: the next one pass 1 needs.
  for (std::size_t j = k + 1; j < channels_.size() && j <= k + ahead_; ++j) {
    if (channels_[j] != nullptr && channels_[j]->writer_waits) {
      channels_[j]->room.notify_one();
      return;
    }
  }
}

void ScanAhead::replay(std::size_t k, RunState& state) {
  Channel& channel = *channels_[k];  // made before wait_open returned
  for (;;) {
    Channel::Block block;
    {
      std::unique_lock lock(mutex_);
      channel.reader_waits = true;
      channel.ready.wait(lock, [&] { return !channel.full.empty() || channel.done; });
      channel.reader_waits = false;
      if (channel.full.empty()) break;
      block = std::move(channel.full.front());
      channel.full.pop_front();
      --held_;
      if (channel.writer_waits) channel.room.notify_one();
      wake_next_waiting_scan(k);
    }
    apply_scan_events(std::span<const unsigned char>(block.bytes.get(), block.size), state,
                      book_.config, book_.symbols, book_.listings);
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(block.bytes));
  }
  std::exception_ptr error;
  {
    const std::lock_guard lock(mutex_);
    error = channel.error;
    channels_[k].reset();
    // Blocks enough for the scans at work and what they may hold; the rest go.
    spare_.resize(std::min(spare_.size(), kBlocksHeld + pool_.size()));
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace kelvidor
