#include "run/book_passes.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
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
  // Pass 1, scanning only; each document's record keeps the numbering it starts with.
  {
    DocumentStreams scan(state, kScanBlockSize, DocumentStreams::Mode::ScanOnly);
    run_pass(state, 1, documents, [&] {
      MarkerScanner(state, book.config, scan, book.symbols, book.listings, book.rule)
          .process_document();
    });
  }

  // Then every copy once. From here on the symbols and the listings are only read.
  state.pass_number = 2;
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
  threads = static_cast<unsigned>(copies_at_once);
  auto write = [&](std::size_t k) {
    return write_copy(documents[k], state.file_table[k], book, block_size, mode);
  };
  // What a copy printed is shown before the error that ended it, as in pass 2.
  auto show = [&](const Written& result) {
    if (!result.console.empty()) state.report(result.console);
    if (result.error) std::rethrow_exception(result.error);
  };
  if (threads <= 1) {
    for (std::size_t k = 0; k < count; ++k) show(write(k));
    return;
  }

  // Each copy is taken by the next free thread; the console text of each is printed
  // in the order of the control file as soon as those before it are done. After an
  // error no further copy is begun, and the first error in that order is the one
  // reported: every copy is then as it was, complete, or begun and cut short.
  std::vector<Written> written(count);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  {
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        for (std::size_t k = next++; k < count; k = next++) {
          Written result;
          if (!failed) {
            result = write(k);
            if (result.error) failed = true;
          }
          const std::lock_guard lock(mutex);
          written[k] = std::move(result);
          written[k].done = true;
          finished.notify_all();
        }
      });
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return written[k].done; });
      const Written result = std::move(written[k]);
      lock.unlock();
      // On an error the pool is joined on the way out, once the copies in hand are done.
      show(result);
    }
  }
}

}  // namespace kelvidor
