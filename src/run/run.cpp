// The whole run, wiring the subsystems together in their start-up order. Kept apart
// from the driver's own pieces (run_driver.cpp) so that those are tested alone.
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

int run(int argc, const char* const* argv, Console& console) {
  console.print(messages::kSignOn);
  RunState state(console);
  SymbolTable symbols = init_symbol_table(state);
  const Options options = parse_command_line(argc, argv);
  const ConfigBlock config = load_configuration(options.config_file);

  ListingFile toc;
  ListingFile figures;
  ListingFile tables;
  open_listing_files(options.control_file, toc, figures, tables);
  Listings listings(toc, figures, tables);

  DocumentStreams streams(state);
  run_passes(state, options.control_file,
             [&] { MarkerScanner(state, config, streams, symbols, listings).process_document(); });

  close_listing_files(toc, figures, tables);
  if (options.symbol_listing) write_symbol_listing(*options.symbol_listing, symbols);
  return 0;
}

}  // namespace kelvidor
