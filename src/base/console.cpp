#include "base/console.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "base/file.hpp"
#include "base/invariant.hpp"

namespace kelvidor {

void Console::print(std::string_view text) {
  // I5: the threads beside pass 1 print to consoles of their own, which pass 1 shows in
  // the order of the control file.
  KELVIDOR_ASSERT(I5, descriptor_ < 0 || std::this_thread::get_id() == owner_);
  if (silent_) return;
  if (descriptor_ < 0 || held_) {
    captured_.append(text);
    return;
  }
  // Unbuffered, so that each progress line shows at once. After one failure the rest
  // would only fail again, or land out of order on a console that came back.
  if (!lost_ && !write_to_descriptor(descriptor_, text)) lost_ = true;
}

void Console::hold_if_file() {
  if (descriptor_ < 0) return;
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    lost_ = true;
  } else if (S_ISREG(status.st_mode)) {
    held_ = true;
    file_.emplace(status.st_dev, status.st_ino);
  }
}

std::optional<std::pair<dev_t, ino_t>> Console::error_file() {
  struct stat status {};
  if (::fstat(2, &status) != 0) {
    error_open_ = false;
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return std::pair<dev_t, ino_t>{status.st_dev, status.st_ino};
}

void Console::close_error_stream(bool console_too) {
  error_open_ = false;
  if (!console_too) return;
  silent_ = true;
  held_ = false;
  file_.reset();
  captured_.clear();
}

std::optional<std::pair<dev_t, ino_t>> regular_file_of(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return std::pair<dev_t, ino_t>{status.st_dev, status.st_ino};
}

const std::string* stream_file_among(int descriptor, std::span<const std::string> names) {
  const auto stream = regular_file_of(descriptor);
  if (!stream) return nullptr;
  for (const std::string& name : names) {
    struct stat found {};
    if (::stat(name.c_str(), &found) == 0 &&
        std::pair<dev_t, ino_t>{found.st_dev, found.st_ino} == *stream) {
      return &name;
    }
  }
  return nullptr;
}

void Console::release() {
  if (!held_) return;
  held_ = false;
  file_.reset();
  const std::string text = std::move(captured_);
  captured_.clear();
  print(text);
}

void Console::divert_to_error() {
  held_ = false;
  file_.reset();
  captured_.clear();
  descriptor_ = 2;
}

void prepare_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is this one: the lower ones are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) (void)::close(opened);
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kelvidor
