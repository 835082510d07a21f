#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/file.hpp"

namespace kelvidor {

// Nine heading counters, index 0 = level 1 (the chapter). 16-bit and signed: counting
// past 32767 wraps to negative values (well defined in C++20).
using Counters = std::array<std::int16_t, 9>;

// Running number, or chapter and number within the chapter.
using CaptionNumbers = std::array<std::int16_t, 2>;

// What pass 2 needs to know about one document line of the control file.
struct FileRecord {
  // 0: not read yet; 1: read in pass 1; 2: to be processed again in pass 2.
  std::int16_t status = 0;
  Counters saved_counters{};
  // Saved with the counters so that captions processed again keep their numbers.
  CaptionNumbers saved_figure_numbers{};
  CaptionNumbers saved_table_numbers{};
  // The document as pass 1 found it; pass 2 refuses a document that has changed.
  FileStamp input_stamp{};
};

// What the command that began the current line told the rest of it.
struct MarkerState {
  bool toc_heading = false;
  bool capturing = false;
  bool figure_caption = false;
  bool table_caption = false;
  bool symbol_reference = false;
  bool number_reference = false;
  std::int16_t heading_level = 0;
  char symbol_name[11] = {};
  std::int16_t symbol_name_length = 0;
};

// The text of the current heading or caption line, for the listing entries.
inline constexpr int kCaptureLimit = 80;

// The run's shared state. The driver owns the one instance and hands it to the
// subsystems by reference; a test builds exactly the state it needs.
struct RunState {
  explicit RunState(Console& out) : console(&out) {}

  Console* console;

  // Numbering and paging
  Counters level_counters{};
  std::int16_t page_number = 1;
  CaptionNumbers figure_numbers{};
  CaptionNumbers table_numbers{};
  int pass_number = 1;

  // Control file and the documents of the run
  std::vector<FileRecord> file_table;
  std::size_t current_file_record = 0;  // index into file_table
  std::string input_file_name;
  std::string output_file_name;

  // The line being scanned
  MarkerState marker;
  unsigned char capture_text[100] = {};
  std::int16_t capture_length = 0;

  // The shared result buffer of format_level_number.
  char number_text[12] = {};

  // The record of the current document line; grows the table when needed.
  FileRecord& current_record() {
    if (current_file_record >= file_table.size()) file_table.resize(current_file_record + 1);
    return file_table[current_file_record];
  }

  // Non-fatal messages and progress lines.
  void report(const std::string& text) { console->print(text); }
};

}  // namespace kelvidor
