// Defining and looking up many symbols: neither may walk the table, so the time per
// operation may grow no faster than log N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/console.hpp"
#include "config/config_block.hpp"
#include "document/run_state.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {
namespace {

// N distinct names of 4 to 10 name characters, in random order (fixed seed).
std::vector<std::string> random_names(std::size_t count, std::uint32_t seed) {
  static constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  std::mt19937 random(seed);  // a fixed seed keeps runs comparable
  std::uniform_int_distribution<int> length(4, 10);
  std::uniform_int_distribution<int> letter(0, sizeof kAlphabet - 2);
  std::unordered_set<std::string> seen;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : name) c = kAlphabet[letter(random)];
    if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

void BM_DefineThenFindEach(benchmark::State& bench) {
  const auto count = static_cast<std::size_t>(bench.range(0));
  const std::vector<std::string> names = random_names(count, 20261222);
  std::vector<std::string> lookups = names;
  std::shuffle(lookups.begin(), lookups.end(), std::mt19937(7));  // NOLINT(cert-msc32-c,cert-msc51-cpp)

  Console console = Console::capturing();
  const std::string file_name = "BENCH.DOC";
  const DefinitionSite site{file_name, console};
  const Numbering numbering;

  for (auto _ : bench) {
    SymbolTable table(count);
    for (const std::string& name : names) {
      table.define_symbol(name.c_str(), SymbolKind::Heading, numbering, false, site);
    }
    std::size_t found = 0;
    for (const std::string& name : lookups) found += table.find_symbol(name.c_str()) != nullptr;
    if (found != count || !console.captured().empty()) bench.SkipWithError("lost a symbol");
    benchmark::DoNotOptimize(found);
  }
  // One define and one lookup per name.
  bench.counters["per_op"] = benchmark::Counter(
      static_cast<double>(2 * count),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  SymbolTable table(count);
  for (const std::string& name : names) {
    table.define_symbol(name.c_str(), SymbolKind::Heading, numbering, false, site);
  }
  bench.counters["probes"] = table.mean_probes();
  bench.counters["node_bytes"] = static_cast<double>(sizeof(SymbolNode));
}
BENCHMARK(BM_DefineThenFindEach)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvidor
