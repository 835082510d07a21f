// Rewrites the generated tables of docs/configuration.md from the table of
// configuration fields: config_docs DOCS.md (the build's test checks they agree).
#include <cstdio>

#include "config_docs.hpp"
#include "tool_files.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: config_docs docs/configuration.md\n");
    return 2;
  }
  const auto document = kelvidor::cfg::read_whole_file(argv[1], kelvidor::cfg::kMostSettingsBytes);
  if (!document) return 1;
  const auto regenerated = kelvidor::cfg::regenerate_docs(*document);
  if (!regenerated) {
    (void)std::fprintf(stderr, "config_docs: %s lacks the generated-part markers\n", argv[1]);
    return 1;
  }
  return kelvidor::cfg::write_whole_file(argv[1], *regenerated) ? 0 : 1;
}
