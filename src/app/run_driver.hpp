#pragma once

#include <string>

#include "base/console.hpp"
#include "base/output_files.hpp"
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

}  // namespace kelvidor
