#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/block_sink.hpp"
#include "document/captured_text.hpp"
#include "document/symbol_names.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

// The listing a heading or caption line is entered in.
enum class Entry : unsigned char { Toc, Figure, Table };

// What a scan finds besides the bytes it writes, in the order of the document's bytes:
// the pages, headings, captions and chapter numbers that move the numbering, the
// listing entries, the definitions and the references. The scanner only reports them;
// what they do to the run is the business of whoever takes them (ScanEffects, I1 of
// docs/design.md), at once or from a recording (ScanEventLog) replayed later.
class ScanEvents {
 public:
  ScanEvents() = default;
  ScanEvents(const ScanEvents&) = delete;
  ScanEvents& operator=(const ScanEvents&) = delete;
  virtual ~ScanEvents() = default;

  virtual void pages(int count) = 0;
  virtual void heading(int level) = 0;
  virtual void caption(bool figure) = 0;
  virtual void chapter() = 0;
  // A heading or caption line ends, with the text it captured.
  virtual void entry(Entry listing, std::string_view text) = 0;
  // `name` is NUL-terminated, as the symbol table takes it.
  virtual void define(SymbolKind kind, const char* name) = 0;
  // The symbol whose number or page the reference writes, or nullptr: none is
  // known (yet), or the events are only recorded, which writes nothing.
  virtual const SymbolNode* reference(const char* name) = 0;
};

// Records the events of a scan, so that a document can be read ahead of pass 1 on a
// thread of its own and pass 1 replays them in the order of the book. An event is a
// few bytes in a block; a full block goes to the sink, which may wait for room and may
// throw to end the scan.
class ScanEventLog final : public ScanEvents {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

  explicit ScanEventLog(BlockSink& sink);

  // Pages are counted here and recorded with the next event.
  void pages(int count) override { pages_ += static_cast<unsigned>(count); }
  void heading(int level) override;
  void caption(bool figure) override;
  void chapter() override;
  void entry(Entry listing, std::string_view text) override;
  void define(SymbolKind kind, const char* name) override;
  const SymbolNode* reference(const char* name) override;
  // Hands over what is recorded; the log is empty after it.
  void finish();

 private:
  // Room for one event of `size` bytes after the pages counted so far; returns where
  // it goes.
  unsigned char* begin_event(std::size_t size);
  // An event that carries a text (an entry's, or a name).
  void text_event(unsigned char event, unsigned char detail, std::string_view text);

  BlockSink& sink_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t used_ = 0;
  unsigned pages_ = 0;  // modulo 2^16, like the page number they are added to
};

// Hands the events recorded in `events` (whole ones, as a log handed them over) to
// `to`, in the order they were recorded.
void replay_scan_events(std::span<const unsigned char> events, ScanEvents& to);

}  // namespace kelvidor
