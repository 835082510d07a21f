#include "engine/book_passes.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "base/cancelled.hpp"
#include "base/fatal_error.hpp"
#include "base/invariant.hpp"
#include "base/messages.hpp"
#include "base/ordered_pool.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "document/scan_effects.hpp"
#include "engine/document_passes.hpp"
#include "engine/part_copies.hpp"
#include "engine/scan_ahead.hpp"

namespace kelvidor {

namespace {

// A block is at most 512 KiB. Larger ones save no system time, and a write of 1 MiB
// or more has the kernel put the page cache together from pages of a higher order,
// which once memory is fragmented costs up to three times as much for the same bytes.
constexpr std::size_t kLargestBlock = std::size_t{512} << 10;

// Pass 1 reads each document in blocks this large, and keeps only one of them.
constexpr std::size_t kScanBlockSize = kLargestBlock;

// Each writing thread holds an input and an output block. Together they stay within
// this budget, so that the memory of a run does not grow with the number of cores.
constexpr std::size_t kBlockBudget = std::size_t{32} << 20;
// What a scan ahead or a part of a copy holds besides, at most: its read block and
// the blocks it may fill before they are taken.
constexpr std::size_t kThreadBlocks = std::size_t{2} << 20;
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
constexpr unsigned kMostThreads = 256;
// A copy made in parts has at most this many threads for them, which keep up with its
// writes; and its document as many scans ahead.
constexpr std::size_t kMostPartThreads = 3;
constexpr std::size_t kScansForParts = 4;

// How a run of `count` documents on `threads` threads shares them out.
struct ThreadPlan {
  std::size_t copies_at_once = 0;  // copies made at once
  bool behind = false;             // each copy has a thread of its own for its writes
  std::size_t part_threads = 0;    // threads of each copy for its parts
  std::size_t scan_threads = 0;    // threads scanning ahead of pass 1

  // The files they hold open at once: each copy its document and its copy, each part
  // and each scan its document.
  std::size_t descriptors() const {
    return copies_at_once * (2 + part_threads) + scan_threads;
  }
  // The address space they take at most: each thread's stack (`stack` bytes) and the
  // blocks of its scan or part, and the copies' blocks within their budget.
  std::size_t address_space(std::size_t stack) const {
    const std::size_t threads =
        copies_at_once * (1 + (behind ? 1 : 0) + part_threads) + scan_threads;
    return threads * (stack + kThreadBlocks) + kBlockBudget;
  }
};

ThreadPlan thread_plan(std::size_t count, unsigned threads) {
  ThreadPlan plan;
  // More threads than copies would have nothing to do; with twice as many, each copy
  // has a thread of its own for its writes, while its scan goes on.
  const std::size_t most = std::clamp<std::size_t>(count, 1, kMostThreads);
  plan.copies_at_once = std::clamp<std::size_t>(threads, 1, most);
  plan.behind = threads >= 2 * plan.copies_at_once;
  // With more threads than the copies take, each copy is made in parts, and its
  // document then scanned ahead in parts as well.
  const std::size_t threads_per_copy = threads / plan.copies_at_once;
  plan.part_threads =
      threads_per_copy > 2 ? std::min<std::size_t>(threads_per_copy - 2, kMostPartThreads) : 0;
  // A quarter of the threads scan ahead, no more than there are documents: one
  // document's copy is bound by its writes, and its scan ahead is not what the run
  // waits for. More of them only take memory bandwidth and cores from pass 1 and the
  // copies, and make the run slower.
  plan.scan_threads = std::clamp<std::size_t>(
      (threads + 3) / 4, 1,
      plan.part_threads > 0 ? std::max<std::size_t>(most, kScansForParts) : most);
  return plan;
}

// What the run may still take at once under the system's limits: files it may open,
// and bytes of address space (half of what is left: the threads' memory comes from
// pools of the allocator that reserve more than they use).
struct Room {
  std::size_t descriptors = std::numeric_limits<std::size_t>::max();
  std::size_t address_space = std::numeric_limits<std::size_t>::max();
  std::size_t stack = 0;  // the address space each thread's stack takes
};

// Limits on open files this high leave room for every plan; lower ones are looked at.
constexpr rlim_t kCountedDescriptors = 4096;

Room room_left() {
  Room room;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur <= kCountedDescriptors) {
    std::size_t open = 0;
    for (rlim_t descriptor = 0; descriptor < limit.rlim_cur; ++descriptor) {
      if (::fcntl(static_cast<int>(descriptor), F_GETFD) != -1) ++open;
    }
    room.descriptors = static_cast<std::size_t>(limit.rlim_cur) - std::min<std::size_t>(open, limit.rlim_cur);
  }
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // The pages of address space the run has now come first in this file.
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const std::size_t used = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    room.address_space = most > used ? (most - used) / 2 : 0;
    // A thread's stack is as large as the limit on the stack says, 8 MiB without one.
    room.stack = std::size_t{8} << 20;
    if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      room.stack = static_cast<std::size_t>(limit.rlim_cur);
    }
  }
  return room;
}

// What writing one copy leaves for the console, and how it ended.
struct Written {
  std::string console;
  std::exception_ptr error;
};

// Writes one document's copy as pass 2 processes it, from the numbering the document
// started with in pass 1 and the file pass 1 read. Gives what pass 2 would print for
// it after its progress line, up to the error that ended it if one did; the caller
// shows it only for a marked document (an unmarked one's copy pass 1 would have
// written with the same bytes, and its messages pass 1 has shown already).
Written write_copy(const DocumentLine& document, std::size_t index, const FileRecord& record,
                   const BookResources& book, std::size_t block_size, DocumentStreams::Mode mode,
                   RestartLog& restarts, std::size_t part_threads) {
  Console console = Console::capturing();
  RunState state = copy_state(console, document, record.start);
  Written result;
  try {
    DocumentStreams streams(block_size, mode);
    ScanEffects effects(state, book.config, book.symbols, book.listings);
    MarkerScanner scanner(state.numbering, book.config, streams, effects, book.scan);
    // The bytes pass 1 read, range by range as it comes to them, or their copy would not
    // match the listings.
    LoggedRanges content(restarts, index, 0);
    const ExpectedDocument expected{record.input_stamp, &content};
    streams.open_document_streams({document.input_name, document.output_name, book.outputs},
                                  &expected);
    // With threads to spare, the parts after the first place where pass 1 began
    // afresh are made on threads of their own, and this one writes them in turn.
    std::optional<Restart> first;
    if (part_threads > 0) first = restarts.wait(index, 1);
    std::optional<PartCopies> parts;
    if (first) parts.emplace(document, index, record.input_stamp, book, restarts, part_threads);
    if (parts && parts->started()) {
      scan_part(scanner, streams, state, first);
      parts->write_parts(streams, state);
    } else {
      scanner.scan_open_document();
    }
    streams.close_document_streams();
  } catch (const Cancelled&) {
    // Stopped, unfinished, because pass 1 ended on an error: that error is reported.
  } catch (...) {
    result.error = std::current_exception();
  }
  restarts.forget(index);
  result.console = console.captured();
  return result;
}

void process_documents(RunState& state, const std::vector<DocumentLine>& documents,
                       const BookResources& book, DocumentStreams& streams) {
  FileTable table(documents.size());
  run_passes(state, table, documents, [&](std::size_t k) {
    FileRecord& record = table[k];
    // Pass 2 reads what pass 1 read, or its copy would not match the listings.
    WholeDocument content(record.content_hash, record.prefix_end, record.prefix_hash);
    const ExpectedDocument expected{record.input_stamp, &content};
    const FileStamp stamp = streams.open_document_streams(
        {documents[k].input_name, documents[k].output_name, book.outputs},
        state.pass_number == 1 ? nullptr : &expected);
    ScanEffects effects(state, book.config, book.symbols, book.listings, &streams);
    MarkerScanner(state.numbering, book.config, streams, effects, book.scan).scan_open_document();
    streams.close_document_streams();
    if (state.pass_number == 1) {
      record.input_stamp = stamp;
      // Only a marked document is read again; the hashes of another are never wanted
      // (copying until marked, they are not even taken).
      if (state.needs_pass_2) {
        record.content_hash = streams.content_hash();
        record.prefix_end = streams.content_hash_start();
        record.prefix_hash = streams.prefix_hash();
      }
    }
  });
}

}  // namespace

void run_sequential_passes(RunState& state, const std::vector<DocumentLine>& documents,
                           const BookResources& book) {
  DocumentStreams streams;
  process_documents(state, documents, book, streams);
}

std::uint64_t average_document_size(const std::vector<DocumentLine>& documents) {
  if (documents.empty()) return 0;
  std::uint64_t total = 0;
  for (const DocumentLine& document : documents) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(document.input_name, error);
    if (!error) total += size;
  }
  return total / documents.size();
}

namespace {

// Under a limit on open files or on memory the run takes fewer threads, down to one,
// rather than have a copy or a scan that cannot open its file or take its blocks end
// it (one thread needs no more than a run without threads).
unsigned threads_that_fit(std::size_t count, unsigned threads) {
  if (threads <= 1) return threads;
  const Room room = room_left();
  const auto fits = [&](unsigned t) {
    const ThreadPlan plan = thread_plan(count, t);
    return plan.descriptors() <= room.descriptors &&
           plan.address_space(room.stack) <= room.address_space;
  };
  if (fits(threads)) return threads;
  // Beyond this many the plan takes no more threads.
  threads = std::min(threads, kMostThreads * 8);
  while (threads > 1 && !fits(threads)) --threads;
  return threads;
}

// On one thread, pass 1 writes each copy as it scans, until its document turns out
// to need pass 2, and pass 2 writes the marked ones: a document without forward
// references is read and written once.
void copy_until_marked(RunState& state, const std::vector<DocumentLine>& documents,
                       const BookResources& book) {
  DocumentStreams streams(kScanBlockSize, DocumentStreams::Mode::CopyUntilMarked);
  process_documents(state, documents, book, streams);
}

// How each copy is written under a plan.
struct CopySettings {
  DocumentStreams::Mode mode = DocumentStreams::Mode::Copy;
  std::size_t block_size = 0;
  std::size_t part_threads = 0;
};

CopySettings copy_settings(const ThreadPlan& plan) {
  CopySettings settings;
  settings.mode = plan.behind ? DocumentStreams::Mode::CopyBehind : DocumentStreams::Mode::Copy;
  // Copying behind holds three blocks a copy: input, output and the one being written.
  const std::size_t blocks = plan.copies_at_once * (plan.behind ? 3 : 2);
  settings.block_size = std::clamp(kBlockBudget / blocks, kSmallestBlock, kLargestBlock);
  settings.part_threads = plan.part_threads;
  return settings;
}

// The symbol table shared with the copies while it lives.
class SharedSymbols {
 public:
  SharedSymbols(SymbolTable& symbols, SymbolSharing& sharing) : symbols_(symbols) {
    symbols_.share(&sharing);
  }
  SharedSymbols(const SharedSymbols&) = delete;
  SharedSymbols& operator=(const SharedSymbols&) = delete;
  ~SharedSymbols() { symbols_.share(nullptr); }

 private:
  SymbolTable& symbols_;
};

// On threads, the copies are written while pass 1 scans on: the symbol table is
// shared meanwhile, and a reference to a name not defined yet waits until pass 1
// defines it, or ends (the name is then undefined, as in pass 2). A copy that runs
// beside pass 1 slows it down, and pass 1 is what the whole run waits for, so a copy
// begins only when it can do without waiting: a document that has no forward
// reference once pass 1 has read it, one that has when pass 1 opens the last
// document (a book of one document is then copied while pass 1 reads it). What
// pass 2 prints comes after all of pass 1, in the order of the control file (I5).
// After an error no further copy is begun, copies waiting for a name stop where they
// are, and the first error in the order of the run is reported (I6): every copy is
// then as it was, complete, or begun and cut short.
class ThreadedPasses {
 public:
  ThreadedPasses(RunState& state, const std::vector<DocumentLine>& documents,
                 const BookResources& book, const ThreadPlan& plan, std::size_t scan_threads,
                 std::uint64_t part_size)
      : state_(state),
        documents_(documents),
        book_(book),
        copy_(copy_settings(plan)),
        scan_threads_(scan_threads),
        part_size_(part_size),
        table_(documents.size()),
        shared_(book.symbols, sharing_),
        copies_(documents.size(), plan.copies_at_once,
                [this](std::size_t k, const std::stop_token&) { return write(k); }) {}

  // Whether any thread for the copies started; without one the run is left to a
  // single thread.
  bool started() const { return copies_.started(); }

  void run() {
    const std::exception_ptr scan_error = scan_handing_out();
    copies_.close();
    if (scanned_) {
      show_copies();
    } else {
      report_first_error(scan_error);
    }
  }

 private:
  Written write(std::size_t k) {
    return write_copy(documents_[k], k, table_[k], book_, copy_.block_size, copy_.mode,
                      restart_log_, copy_.part_threads);
  }

  // Pass 1, handing out each document once its copy may begin; after a failed copy
  // none begins, and one not handed out is left as it was. Gives pass 1's own error.
  std::exception_ptr scan_handing_out() {
    try {
      scan_pass();
      scanned_ = true;
      sharing_.finish(SymbolSharing::Phase::Complete);
      return nullptr;
    } catch (const Cancelled&) {
      // A copy failed, which the run reports.
      sharing_.finish(SymbolSharing::Phase::Abandoned);
      restart_log_.abandon();
      return nullptr;
    } catch (...) {
      sharing_.finish(SymbolSharing::Phase::Abandoned);
      restart_log_.abandon();
      return std::current_exception();
    }
  }

