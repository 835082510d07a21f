#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/control_file.hpp"
#include "base/console.hpp"
#include "document/run_state.hpp"
#include "engine/file_table.hpp"
#include "listings/listing_file.hpp"

namespace kelvidor {

// One whole run: sign-on, start-up, both passes, shutdown. Returns the exit status of
// a run that ends normally; a fatal error leaves as FatalError for main.
int run(int argc, const char* const* argv, Console& console);

// Creates the TOC, FIG and TBL files of the control file (through `outputs` when
// given), in this order; throws FatalError naming the first one that cannot be created.
void open_listing_files(const std::string& control_file_name, ListingFile& toc,
                        ListingFile& figures, ListingFile& tables,
                        OutputFiles* outputs = nullptr);

// Closes the three listing files in order; throws FatalError "File write error" for
// the first one that could not be written or closed.
void close_listing_files(ListingFile& toc, ListingFile& figures, ListingFile& tables);

// Both passes over the documents of the control file, whose records `table` holds:
// the counters reset at the start of each; pass 1 takes every document, pass 2 those
// marked for it, each with the numbers it had at its start in pass 1. For each: the
// document's name set in the state, the progress line, then process_document with its
// index. A document whose scan in pass 1 set state.needs_pass_2 is marked.
void run_passes(RunState& state, FileTable& table, const std::vector<DocumentLine>& documents,
                const std::function<void(std::size_t)>& process_document);

// One of the two passes of run_passes.
void run_pass(RunState& state, FileTable& table, int pass_number,
              const std::vector<DocumentLine>& documents,
              const std::function<void(std::size_t)>& process_document);

}  // namespace kelvidor
