#include "run/book_passes.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/fatal_error.hpp"
#include "common/messages.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "run/run_driver.hpp"

namespace kelvidor {

namespace {

// Pass 1 reads each document in blocks this large, and keeps only one of them.
constexpr std::size_t kScanBlockSize = std::size_t{1} << 20;

// Each writing thread holds an input and an output block. Together they stay within
// this budget, so that the memory of a run does not grow with the number of cores; a
// block is at most 1 MiB, where larger ones no longer save system time.
constexpr std::size_t kBlockBudget = std::size_t{32} << 20;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
constexpr unsigned kMostThreads = 256;

// Thrown into pass 1 to end it once a copy has failed.
struct CopyFailed {};

// What writing one copy leaves for the console, and how it ended.
struct Written {
  std::string console;
  std::exception_ptr error;
  bool done = false;
};

// Writes one document's copy from the numbering it started with in pass 1, as pass 2
// processes it. Gives what pass 2 prints for it, up to the error that ended it if one
// did; nothing for an unmarked document, whose copy pass 1 would have written with the
// same bytes and whose messages pass 1 has shown already.
Written write_copy(const DocumentLine& document, const FileRecord& record,
                   const BookResources& book, std::size_t block_size,
                   DocumentStreams::Mode mode) {
  Console console = Console::capturing();
  RunState state(console);
  state.pass_number = 2;
  state.file_table = {record};
  state.numbering = record.start;
  state.input_file_name = document.input_name;
  state.output_file_name = document.output_name;
  const bool marked = record.status == 2;
  Written result;
  try {
    if (marked) state.report(format_message(messages::kProgress, 2, document.input_name.c_str()));
    DocumentStreams streams(state, block_size, mode);
    MarkerScanner(state, book.config, streams, book.symbols, book.listings, book.rule)
        .process_document();
  } catch (...) {
    result.error = std::current_exception();
  }
  if (marked) result.console = console.captured();
  result.done = true;
  return result;
}

}  // namespace

void run_sequential_passes(RunState& state, const std::vector<DocumentLine>& documents,
                           const BookResources& book) {
  DocumentStreams streams(state);
  run_passes(state, documents, [&] {
    MarkerScanner(state, book.config, streams, book.symbols, book.listings, book.rule)
        .process_document();
  });
}

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }
  return std::max(std::thread::hardware_concurrency(), 1U);
}

void run_book_passes(RunState& state, const std::vector<DocumentLine>& documents,
                     const BookResources& book, unsigned threads) {
  const std::size_t count = documents.size();
  // More threads than copies would have nothing to do; with twice as many, each copy
  // has a thread of its own for its writes, while its scan goes on.
  const std::size_t most = std::clamp<std::size_t>(count, 1, kMostThreads);
  const std::size_t copies_at_once = std::clamp<std::size_t>(threads, 1, most);
  const bool behind = threads >= 2 * copies_at_once;
  const auto mode = behind ? DocumentStreams::Mode::CopyBehind : DocumentStreams::Mode::Copy;
  // Copying behind holds three blocks a copy: input, output and the one being written.
  const std::size_t blocks = copies_at_once * (behind ? 3 : 2);
  const std::size_t block_size = std::clamp(kBlockBudget / blocks, kSmallestBlock, kLargestBlock);
  auto write = [&](std::size_t k) {
    return write_copy(documents[k], state.file_table[k], book, block_size, mode);
  };
  // What a copy printed is shown before the error that ended it, as in pass 2.
  auto show = [&](const Written& result) {
    if (!result.console.empty()) state.report(result.console);
    if (result.error) std::rethrow_exception(result.error);
  };
  // Pass 1, scanning only: each record keeps the numbering its document starts with
  // and the names it could not find. `scanned` hears of each document once it is done.
  auto scan_pass = [&](const std::function<void(std::size_t)>& scanned) {
    DocumentStreams scan(state, kScanBlockSize, DocumentStreams::Mode::ScanOnly);
    run_pass(state, 1, documents, [&] {
      MarkerScanner(state, book.config, scan, book.symbols, book.listings, book.rule)
          .process_document();
      scanned(state.current_file_record);
    });
    state.pass_number = 2;
  };

  if (threads <= 1) {
    scan_pass([](std::size_t) {});
    for (std::size_t k = 0; k < count; ++k) show(write(k));
    return;
  }

  // On threads, a copy begins as soon as pass 1 has scanned its document and defined
  // every name the document refers to, so most copies are written while pass 1 goes
  // on: the symbol table is then shared under its guard. The rest begin when pass 1
  // is over. What pass 2 prints comes after all of pass 1, in the order of the
  // control file. After an error no further copy is begun, and the first error in
  // that order is the one reported: every copy is then as it was, complete, or begun
  // and cut short.
  std::shared_mutex guard;
  struct Unguard {
    SymbolTable& symbols;
    ~Unguard() { symbols.set_guard(nullptr); }
  } unguard{book.symbols};
  book.symbols.set_guard(&guard);

  std::vector<Written> written(count);
  std::deque<std::size_t> ready;
  bool closed = false;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::atomic<bool> failed{false};
  std::vector<bool> handed_out(count);  // read and written by this thread only
  auto hand_out = [&](std::size_t k) {
    handed_out[k] = true;
    {
      const std::lock_guard lock(mutex);
      ready.push_back(k);
    }
    wake.notify_one();
  };
  std::exception_ptr scan_error;
  {
    std::vector<std::jthread> pool;
    pool.reserve(copies_at_once);
    for (std::size_t t = 0; t < copies_at_once; ++t) {
      pool.emplace_back([&] {
        for (;;) {
          std::size_t k = 0;
          {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return !ready.empty() || closed; });
            if (ready.empty()) return;
            k = ready.front();
            ready.pop_front();
          }
          Written result;
          if (!failed) {
            result = write(k);
            if (result.error) failed = true;
          }
          {
            const std::lock_guard lock(mutex);
            written[k] = std::move(result);
            written[k].done = true;
          }
          finished.notify_all();
        }
      });
    }

    std::vector<std::size_t> waiting;
    auto all_defined = [&](std::size_t k) {
      return std::all_of(state.file_table[k].unresolved.begin(),
                         state.file_table[k].unresolved.end(), [&](const std::string& name) {
                           return book.symbols.find_symbol(name.c_str()) != nullptr;
                         });
    };
    try {
      scan_pass([&](std::size_t k) {
        waiting.push_back(k);
        std::erase_if(waiting, [&](std::size_t j) {
          if (!all_defined(j)) return false;
          hand_out(j);
          return true;
        });
        // A copy failed: the run ends with its error, so pass 1 need go no further.
        if (failed) throw CopyFailed{};
      });
      // Every name that will be defined is: the other copies can be written now.
      for (const std::size_t k : waiting) hand_out(k);
    } catch (const CopyFailed&) {
      // Reported below, in the order of the control file.
    } catch (...) {
      scan_error = std::current_exception();
    }
    {
      // A copy that was not handed out will not be: it is done, left as it was.
      const std::lock_guard lock(mutex);
      for (std::size_t k = 0; k < count; ++k) {
        if (!handed_out[k]) written[k].done = true;
      }
      closed = true;
    }
    wake.notify_all();

    if (!scan_error) {
      for (std::size_t k = 0; k < count; ++k) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return written[k].done; });
        const Written result = std::move(written[k]);
        lock.unlock();
        // On an error the pool is joined on the way out, once the copies in hand are done.
        show(result);
      }
      return;
    }
  }
  // Pass 1 failed: once the copies in hand are done, the first error in the order of
  // the run is reported, a copy's if one before the failed document failed.
  for (std::size_t k = 0; k < state.current_file_record && k < count; ++k) {
    if (written[k].done && written[k].error) std::rethrow_exception(written[k].error);
  }
  std::rethrow_exception(scan_error);
}

}  // namespace kelvidor
