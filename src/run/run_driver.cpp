/*
 * Names, creates and closes the three listing files of a run, and walks the control file twice. In
 * each pass next_control_line decides what a line asks for, and process_document is called for the
 * documents to be processed. The two share the RunState: the pass number, the counters and the
 * current record must be set before the first line is read.
 */
#include "run/run_driver.hpp"

#include "common/messages.hpp"
#include "run/control_file.hpp"

namespace kelvidor {

std::string listing_file_name(const std::string& control_file_name, const char* extension) {
  // Only the last path component can hold the extension: ../BOOK.CTL gives ../BOOK.TOC.
  const std::size_t separator = control_file_name.find_last_of("/\\");
  const std::size_t component = separator == std::string::npos ? 0 : separator + 1;
  // With no full stop in the component, stop is npos and substr takes the whole name: v1.2/BOOK
  // gives v1.2/BOOK.TOC.
  const std::size_t stop = control_file_name.find('.', component);
  return control_file_name.substr(0, stop) + "." + extension;
}

void open_listing_files(const std::string& control_file_name, ListingFile& toc,
                        ListingFile& figures, ListingFile& tables) {
  struct Listing {
    // A reference, so that create opens the caller's own file.
    ListingFile& file;
    const char* extension;
    const char* message;
  };
  const Listing listings[] = {
      {toc, "TOC", messages::kUnableToOpenTocFile},
      {figures, "FIG", messages::kUnableToOpenFigureListFile},
      {tables, "TBL", messages::kUnableToOpenTableListFile},
  };
  for (const Listing& listing : listings) {
    listing.file.create(listing_file_name(control_file_name, listing.extension),
                        listing.message);
  }
}

void close_listing_files(ListingFile& toc, ListingFile& figures, ListingFile& tables) {
  // A throw leaves the others to their destructors, which close them silently.
  toc.close();
  figures.close();
  tables.close();
}

void run_passes(RunState& state, const std::string& control_file_name,
                const std::function<void()>& process_document) {
  for (state.pass_number = 1; state.pass_number < 3; ++state.pass_number) {
    // page_number runs on from pass 1 into pass 2; the rest starts again.
    state.level_counters = {};
    state.figure_numbers = {};
    state.table_numbers = {};
    // Declared before control, which keeps a view into it. The file is read anew for each pass.
    const std::string bytes = read_control_file(control_file_name);
    ControlLines control(bytes);
    // Pass 2 finds what pass 1 stored for a document by its position, so both count from 0.
    state.current_file_record = 0;
    for (;;) {
      const int result = next_control_line(state, control);
      if (result == -1) break;
      if (result == 0) {
        state.report(
            format_message(messages::kProgress, state.pass_number, state.input_file_name.c_str()));
        process_document();
      }
      // A line that needs no second processing moves the record on too; otherwise the documents
      // after it would be matched with the wrong records.
      ++state.current_file_record;
    }
  }
}

}  // namespace kelvidor
