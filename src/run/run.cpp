// The whole run, wiring the subsystems together in their start-up order. Kept apart
// from the driver's own pieces (run_driver.cpp) so that those are tested alone.
#include "common/fatal_error.hpp"
#include "common/messages.hpp"
#include "config/config_block.hpp"
#include "document/document_streams.hpp"
#include "document/marker_scanner.hpp"
#include "listings/listing_file.hpp"
#include "listings/toc.hpp"
#include "run/command_line.hpp"
#include "run/run_driver.hpp"
#include "symbols/symbol_listing.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

int run(int argc, char** argv, Console& console) {
  console.print(messages::kSignOn);
  RunState state(console);
  SymbolTable symbols = init_symbol_table(state);
  parse_command_line(state, argc, argv);
  const ConfigBlock config = load_configuration(state);

  ListingFile toc;
  ListingFile figures;
  ListingFile tables;
  open_listing_files(state, toc, figures, tables);
  Listings listings(toc, figures, tables);

  DocumentStreams streams(state);
  run_passes(state,
             [&] { MarkerScanner(state, config, streams, symbols, listings).process_document(); });

  close_listing_files(toc, figures, tables);
  if (state.SymbolListingName) write_symbol_listing(state, symbols);
  return 0;
}

}  // namespace kelvidor
