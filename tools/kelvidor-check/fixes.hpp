#pragma once

#include <string>
#include <vector>

#include "diagnostic.hpp"

namespace kelvidor::check {

// A fix written into its document, with the finding it settles.
struct AppliedFix {
  const Rule* rule = nullptr;
  Location location;  // where the fix stood before the change
  std::string description;
};

struct FixOutcome {
  std::vector<AppliedFix> applied;
  std::vector<std::string> errors;  // "FILE: reason", for a document left as it was
};

// Writes the safe fixes of `diagnostics` into their documents. Each changed document
// is written whole to a new file beside it that then takes its name, so that a failed
// write leaves the old one as it was; with `backup` the old one stays as FILE.orig.
// Of fixes that overlap, the first in the document is applied and the others are left
// for the next run.
FixOutcome apply_fixes(const std::vector<Diagnostic>& diagnostics, bool backup);

}  // namespace kelvidor::check
