#include "common/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/fatal_error.hpp"
#include "common/messages.hpp"
#include "common/write_behind.hpp"

namespace kelvidor {

namespace {

// The system's reason goes along as a second argument, for the formats that show it.
[[noreturn]] void fail(const char* format, const std::string& name) {
  const int reason = errno;
  // A limit reached reads otherwise as a fault of the file: the system's reason goes
  // along, for standard error.
  const bool limit = reason == EMFILE || reason == ENFILE || reason == ENOMEM || reason == EAGAIN;
  throw FatalError(format_message(format, name.c_str(), std::strerror(reason)),
                   limit ? format_message(messages::kLimitReason, std::strerror(reason)) : "");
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

File File::open_for_writing(std::string name, FileMessages messages) {
  const int descriptor = open_retrying(name.c_str(), O_WRONLY | O_CREAT);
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

std::string File::read_all(std::size_t most) {
  std::string bytes;
  unsigned char block[16384];
  while (bytes.size() <= most) {
    const std::size_t wanted = std::min(sizeof block, most + 1 - bytes.size());
    const std::size_t count = read(std::span(block, wanted));
    if (count == 0) break;
    bytes.append(reinterpret_cast<const char*>(block), count);
  }
  return bytes;
}

void File::write(std::span<const unsigned char> bytes) {
  write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void File::write(std::string_view bytes) {
  if (!write_to_descriptor(descriptor_, bytes)) fail_transfer();
}

void File::empty() {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) fail_transfer();
  if (!S_ISREG(status.st_mode)) return;
  for (;;) {
    if (::ftruncate(descriptor_, 0) == 0) return;
    if (errno != EINTR) fail_transfer();
  }
}

void File::seek(std::uint64_t offset) {
  if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) fail_transfer();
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

FileWriter::FileWriter(File file)
    : file_(std::move(file)), block_(std::make_unique_for_overwrite<unsigned char[]>(kBlockSize)) {}

FileWriter::FileWriter(FileWriter&& other) noexcept { take_from(other); }

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    write_held_silently();
    emptying_.reset();
    take_from(other);
  }
  return *this;
}

void FileWriter::take_from(FileWriter& other) noexcept {
  // The emptying thread works on the file it was given, so it must be done before
  // that file moves; an error it met stays for the next flush or close.
  if (other.emptying_ != nullptr) (void)other.emptying_->settle();
  file_ = std::move(other.file_);
  block_ = std::move(other.block_);
  count_ = std::exchange(other.count_, 0);
  emptying_ = std::move(other.emptying_);
}

FileWriter::~FileWriter() { write_held_silently(); }

void FileWriter::empty_behind() {
  try {
    emptying_ = std::make_unique<WriteBehind>(0);
  } catch (const std::system_error&) {
    // No thread to spare: the file is emptied here.
    file_.empty();
    return;
  }
  emptying_->empty_behind(file_);
}

void FileWriter::settle_emptying() {
  if (emptying_ == nullptr) return;
  emptying_->wait();
  emptying_.reset();
}

void FileWriter::write_held_silently() noexcept {
  // Nothing is written before the file is emptied, nor after emptying it failed.
  const bool in_order = emptying_ == nullptr || emptying_->settle();
  if (file_.is_open() && count_ != 0 && in_order) {
    // A fatal error is on its way; this one would add nothing to it.
    try {
      file_.write(std::span<const unsigned char>(block_.get(), count_));
    } catch (const FatalError&) {
    }
  }
  count_ = 0;
}

void FileWriter::flush() {
  if (count_ == 0) return;
  // Emptied first: after an error nothing is written again on the way out.
  const std::size_t count = std::exchange(count_, 0);
  settle_emptying();
  file_.write(std::span<const unsigned char>(block_.get(), count));
}

void FileWriter::close() {
  if (!file_.is_open()) return;
  flush();
  settle_emptying();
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
