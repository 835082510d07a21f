/*
 * Adds advice to an error that has already been raised. Each function recognises its error by
 * building the expected message again and comparing the full text, then looks at the disk for a
 * file that explains the failure. Failures of these lookups are kept in error codes and not
 * thrown, so the original error survives them.
 */
#include "app/hints.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/messages.hpp"

namespace kelvidor {

namespace {

namespace fs = std::filesystem;

// Only the letters A to Z are folded, whatever the locale. The sizes are compared first because
// std::equal takes b's length on trust.
bool same_in_either_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(x) == lower(y);
         });
}

// The settings files in a folder ("" is the current one), best first.
std::vector<fs::path> settings_files(const fs::path& folder, const fs::path& config_file) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  // A folder that cannot be opened leaves the list empty, and an error midway ends the loop with
  // what was found so far.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path name = entries->path().filename();
    if (name.extension() != ".toml" || name == "kelvidor-check.toml") continue;
    std::error_code kind_error;
    if (!entries->is_regular_file(kind_error)) continue;
    found.push_back(name);
  }
  const std::string stem = config_file.stem().string();
  // A folder's entries come in no particular order, so sorting makes the choice repeatable. For
  // VRX.CFG, the files b.toml, vrx.toml and a.toml become vrx.toml, a.toml, b.toml.
  std::sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
    const bool a_named = same_in_either_case(a.stem().string(), stem);
    const bool b_named = same_in_either_case(b.stem().string(), stem);
    if (a_named != b_named) return a_named;
    return a < b;
  });
  return found;
}

}  // namespace

void add_settings_hint(FatalError& error, const std::string& config_file) {
  // config_file must be spelled as it was in the error, or the texts differ and no hint is added.
  if (error.what() != format_message(messages::kUnableToOpenConfigFile, config_file)) return;
  const fs::path config(config_file);
  const std::vector<fs::path> found = settings_files(config.parent_path(), config.filename());
  if (found.empty()) return;
  const std::string settings = (config.parent_path() / found.front()).string();
  error.set_hint(format_message(messages::kHintCompileSettings, settings, config_file));
}

void add_document_hint(FatalError& error, const std::vector<DocumentLine>& documents,
                       const std::string& control_file) {
  const fs::path folder = fs::path(control_file).parent_path();
  if (folder.empty()) return;
  std::error_code same_error;
  // This catches a control file given as ./BOOK.CTL, whose folder is not empty but is the current
  // one.
  if (fs::equivalent(folder, ".", same_error)) return;
  for (const DocumentLine& document : documents) {
    if (error.what() != format_message(messages::kUnableToOpenInputFile, document.input_name)) {
      continue;
    }
    const fs::path name(document.input_name);
    // An absolute name does not depend on the current folder, and joining it to another folder
    // would simply discard that folder.
    if (name.is_absolute()) return;
    const fs::path beside = folder / name;
    std::error_code kind_error;
    if (!fs::is_regular_file(beside, kind_error)) return;
    error.set_hint(format_message(messages::kHintNamesFromCurrentFolder, beside.string(),
                                  folder.string()));
    return;
  }
}

}  // namespace kelvidor
