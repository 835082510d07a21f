/*
 * Converts between "file:" URIs and absolute paths; decoding is done here byte by byte, while
 * encoding is left to the checker.
 */
#include "file_uri.hpp"

#include "report.hpp"

namespace kelvidor::lsp {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> path_of_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // "file://localhost/x" names the same file as "file:///x".
  if (uri.substr(0, 9) == "localhost") uri.remove_prefix(9);
  if (uri.empty() || uri.front() != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // An escape counts with two hex digits after it, so "%20" gives 2 * 16 + 0 = 32, a space; a
    // cut-off "%2" or a "%zz" stays as literal text.
    if (uri[i] == '%' && i + 2 < uri.size()) {
      const int high = hex_value(uri[i + 1]);
      const int low = hex_value(uri[i + 2]);
      if (high >= 0 && low >= 0) {
        path += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    // A bare '?' or '#' starts the query or fragment and ends the path; "%23" was decoded above
    // and stays in it.
    if (uri[i] == '?' || uri[i] == '#') break;
    path += uri[i];
  }
  return path;
}

std::string uri_of_path(std::string_view path) {
  // Escaped as the checker's reports escape their file names.
  return "file://" + check::file_uri(std::string(path));
}

}  // namespace kelvidor::lsp
