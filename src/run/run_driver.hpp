#pragma once

#include <functional>
#include <string>

#include "common/console.hpp"
#include "common/run_state.hpp"
#include "listings/listing_file.hpp"

namespace kelvidor {

// One whole run: sign-on, start-up, both passes, shutdown. Returns the exit status of
// a run that ends normally; a fatal error leaves as FatalError for main.
int run(int argc, const char* const* argv, Console& console);

// The listing name for an extension: the control file name up to the first full stop
// of its last path component, a full stop, the extension.
std::string listing_file_name(const std::string& control_file_name, const char* extension);

// Creates the TOC, FIG and TBL files of the control file, in this order; throws
// FatalError naming the first one that cannot be created.
void open_listing_files(const std::string& control_file_name, ListingFile& toc,
                        ListingFile& figures, ListingFile& tables);

// Closes the three listing files in order; throws FatalError "File write error" for
// the first one that could not be written or closed.
void close_listing_files(ListingFile& toc, ListingFile& figures, ListingFile& tables);

// Both passes over the control file: the counters reset at the start of each, the
// progress line and process_document for every document to be processed.
void run_passes(RunState& state, const std::string& control_file_name,
                const std::function<void()>& process_document);

}  // namespace kelvidor
