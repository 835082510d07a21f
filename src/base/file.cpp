/*
 * Wraps POSIX descriptors so that a failed open or transfer turns into a FatalError carrying the
 * caller's message for that file. A File owns one descriptor and hands it on by move, with -1
 * marking a File that holds none. FileWriter gathers bytes in a block and passes them to
 * File::write, which sends them through write_to_descriptor and then, when an OldBytes is
 * attached, has it compare them with the old file's content. Reads and writes check for a
 * requested stop on the way. Close a writer explicitly to learn of a failed last write, since its
 * destructor swallows the FatalError.
 */
#include "base/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "base/stop_signal.hpp"

namespace kelvidor {

namespace {

}  // namespace

void fail_with_reason(FileMessage message, const std::string& name) {
  // Saved first, because the calls below may change errno; so call this straight after the failing
  // call, with nothing in between that could overwrite it.
  const int reason = errno;
  // A limit reached reads otherwise as a fault of the file: the system's reason goes
  // along, for standard error.
  const bool limit = reason == EMFILE || reason == ENFILE || reason == ENOMEM || reason == EAGAIN;
  throw FatalError(format_message(message, name.c_str(), std::strerror(reason)),
                   limit ? format_message(messages::kLimitReason, std::strerror(reason)) : "");
}

namespace {

// The mode 0666 counts only when flags has O_CREAT, and the umask narrows it. O_CLOEXEC keeps the
// descriptor from passing to a program started by exec.
int open_retrying(const char* name, int flags) {
  for (;;) {
    const int descriptor = ::open(name, flags | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

}  // namespace

File File::open_for_reading(std::string name, FileMessages messages) {
  const int descriptor = open_retrying(name.c_str(), O_RDONLY);
  if (descriptor < 0) fail_with_reason(messages.open, name);
  // The name is moved only here, after the check, because the failure message still needs it.
  return File(descriptor, std::move(name), messages);
}

File File::create(std::string name, FileMessages messages) {
  // O_TRUNC empties an existing file at the open itself, before any byte is written.
  const int descriptor = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (descriptor < 0) fail_with_reason(messages.open, name);
  return File(descriptor, std::move(name), messages);
}

File File::open_for_writing(std::string name, FileMessages messages) {
  // With neither O_CREAT nor O_TRUNC the file must exist and keeps its content. O_NOCTTY keeps a
  // terminal opened by name from becoming the controlling one.
  const int descriptor = open_retrying(name.c_str(), O_WRONLY | O_NOCTTY);
  if (descriptor < 0) fail_with_reason(messages.open, name);
  return File(descriptor, std::move(name), messages);
}

// The source is left with -1 and no comparison, so its destructor closes nothing and only one File
// feeds old_.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      name_(std::move(other.name_)),
      messages_(other.messages_),
      old_(std::exchange(other.old_, nullptr)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) (void)::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    name_ = std::move(other.name_);
    messages_ = other.messages_;
    old_ = std::exchange(other.old_, nullptr);
  }
  return *this;
}

File::~File() {
  // Only reached with the file still open when a fatal error is already on its way.
  if (descriptor_ >= 0) (void)::close(descriptor_);
}

void File::fail_transfer() const { fail_with_reason(messages_.transfer, name_); }

// May return fewer bytes than asked for; 0 means the end of the file, or an empty buffer.
std::size_t File::read(std::span<unsigned char> buffer) {
  // Between two reads a run that was stopped sees it.
  throw_if_stopped();
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) fail_transfer();
    throw_if_stopped();
  }
}

// Repeats short reads, as a pipe gives them, so a result below buffer.size() means the end was
// reached.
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
    // Reads up to one byte beyond `most`, so the caller can tell a file that is too long from one
    // that just fits: with most = 20000 the requests are at most 16384 and then 3617 bytes, 20001
    // in all.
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
  throw_if_stopped();
  if (!write_to_descriptor(descriptor_, bytes)) {
    // A write that a signal interrupted ends the run as the signal does.
    throw_if_stopped();
    fail_transfer();
  }
  // Compared only once all the bytes are written, and in the order of the writes, which is what
  // OldBytes counts its offset by.
  if (old_ != nullptr) old_->compare(bytes);
}

void File::seek(std::uint64_t offset) {
  if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) fail_transfer();
}

bool File::opened_for_reading_and_writing() const {
  const int flags = ::fcntl(descriptor_, F_GETFL);
  // The access mode is a field of values rather than separate bits, hence the mask before the
  // comparison.
  return flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
}

void File::read_exactly_at(std::uint64_t offset, std::span<unsigned char> buffer) {
  while (!buffer.empty()) {
    // pread leaves the descriptor's own position alone, so read() goes on where it was.
    const ssize_t count = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) fail_transfer();
    offset += static_cast<std::uint64_t>(count);
    buffer = buffer.subspan(static_cast<std::size_t>(count));
  }
}

FileStamp File::stamp() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) fail_transfer();
  const auto nanoseconds = [](const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino),
                   static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                   nanoseconds(status.st_ctim)};
}

void File::close() {
  // Ends the comparison first, so the old file's descriptor is released even if the close below
  // throws.
  if (old_ != nullptr) std::exchange(old_, nullptr)->finish();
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
    // The bytes held must go out before take_from() replaces the file, the block and the count.
    write_held_silently();
    take_from(other);
  }
  return *this;
}

void FileWriter::take_from(FileWriter& other) noexcept {
  file_ = std::move(other.file_);
  block_ = std::move(other.block_);
  count_ = std::exchange(other.count_, 0);
}

FileWriter::~FileWriter() { write_held_silently(); }

void FileWriter::write_held_silently() noexcept {
  if (file_.is_open() && count_ != 0) {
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
  // Taken first: after an error nothing is written again on the way out.
  const std::size_t count = std::exchange(count_, 0);
  file_.write(std::span<const unsigned char>(block_.get(), count));
}

void FileWriter::close() {
  if (!file_.is_open()) return;
  // If this throws, the count is already 0, so the destructor just closes the file.
  flush();
  file_.close();
}

void OldBytes::compare(std::string_view bytes) {
  constexpr std::size_t kChunk = std::size_t{64} << 10;
  if (!same_) return;
  // compared_ never passes size_, so the subtraction cannot wrap. With 100 old bytes and 90
  // compared, 11 more are a difference without a read. Output that ends early is not noticed here:
  // same_ stays true with compared_ below size_.
  if (bytes.size() > size_ - compared_) {
    same_ = false;
  } else {
    if (buffer_ == nullptr) buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
    while (same_ && !bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kChunk);
      const ssize_t count =
          ::pread(descriptor_, buffer_.get(), take, static_cast<off_t>(compared_));
      if (count < 0 && errno == EINTR) continue;
      // A read that fails or falls short (the old file shrank) is a difference too:
      // the output is then replaced, which is never wrong.
      same_ = count == static_cast<ssize_t>(take) && std::memcmp(buffer_.get(), bytes.data(), take) == 0;
      compared_ += take;
      bytes.remove_prefix(take);
    }
  }
  // Frees the buffer and descriptor at the first difference; later calls return at the top.
  if (!same_) finish();
}

void OldBytes::finish() noexcept {
  buffer_.reset();
  if (descriptor_ >= 0) (void)::close(std::exchange(descriptor_, -1));
}

bool write_to_descriptor(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // No progress at all is an error too: it would otherwise loop for ever.
    if (count <= 0) return false;
    // A write may take only part: if 4 of 10 bytes went out, the next turn offers the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace kelvidor