  // Pass 1, scanning only: each record keeps the numbering its document starts with
  // and the file as it was read. The restart log hears of each document's restarts
  // and of the hashes of its bytes.
  void scan_pass() {
    // The documents are read and scanned ahead on threads of their own; pass 1 does
    // what their markers do.
    ScanAhead ahead(documents_, book_, scan_threads_, part_size_);
    if (ahead.started()) {
      run_pass(state_, table_, 1, documents_, [&](std::size_t k) {
        pass_1_at_ = k;
        table_[k].input_stamp = ahead.wait_open(k);
        restart_log_.opened(k, ahead.in_parts(k));
        opened(k);
        restart_log_.finish(k, ahead.replay(k, state_, restart_log_));
        scanned(k);
      });
    } else {
      DocumentStreams scan(kScanBlockSize, DocumentStreams::Mode::ScanOnly);
      run_pass(state_, table_, 1, documents_, [&](std::size_t k) {
        pass_1_at_ = k;
        ScanEffects effects(state_, book_.config, book_.symbols, book_.listings);
        MarkerScanner scanner(state_.numbering, book_.config, scan, effects, book_.scan);
        table_[k].input_stamp =
            scan.open_document_streams({documents_[k].input_name, {}, nullptr});
        restart_log_.opened(k, false);
        opened(k);
        scanner.scan_open_document();
        scan.close_document_streams();
        restart_log_.finish(k, scan.content_hash());
        scanned(k);
      });
    }
    state_.pass_number = 2;
  }

  // Pass 1 has opened document k.
  void opened(std::size_t k) {
    opened_count_ = k + 1;
    // A copy failed: the run ends with its error, so pass 1 need go no further.
    if (copies_.stopped()) throw Cancelled{};
    // What the documents before defined is there for the copies waiting.
    sharing_.wake();
    if (k + 1 == documents_.size()) {
      for (std::size_t i = 0; i <= k; ++i) hand_out(i);
    }
  }

  // Pass 1 has read document k to its end.
  void scanned(std::size_t k) {
    if (!state_.needs_pass_2) hand_out(k);
  }

  void hand_out(std::size_t k) {
    // I3: a copy begins only from what its document started with in pass 1.
    KELVIDOR_ASSERT(I3, k < opened_count_);
    copies_.hand_out(k);
  }

  // Pass 2's progress line and what each copy printed, for a marked document, then
  // the error that ended the copy. On an error the pool is joined on the way out, once
  // the copies in hand are done.
  void show_copies() {
    for (std::size_t k = 0; k < documents_.size(); ++k) {
      const Written result = copies_.take(k);
      if (table_[k].status == FileStatus::MarkedForPass2) {
        state_.report(format_message(messages::kProgress, 2, documents_[k].input_name.c_str()) +
                      result.console);
      }
      if (result.error) std::rethrow_exception(result.error);
    }
  }

  // Pass 1 did not finish: once the copies in hand are done, the first error in the
  // order of the run is reported, a copy's if one before the failed document failed.
  void report_first_error(const std::exception_ptr& scan_error) {
    const std::size_t count = documents_.size();
    const std::size_t stopped_at = scan_error ? pass_1_at_ : count;
    for (std::size_t k = 0; k < stopped_at && k < count; ++k) {
      const Written result = copies_.take(k);
      if (result.error) std::rethrow_exception(result.error);
    }
    // I6: pass 1 stops early only on its own error or on a copy's, taken above.
    KELVIDOR_ASSERT(I6, scan_error != nullptr);
    if (scan_error == nullptr) throw FatalError(messages::kProgramError);
    std::rethrow_exception(scan_error);
  }

  RunState& state_;
  const std::vector<DocumentLine>& documents_;
  const BookResources& book_;
  const CopySettings copy_;
  const std::size_t scan_threads_;
  const std::uint64_t part_size_;
  RestartLog restart_log_;
  FileTable table_;
  // The document pass 1 is in.
  std::size_t pass_1_at_ = 0;
  // The documents pass 1 has opened: their start numbering and file stamp are final.
  std::size_t opened_count_ = 0;
  bool scanned_ = false;
  SymbolSharing sharing_;
  SharedSymbols shared_;
  // The threads that write the copies while pass 1 goes on; joined first on the way
  // out, while what they use still lives.
  OrderedPool<Written> copies_;
};

}  // namespace

void run_book_passes(RunState& state, const std::vector<DocumentLine>& documents,
                     const BookResources& book, unsigned threads, std::uint64_t part_size) {
  threads = threads_that_fit(documents.size(), threads);
  if (threads > 1) {
    const ThreadPlan plan = thread_plan(documents.size(), threads);
    // Documents smaller than a part are scanned by pass 1 itself: a scan ahead of one
    // costs more in handing its events over than it saves.
    const std::size_t scan_threads =
        average_document_size(documents) >= part_size ? plan.scan_threads : 0;
    ThreadedPasses passes(state, documents, book, plan, scan_threads, part_size);
    if (passes.started()) {
      passes.run();
      return;
    }
  }
  // One thread, or no thread for the copies would start.
  copy_until_marked(state, documents, book);
}

}  // namespace kelvidor
