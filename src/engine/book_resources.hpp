#pragma once

#include "config/config_block.hpp"
#include "document/marker_scanner.hpp"
#include "listings/toc.hpp"
#include "symbols/symbol_table.hpp"

namespace kelvidor {

class OutputFiles;

// What the passes over a book work with besides the run's state.
struct BookResources {
  const ConfigBlock& config;
  SymbolTable& symbols;
  Listings& listings;
  ScanOptions scan;
  // Where the copies are written until the run puts them in place; none: in place.
  OutputFiles* outputs = nullptr;
};

}  // namespace kelvidor
