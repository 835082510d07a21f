#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvidor::lsp {

// The absolute path a "file:" URI names, its percent escapes decoded; nullopt for any
// other URI.
std::optional<std::string> path_of_uri(std::string_view uri);

// The "file:" URI of an absolute path, with every byte outside the unreserved set and
// "/" escaped.
std::string uri_of_path(std::string_view path);

}  // namespace kelvidor::lsp
