#include "common/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/fatal_error.hpp"
#include "common/messages.hpp"

namespace kelvidor {

namespace {

// The system's reason goes along as a second argument, for the formats that show it.
[[noreturn]] void fail(const char* format, const std::string& name) {
  const int reason = errno;
  throw FatalError(format_message(format, name.c_str(), std::strerror(reason)));
}

int open_retrying(const char* name, int flags) {
  for (;;) {
    const int descriptor = ::open(name, flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

}  // namespace

File File::open_for_reading(std::string name, FileMessages messages) {
  const int descriptor = open_retrying(name.c_str(), O_RDONLY);
  if (descriptor < 0) fail(messages.open, name);
  return File(descriptor, std::move(name), messages);
}

File File::create(std::string name, FileMessages messages) {
  const int descriptor = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (descriptor < 0) fail(messages.open, name);
  return File(descriptor, std::move(name), messages);
}

File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      name_(std::move(other.name_)),
      messages_(other.messages_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) (void)::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    name_ = std::move(other.name_);
    messages_ = other.messages_;
  }
  return *this;
}

File::~File() {
  // Only reached with the file still open when a fatal error is already on its way.
  if (descriptor_ >= 0) (void)::close(descriptor_);
}

void File::fail_transfer() const { fail(messages_.transfer, name_); }

std::size_t File::read(std::span<unsigned char> buffer) {
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) fail_transfer();
  }
}

std::size_t File::read_fully(std::span<unsigned char> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const std::size_t count = read(buffer.subspan(total));
    if (count == 0) break;
    total += count;
  }
  return total;
}

std::string File::read_all() {
  std::string bytes;
  unsigned char block[16384];
  for (;;) {
    const std::size_t count = read(block);
    if (count == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(block), count);
  }
}

void File::write(std::span<const unsigned char> bytes) {
  write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void File::write(std::string_view bytes) {
  if (!write_to_descriptor(descriptor_, bytes)) fail_transfer();
}

FileStamp File::stamp() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) fail_transfer();
  return FileStamp{
      static_cast<std::uint64_t>(status.st_size),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

void File::close() {
  if (descriptor_ < 0) return;
  // The descriptor is gone after close whatever it returns, so it is never retried.
  const int result = ::close(std::exchange(descriptor_, -1));
  if (result != 0 && errno != EINTR) fail_transfer();
}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    write_held_silently();
    file_ = std::move(other.file_);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

FileWriter::~FileWriter() { write_held_silently(); }

void FileWriter::write_held_silently() noexcept {
  if (file_.is_open() && !buffer_.empty()) {
    // A fatal error is on its way; this one would add nothing to it.
    try {
      file_.write(buffer_);
    } catch (const FatalError&) {
    }
  }
  buffer_.clear();
}

void FileWriter::flush() {
  if (buffer_.empty()) return;
  // Emptied first: after an error nothing is written again on the way out.
  const std::string held = std::exchange(buffer_, {});
  file_.write(held);
}

void FileWriter::close() {
  if (!file_.is_open()) return;
  flush();
  file_.close();
}

bool write_to_descriptor(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // No progress at all is an error too: it would otherwise loop for ever.
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace kelvidor
