// Throughput of the marker scanner over a large document, against a plain copy of the
// same file in 4096-byte blocks: the copy is the floor that the block streams impose,
// so the gap between the two is the scanner's own cost per byte.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>

#include "base/byte_sink.hpp"
#include "base/console.hpp"
#include "config/config_block.hpp"
#include "document/byte_search.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "document/run_state.hpp"
#include "document/scan_effects.hpp"
#include "listings/toc.hpp"
#include "support/config_builder.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {
namespace {

constexpr std::size_t kDocumentSize = 64u << 20;

// Discards what the listings write; their cost is counted, their bytes are not kept.
class NullSink final : public ByteSink {
 public:
  void put(unsigned char) override {}
  void put(std::string_view) override {}
};

std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// A book of prose lines with CR LF ends, a form feed every 60 lines, and now and then
// a chapter or section heading that defines a name, a figure caption, and a line with
// backward number and page references. Or, with markers off, the same prose alone.
std::string make_document(const char* name, bool markers) {
  std::string path = temp_path(name);
  std::error_code error;
  if (std::filesystem::file_size(path, error) == kDocumentSize && !error) return path;

  static const char* const kProse[] = {
      "The quick brown fox jumps over the lazy dog, and then it rests a while.",
      "Every byte of every document passes through the scanner exactly once.",
      "Numbers, pages and references are filled in while the text is copied.",
      "A longer line of ordinary text, with commas, full stops; and other marks!",
  };
  std::string text;
  text.reserve(kDocumentSize + 256);
  long line = 0;
  long section = 0;
  while (text.size() < kDocumentSize) {
    ++line;
    if (markers && line % 400 == 1) {
      text += "..#1 Chapter of the book\r\n";
    } else if (markers && line % 40 == 2) {
      ++section;
      text += "..#2s" + std::to_string(section) + " A section heading\r\n";
    } else if (markers && line % 100 == 50) {
      text += "..F A figure caption with its text\r\n";
    } else if (markers && line % 40 == 20) {
      text += "As section ..?s" + std::to_string(section) + " on page ..Ps" +
              std::to_string(section) + " shows, the numbers come out right.\r\n";
    } else {
      text += kProse[line % 4];
      text += "\r\n";
    }
    if (line % 60 == 0) text += '\f';
  }
  text.resize(kDocumentSize);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    throw std::runtime_error("cannot write " + path);
  }
  (void)std::fclose(file);
  return path;
}

// The defaults of kelvidor-cfg init, with plain contents entries and page headings,
// two levels of contents and figures by chapter.
ConfigBlock bench_config() {
  return test_support::ConfigBuilder()
      .codes(&ConfigBlock::toc_entry_attributes, 1, "")
      .set(&ConfigBlock::toc_depth, 2)
      .set(&ConfigBlock::figures_by_chapter, 1)
      .set(&ConfigBlock::toc_page_heading, "")
      .set(&ConfigBlock::figure_list_page_heading, "")
      .set(&ConfigBlock::table_list_page_heading, "")
      .set(&ConfigBlock::table_label, "")
      .set(&ConfigBlock::table_number_suffix, 0)
      .build();
}

// Each benchmark of the scan runs under the older rule (text:0) and under TEXT/E
// (text:1), side by side.
ScanOptions scan_options(const benchmark::State& bench) {
  return {ScanRule::LowSevenBits, bench.range(0) != 0};
}

void process(benchmark::State& bench, const char* input_name, bool markers) {
  const std::string input = make_document(input_name, markers);
  const ConfigBlock config = bench_config();
  NullSink toc, figures, tables;
  Console console = Console::capturing();
  for (auto _ : bench) {
    bench.PauseTiming();
    // A fresh run each time, so that every definition is a first one.
    RunState state(console);
    state.input_file_name = input;
    const DocumentFiles files{input, temp_path("kelvidor_scanner_bench.apn"), nullptr};
    SymbolTable symbols(100000);
    Listings listings(toc, figures, tables);
    DocumentStreams streams;
    ScanEffects effects(state, config, symbols, listings, &streams);
    bench.ResumeTiming();
    MarkerScanner scanner(state.numbering, config, streams, effects, scan_options(bench));
    streams.open_document_streams(files);
    scanner.scan_open_document();
    streams.close_document_streams();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          static_cast<std::int64_t>(kDocumentSize));
}

void BM_ProcessBook(benchmark::State& bench) {
  process(bench, "kelvidor_scanner_bench_book.doc", true);
}
BENCHMARK(BM_ProcessBook)
    ->ArgName("text")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ProcessPlainText(benchmark::State& bench) {
  process(bench, "kelvidor_scanner_bench_plain.doc", false);
}
BENCHMARK(BM_ProcessPlainText)
    ->ArgName("text")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The scan alone, on the document in memory: no file read, nothing written; what the
// scan of pass 1 costs per byte.
void scan_in_memory(benchmark::State& bench, const char* input_name, bool markers) {
  const std::string text = read_whole(make_document(input_name, markers));
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()),
                                             text.size());
  const ConfigBlock config = bench_config();
  NullSink toc, figures, tables;
  Console console = Console::capturing();
  for (auto _ : bench) {
    bench.PauseTiming();
    RunState state(console);
    SymbolTable symbols(100000);
    Listings listings(toc, figures, tables);
    DocumentStreams streams;
    ScanEffects effects(state, config, symbols, listings, &streams);
    MarkerScanner scanner(state.numbering, config, streams, effects, scan_options(bench));
    bench.ResumeTiming();
    streams.open_memory_input(bytes);
    scanner.scan_open_document();
    streams.close_document_streams();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_ScanBookInMemory(benchmark::State& bench) {
  scan_in_memory(bench, "kelvidor_scanner_bench_book.doc", true);
}
BENCHMARK(BM_ScanBookInMemory)
    ->ArgName("text")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScanPlainTextInMemory(benchmark::State& bench) {
  scan_in_memory(bench, "kelvidor_scanner_bench_plain.doc", false);
}
BENCHMARK(BM_ScanPlainTextInMemory)
    ->ArgName("text")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The search for the bytes that end a run of text, over prose whose lead-in is "..":
// the widest search against the portable one.
template <const unsigned char* (*kSearch)(const unsigned char*, const unsigned char*,
                                          const StopBytes&)>
void BM_FindStop(benchmark::State& bench) {
  const std::string text = read_whole(make_document("kelvidor_scanner_bench_plain.doc", false));
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const StopBytes stop{'.', '.', false};
  for (auto _ : bench) {
    std::size_t stops = 0;
    for (const unsigned char* at = begin; (at = kSearch(at, end, stop)) != end; ++at) ++stops;
    benchmark::DoNotOptimize(stops);
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FindStop<find_stop_portable>)->Unit(benchmark::kMillisecond);
#if defined(__SSE2__)
BENCHMARK(BM_FindStop<find_stop_sse2>)->Unit(benchmark::kMillisecond);
#endif
#if defined(KELVIDOR_HAS_AVX2_SEARCH)
BENCHMARK(BM_FindStop<find_stop_avx2>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindStop<find_stop_avx512>)->Unit(benchmark::kMillisecond);
#endif

// The floor: the same file copied through unbuffered streams in 4096-byte blocks.
void BM_PlainBlockCopy(benchmark::State& bench) {
  const std::string input = make_document("kelvidor_scanner_bench_book.doc", true);
  const std::string output = temp_path("kelvidor_scanner_bench.copy");
  unsigned char block[4096];
  for (auto _ : bench) {
    std::FILE* in = std::fopen(input.c_str(), "rb");
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (in == nullptr || out == nullptr) throw std::runtime_error("cannot open the copy files");
    (void)std::setvbuf(in, nullptr, _IONBF, 0);
    (void)std::setvbuf(out, nullptr, _IONBF, 0);
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof block, in)) > 0) {
      if (std::fwrite(block, 1, count, out) != count) throw std::runtime_error("write failed");
    }
    (void)std::fclose(in);
    (void)std::fclose(out);
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          static_cast<std::int64_t>(kDocumentSize));
}
BENCHMARK(BM_PlainBlockCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvidor
