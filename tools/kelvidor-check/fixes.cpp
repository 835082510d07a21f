/*
 * Writes the safe fixes of a set of diagnostics into their documents. apply_fixes groups them by
 * file and sorts them by offset; write_fixed then builds the new text in one forward pass, writes
 * it to a temporary file and renames that over the document. A document that fails adds an error,
 * and the next one is still tried.
 */
#include "fixes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/file.hpp"
#include "book_file.hpp"

namespace kelvidor::check {

namespace {

// Points into the caller's diagnostics, which have to stay in place until apply_fixes returns.
struct Planned {
  const Fix* fix;
  const Diagnostic* diagnostic;
};

std::string system_reason() { return std::strerror(errno); }

// The document with the fixes in, or a reason it cannot be written.
std::string write_fixed(const std::string& name, const std::vector<Planned>& fixes, bool backup,
                        std::vector<AppliedFix>& applied) {
  const BookFile file = BookFile::open(name, true);
  if (!file.ok()) return file.error();
  const std::span<const unsigned char> bytes = file.bytes();
  std::string text;
  text.reserve(bytes.size() + 64);
  std::uint64_t at = 0;
  std::vector<AppliedFix> done;
  for (const Planned& planned : fixes) {
    const Fix& fix = *planned.fix;
    // `at` is the first byte not yet copied or replaced. After a fix at 10 of length 5 it is 15,
    // so a fix at 12 is skipped and one at 15 still goes in.
    if (fix.offset < at || fix.offset + fix.length > bytes.size()) continue;
    text.append(reinterpret_cast<const char*>(bytes.data()) + at,
                static_cast<std::size_t>(fix.offset - at));
    text += fix.replacement;
    at = fix.offset + fix.length;
    // Held back until the rename succeeds, so that `applied` lists no fix of a document left
    // unchanged.
    done.push_back({planned.diagnostic->rule, fix.location, fix.description});
  }
  text.append(reinterpret_cast<const char*>(bytes.data()) + at,
              static_cast<std::size_t>(bytes.size() - at));

  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return system_reason();
  std::string temporary = name + ".kelvidor-fix-XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return system_reason();
  // mkstemp creates the file for its owner alone, so the document's permission bits are copied
  // over.
  const bool written = write_to_descriptor(descriptor, text) &&
                       ::fchmod(descriptor, status.st_mode & 07777) == 0;
  // Taken before close, which may change errno.
  const std::string reason = written ? "" : system_reason();
  const bool closed = ::close(descriptor) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    return written ? system_reason() : reason;
  }
  if (backup) {
    std::error_code error;
    // Copied, not renamed, so that the document keeps its name until the new file replaces it.
    std::filesystem::copy_file(name, name + ".orig",
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      ::unlink(temporary.c_str());
      return "cannot keep the backup " + name + ".orig: " + error.message();
    }
  }
  if (::rename(temporary.c_str(), name.c_str()) != 0) {
    std::string failure = system_reason();
    ::unlink(temporary.c_str());
    return failure;
  }
  applied.insert(applied.end(), done.begin(), done.end());
  return "";
}

}  // namespace

FixOutcome apply_fixes(const std::vector<Diagnostic>& diagnostics, bool backup) {
  std::map<std::string, std::vector<Planned>> by_file;
  for (const Diagnostic& diagnostic : diagnostics) {
    for (const Fix& fix : diagnostic.fixes) {
      if (fix.safe) by_file[fix.location.file].push_back({&fix, &diagnostic});
    }
  }
  FixOutcome outcome;
  for (auto& [name, fixes] : by_file) {
    // write_fixed needs ascending offsets, as it never goes back.
    std::stable_sort(fixes.begin(), fixes.end(), [](const Planned& a, const Planned& b) {
      return a.fix->offset < b.fix->offset;
    });
    const std::string error = write_fixed(name, fixes, backup, outcome.applied);
    if (!error.empty()) outcome.errors.push_back(name + ": " += error);
  }
  return outcome;
}

}  // namespace kelvidor::check
