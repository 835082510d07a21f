/*
 * Creates and closes a run's three listing files as a group, in one fixed order that also decides
 * which file an error names when several fail.
 */
#include "app/run_driver.hpp"

#include "app/control_file.hpp"
#include "base/messages.hpp"

namespace kelvidor {

void open_listing_files(const std::string& control_file_name, ListingFile& toc,
                        ListingFile& figures, ListingFile& tables,
                        OutputFiles* outputs) {
  struct Listing {
    // A reference, so that create() works on the caller's own object and the table needs no copy
    // of a file.
    ListingFile& file;
    const char* extension;
    FileMessage message;
  };
  const Listing listings[] = {
      {toc, "TOC", messages::kUnableToOpenTocFile},
      {figures, "FIG", messages::kUnableToOpenFigureListFile},
      {tables, "TBL", messages::kUnableToOpenTableListFile},
  };
  for (const Listing& listing : listings) {
    listing.file.create(listing_file_name(control_file_name, listing.extension),
                        listing.message, outputs);
  }
}

void close_listing_files(ListingFile& toc, ListingFile& figures, ListingFile& tables) {
  // A throw leaves the others to their destructors, which close them silently.
  toc.close();
  figures.close();
  tables.close();
}

}  // namespace kelvidor
