// Defining and looking up many symbols: both must cost O(log n) per symbol, so the
// time per operation may grow no faster than log N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

#include "common/console.hpp"
#include "common/run_state.hpp"
#include "config/config_block.hpp"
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

// Mean number of name comparisons of a successful lookup (node depth + 1), from the
// links of the nodes. Nodes are taken from the pool in order, so the first name
// defined is node 0 of the pool.
double mean_comparisons(const SymbolTable& table, const std::string& first_defined) {
  const SymbolNode* pool = table.find_symbol(first_defined.c_str());
  std::vector<bool> is_child(table.size(), false);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (pool[i].left != SymbolTable::kNoNode) is_child[pool[i].left] = true;
    if (pool[i].right != SymbolTable::kNoNode) is_child[pool[i].right] = true;
  }
  const auto root = static_cast<std::uint32_t>(
      std::find(is_child.begin(), is_child.end(), false) - is_child.begin());
  std::vector<std::pair<std::uint32_t, int>> pending{{root, 1}};
  double total = 0;
  while (!pending.empty()) {
    const auto [at, comparisons] = pending.back();
    pending.pop_back();
    total += comparisons;
    if (pool[at].left != SymbolTable::kNoNode) pending.emplace_back(pool[at].left, comparisons + 1);
    if (pool[at].right != SymbolTable::kNoNode) pending.emplace_back(pool[at].right, comparisons + 1);
  }
  return total / static_cast<double>(table.size());
}

void BM_DefineThenFindEach(benchmark::State& bench) {
  const auto count = static_cast<std::size_t>(bench.range(0));
  const std::vector<std::string> names = random_names(count, 20261222);
  std::vector<std::string> lookups = names;
  std::shuffle(lookups.begin(), lookups.end(), std::mt19937(7));  // NOLINT(cert-msc32-c,cert-msc51-cpp)

  Console console = Console::capturing();
  RunState state(console);
  state.InputFileName = "BENCH.DOC";
  const ConfigBlock config;

  for (auto _ : bench) {
    SymbolTable table(count);
    for (const std::string& name : names) table.define_symbol(state, config, name.c_str());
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
  for (const std::string& name : names) table.define_symbol(state, config, name.c_str());
  bench.counters["compares"] = mean_comparisons(table, names.front());
  bench.counters["node_bytes"] = static_cast<double>(sizeof(SymbolNode));
}
BENCHMARK(BM_DefineThenFindEach)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvidor
