#include "base/output_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <map>
#include <new>
#include <string_view>
#include <unordered_set>

#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "base/stop_signal.hpp"

namespace kelvidor {

namespace {

constexpr std::string_view kTemporaryMark = ".kelvidor-";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The folder of a path and the name in it.
std::pair<std::string, std::string> split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string temporary_prefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + std::string(kTemporaryMark);
}

// The name of a file of ours beside `file` in its folder, or an empty one.
std::string_view own_output_of(std::string_view file) {
  constexpr std::size_t kTail = kTemporaryMark.size() + kSuffixLength;
  if (file.size() <= kTail + 1 || file[0] != '.') return {};
  const std::string_view tail = file.substr(file.size() - kTail);
  if (tail.substr(0, kTemporaryMark.size()) != kTemporaryMark) return {};
  for (const char c : tail.substr(kTemporaryMark.size())) {
    if (kSuffixLetters.find(c) == std::string_view::npos) return {};
  }
  return file.substr(1, file.size() - kTail - 1);
}

std::uint64_t mixed(std::uint64_t value) {
  // A 64-bit finaliser: successive counts give unrelated suffixes.
  value += 0x9E3779B97F4A7C15ULL;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

std::uint64_t first_seed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    // The names need not be secret: they are created exclusively and tried again.
    seed = static_cast<std::uint64_t>(
               std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 40);
  }
  return seed;
}

[[noreturn]] void fail_open(FileMessage message, const std::string& name) {
  fail_with_reason(message, name);
}

}  // namespace

OutputFiles::OutputFiles() : seed_(first_seed()) {}

OutputFiles::~OutputFiles() {
  for (Entry& entry : entries_) discard(entry);
}

std::string OutputFiles::Entry::temporary() const {
  return temporary_prefix(path()) + std::string(suffix.data(), suffix.size());
}

void OutputFiles::discard(Entry& entry) noexcept {
  entry.old.reset();
  if (!entry.has_temporary) return;
  entry.has_temporary = false;
  try {
    (void)::unlink(entry.temporary().c_str());
  } catch (const std::bad_alloc&) {
    // Left for the next run, which removes it.
  }
}

void OutputFiles::add_input(const std::string& name, std::pair<dev_t, ino_t> id) {
  inputs_.emplace_back(id, &name);
}

void OutputFiles::add(OutputPlace place) {
  Entry& entry = entries_.emplace_back();
  entry.name = std::move(place.name);
  if (place.path != entry.name) entry.linked_path = std::make_unique<std::string>(place.path);
  entry.open_message = place.open_message;
  entry.id = place.id;
  entry.mode = place.mode;
  entry.exists = place.exists;
  entry.direct = place.direct;
  by_name_.push_back(&entry);
}

OutputFiles::Entry* OutputFiles::find(const std::string& name) {
  const auto by_name = [](const Entry* a, const Entry* b) { return a->name < b->name; };
  // The copies are created on several threads at once, the first of them once.
  std::call_once(sorted_, [&] { std::stable_sort(by_name_.begin(), by_name_.end(), by_name); });
  const auto found = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [](const Entry* entry, const std::string& wanted) { return entry->name < wanted; });
  return found != by_name_.end() && (*found)->name == name ? *found : nullptr;
}

void OutputFiles::remove_stale() const {
  std::map<std::string, std::unordered_set<std::string>> folders;
  for (const Entry& entry : entries_) {
    if (entry.direct) continue;
    auto [folder, file] = split(entry.path());
    folders[folder].insert(std::move(file));
  }
  for (const auto& [folder, files] : folders) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) continue;
    std::vector<std::string> stale;
    while (const dirent* found = ::readdir(listing)) {
      const std::string_view own = own_output_of(found->d_name);
      if (!own.empty() && files.contains(std::string(own))) stale.emplace_back(found->d_name);
    }
    (void)::closedir(listing);
    // What cannot be removed is left for a later run: it is no output of this one.
    for (const std::string& file : stale) {
      std::string path = folder;
      path += '/';
      path += file;
      (void)::unlink(path.c_str());
    }
  }
}

File OutputFiles::create(const std::string& name, FileMessages messages) {
  Entry* const found = find(name);
  if (found == nullptr) return File::create(name, messages);
  Entry& entry = *found;
  if (entry.direct) {
    File file = File::open_for_writing(entry.name, messages);
    // What is opened must be what the checks saw, not a link planted since to a file
    // that the run reads.
    const FileStamp stamp = file.stamp();
    if (stamp.device != entry.id.first || stamp.inode != entry.id.second) {
      throw FatalError(clash(entry));
    }
    return file;
  }
  discard(entry);
  const std::string& path = entry.path();
  const std::string prefix = temporary_prefix(path);
  std::string temporary;
  std::array<char, kSuffixLength> suffix{};
  int descriptor = -1;
  // Another file of that name (a stale one, or another run's) is never opened: the
  // next name is tried.
  for (int tries = 0; descriptor < 0; ++tries) {
    std::uint64_t bits = mixed(seed_ + made_.fetch_add(1, std::memory_order_relaxed));
    for (char& letter : suffix) {
      letter = kSuffixLetters[bits % kSuffixLetters.size()];
      bits /= kSuffixLetters.size();
    }
    temporary = prefix + std::string(suffix.data(), suffix.size());
    // The mode of any new output: 0666 less the umask, as the system makes it. Open
    // for reading too, so that a copy can read back what it wrote (whatever the mode).
    descriptor = ::open(temporary.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0 && (errno != EEXIST || tries == 100)) fail_open(messages.open, name);
  }
  entry.suffix = suffix;
  entry.has_temporary = true;
  File file = File::adopt(descriptor, name, messages);
  if (!entry.exists) return file;
  // An output that was there keeps its permissions; one that cannot be given them is
  // not replaced.
  if (::fchmod(descriptor, entry.mode & 07777) != 0) fail_open(messages.open, name);
  const int old = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (old >= 0) {
    struct stat status {};
    if (::fstat(old, &status) == 0 && S_ISREG(status.st_mode) &&
        std::pair<dev_t, ino_t>{status.st_dev, status.st_ino} == entry.id) {
      entry.old = std::make_unique<OldBytes>(old, static_cast<std::uint64_t>(status.st_size));
      file.compare_with(entry.old.get());
    } else {
      (void)::close(old);
    }
  }
  return file;
}

std::string OutputFiles::clash(const Entry& entry) const {
  struct stat status {};
  if (::stat(entry.path().c_str(), &status) == 0) {
    for (const auto& [id, input] : inputs_) {
      if (id == std::pair<dev_t, ino_t>{status.st_dev, status.st_ino}) {
        return format_message(messages::kOutputIsInput, entry.name.c_str(), input->c_str());
      }
    }
  }
  return format_message(messages::kOutputChanged, entry.name.c_str());
}

void OutputFiles::put_in_place() {
  throw_if_stopped();
  for (Entry& entry : entries_) {
    if (!entry.has_temporary) continue;
    const std::string& path = entry.path();
    struct stat status {};
    const bool there = ::lstat(path.c_str(), &status) == 0;
    if (!there && errno != ENOENT) fail_open(entry.open_message, entry.name);
    const bool as_checked =
        there ? entry.exists && !S_ISLNK(status.st_mode) &&
                    std::pair<dev_t, ino_t>{status.st_dev, status.st_ino} == entry.id
              : !entry.exists;
    if (!as_checked) throw FatalError(clash(entry));
    const bool same = entry.old != nullptr && entry.old->same();
    entry.old.reset();
    const std::string temporary = entry.temporary();
    // Unchanged, the old file stays, with its inode and times; a temporary file that
    // cannot be removed goes in its place all the same, with the same bytes.
    if (same && ::unlink(temporary.c_str()) == 0) {
      entry.has_temporary = false;
      continue;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail_open(entry.open_message, entry.name);
    entry.has_temporary = false;
  }
}

}  // namespace kelvidor
