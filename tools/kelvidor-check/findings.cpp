#include "findings.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include "base/start_threads.hpp"
#include "book_file.hpp"
#include "line_index.hpp"

namespace kelvidor::check {

namespace {

// The places of the sites of a check's findings: per document, the offsets asked for,
// then in ascending order and each once, with the line and column of each.
class SitePlaces {
 public:
  explicit SitePlaces(const std::vector<std::string>& documents)
      : documents_(documents), offsets_(documents.size()), placed_(documents.size()) {}

  void want(const std::optional<Site>& site) {
    if (site) offsets_[site->document].push_back(site->offset);
  }

  // Places every offset asked for. The documents are independent here, so they are
  // swept side by side.
  void place_all(const std::function<BookFile(std::size_t)>& open) {
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < offsets_.size(); ++i) {
      if (!offsets_[i].empty()) pending.push_back(i);
    }
    std::atomic<std::size_t> next{0};
    const auto sweep = [&] {
      for (std::size_t k = next++; k < pending.size(); k = next++) place_document(pending[k], open);
    };
    // This thread sweeps as well, and all of them if the system starts no other.
    const std::size_t helpers = std::min<std::size_t>(usable_cores(), pending.size());
    std::vector<std::jthread> threads;
    start_threads(threads, helpers > 1 ? helpers - 1 : 0, [&sweep](std::size_t) { sweep(); });
    sweep();
  }

  // The place of a site that was asked for, once placed.
  Location location(const Site& site) const {
    const std::vector<std::uint64_t>& sorted = offsets_[site.document];
    const auto at = static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), site.offset) - sorted.begin());
    const Placed& placed = placed_[site.document][at];
    const LinePosition& position = placed.position;
    // A range ends on its line, and a finding at a line end covers that one byte.
    const std::uint64_t line_end = placed.line_text.size() + 1;
    const std::uint64_t end =
        std::max(position.column + 1,
                 std::min(position.column + std::max<std::uint64_t>(site.length, 1), line_end));
    return Location{documents_[site.document], position.line, position.column, end,
                    placed.line_text};
  }

 private:
  struct Placed {
    LinePosition position;
    std::string line_text;
  };

  // Touches only document `i`'s own entries, so that the sweeps share nothing.
  void place_document(std::size_t i, const std::function<BookFile(std::size_t)>& open) {
    std::vector<std::uint64_t>& offsets = offsets_[i];
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    // Read again: the document is not kept in memory between its scan and here.
    const BookFile file = open(i);
    LineIndex lines(file.bytes());
    placed_[i].reserve(offsets.size());
    for (const std::uint64_t offset : offsets) {
      const LinePosition position = lines.locate(offset);
      placed_[i].push_back({position, std::string(line_text(file.bytes(), position))});
    }
  }

  const std::vector<std::string>& documents_;
  std::vector<std::vector<std::uint64_t>> offsets_;
  std::vector<std::vector<Placed>> placed_;
};

void want_sites(const Found& found, SitePlaces& places) {
  places.want(found.site);
  places.want(found.message_site);
  for (const std::optional<Site>& site : found.note_sites) places.want(site);
  for (const PendingFix& fix : found.fixes) places.want(fix.site);
}

// Gives the finding, its notes and its fixes their places, and writes the place of
// its message site into the message.
void place_finding(Found& found, const SitePlaces& places) {
  if (found.site) found.diagnostic.location = places.location(*found.site);
  for (std::size_t i = 0; i < found.note_sites.size(); ++i) {
    if (found.note_sites[i]) {
      found.diagnostic.notes[i].location = places.location(*found.note_sites[i]);
    }
  }
  for (const PendingFix& planned : found.fixes) {
    Location at = places.location(planned.site);
    at.end_column = at.column + planned.site.length;
    found.diagnostic.fixes.push_back({planned.description, std::move(at), planned.site.offset,
                                      planned.site.length, planned.replacement, planned.safe});
  }
  if (found.message_site) {
    const Location at = places.location(*found.message_site);
    std::string& message = found.diagnostic.message;
    const std::size_t mark = message.find(kSiteMark);
    if (mark != std::string::npos) {
      message.replace(mark, 1,
                      at.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column));
    }
  }
}

}  // namespace

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// The severity set here is the rule's own, and wanted() replaces it on adding. The rule is kept by
// pointer, so it has to outlive the diagnostic.
Diagnostic make_diagnostic(const Rule& rule, Location location, std::string message,
                           std::string symbol) {
  Diagnostic diagnostic;
  diagnostic.rule = &rule;
  diagnostic.severity = rule.severity;
  diagnostic.location = std::move(location);
  diagnostic.message = std::move(message);
  diagnostic.symbol = std::move(symbol);
  return diagnostic;
}

bool Findings::wanted(Diagnostic& diagnostic) const {
  const Rule& rule = *diagnostic.rule;
  if (!settings_.wanted(rule, diagnostic.symbol)) return false;
  diagnostic.severity = settings_.severity(rule);
  return !errors_only_ || diagnostic.severity == Severity::Error;
}

void Findings::add(std::size_t rank, Diagnostic diagnostic) {
  if (wanted(diagnostic)) {
    found_.push_back({rank, std::move(diagnostic), std::nullopt, {}, std::nullopt, {}});
  }
}

Found* Findings::add_at(const Site& site, Diagnostic diagnostic) {
  if (!wanted(diagnostic)) return nullptr;
  found_.push_back({site.document + 1, std::move(diagnostic), site, {}, std::nullopt, {}});
  // Points into found_, which a later add or add_at may reallocate: attach notes and fixes before
  // adding the next finding.
  return &found_.back();
}

void Findings::add_note(Found* found, const Site& site, std::string message) {
  if (found == nullptr) return;
  // Both vectors grow together, so that index i means the same note in each; resolve pairs them
  // that way.
  found->diagnostic.notes.push_back({{}, std::move(message)});
  found->note_sites.emplace_back(site);
}

void Findings::add_fix(Found* found, const Site& site, std::string replacement,
                       std::string description, bool safe) {
  if (found == nullptr) return;
  found->fixes.push_back({site, std::move(replacement), std::move(description), safe});
}

void Findings::resolve(const std::vector<std::string>& documents,
                       const std::function<BookFile(std::size_t)>& open) {
  SitePlaces places(documents);
  for (const Found& found : found_) want_sites(found, places);
  places.place_all(open);
  for (Found& found : found_) place_finding(found, places);
}

std::vector<Diagnostic> Findings::take_sorted() {
  // Sorted by index, so that the findings themselves move only once.
  std::vector<std::size_t> order(found_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    const Found& x = found_[a];
    const Found& y = found_[b];
    return std::tie(x.rank, x.diagnostic.location.line, x.diagnostic.location.column) <
           std::tie(y.rank, y.diagnostic.location.line, y.diagnostic.location.column);
  });
  std::vector<Diagnostic> sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) {
    // Ignoring goes by place, which a finding from add_at lacks until resolve, so it cannot be
    // part of wanted().
    if (settings_.ignored(found_[i].diagnostic)) continue;
    sorted.push_back(std::move(found_[i].diagnostic));
  }
  found_.clear();
  return sorted;
}

}  // namespace kelvidor::check
