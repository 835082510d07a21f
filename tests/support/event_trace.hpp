#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/block_sink.hpp"
#include "document/scan_events.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor::test_support {

// The events of a scan as one line of text, "pages 2|heading 1|entry toc Intro|...":
// what a test compares. Pages in a row are added up, as a recording keeps them. A
// reference is answered from `symbols`, when given.
class EventTrace final : public ScanEvents {
 public:
  explicit EventTrace(const SymbolTable* symbols = nullptr) : symbols_(symbols) {}

  void pages(int count) override { pages_ += count; }
  void heading(int level) override { add("heading " + std::to_string(level)); }
  void caption(bool figure) override { add(figure ? "figure" : "table"); }
  void chapter() override { add("chapter"); }
  void entry(Entry listing, std::string_view text) override {
    const char* const names[] = {"toc", "fig", "tbl"};
    add(std::string("entry ") + names[static_cast<int>(listing)] + " " + std::string(text));
  }
  void define(SymbolKind kind, const char* name) override {
    add(std::string("define ") + static_cast<char>(kind) + " " + name);
  }
  const SymbolNode* reference(const char* name) override {
    add(std::string("ref ") + name);
    return symbols_ != nullptr ? symbols_->find_symbol(name) : nullptr;
  }

  // The trace so far, the pages counted since the last event included.
  std::string text() const {
    std::string all = text_;
    if (pages_ != 0) all += (all.empty() ? "" : "|") + ("pages " + std::to_string(pages_));
    return all;
  }

 private:
  void add(const std::string& event) {
    if (pages_ != 0) {
      text_ += (text_.empty() ? "" : "|") + ("pages " + std::to_string(pages_));
      pages_ = 0;
    }
    text_ += (text_.empty() ? "" : "|") + event;
  }

  const SymbolTable* symbols_;
  std::string text_;
  int pages_ = 0;
};

// Hands every event to `first` and to `second`, in that order; a reference is answered
// by `first`.
class EventTee final : public ScanEvents {
 public:
  EventTee(ScanEvents& first, ScanEvents& second) : first_(first), second_(second) {}

  void pages(int count) override {
    first_.pages(count);
    second_.pages(count);
  }
  void heading(int level) override {
    first_.heading(level);
    second_.heading(level);
  }
  void caption(bool figure) override {
    first_.caption(figure);
    second_.caption(figure);
  }
  void chapter() override {
    first_.chapter();
    second_.chapter();
  }
  void entry(Entry listing, std::string_view text) override {
    first_.entry(listing, text);
    second_.entry(listing, text);
  }
  void define(SymbolKind kind, const char* name) override {
    first_.define(kind, name);
    second_.define(kind, name);
  }
  const SymbolNode* reference(const char* name) override {
    const SymbolNode* node = first_.reference(name);
    (void)second_.reference(name);
    return node;
  }

 private:
  ScanEvents& first_;
  ScanEvents& second_;
};

// Keeps the blocks a recording hands over.
class KeptBlocks final : public BlockSink {
 public:
  void push(std::unique_ptr<unsigned char[]>& block, std::size_t size) override {
    blocks.emplace_back(block.get(), block.get() + size);
  }
  // Every block replayed in turn into `to`.
  void replay(ScanEvents& to) const {
    for (const std::vector<unsigned char>& block : blocks) replay_scan_events(block, to);
  }

  std::vector<std::vector<unsigned char>> blocks;
};

}  // namespace kelvidor::test_support
