#pragma once

// The tables of docs/configuration.md, generated from the table of configuration
// fields so that the documentation cannot drift from the program.

#include <optional>
#include <string>
#include <string_view>

namespace kelvidor::cfg {

// The settings reference: a table of keys for each settings table.
std::string settings_reference();

// The file layout: every field and every unread gap by offset.
std::string layout_reference();

// The document with every generated part between its markers
// "<!-- generated: NAME -->" and "<!-- end generated -->" written anew; nullopt when a
// marker is missing or unknown.
std::optional<std::string> regenerate_docs(std::string_view document);

}  // namespace kelvidor::cfg
