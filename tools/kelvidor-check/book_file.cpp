#include "book_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kelvidor::check {

namespace {

// Closes the descriptor when the function that opened it returns.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Only read from: nothing to lose when closing fails.
  ~Descriptor() {
    if (fd_ >= 0) (void)::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string reason(int error) { return std::strerror(error); }

}  // namespace

BookFile BookFile::open(const std::string& name, bool regular_only, std::size_t most) {
  BookFile file;
  // Looked at before it is opened: opening a pipe would wait for a writer.
  if (struct stat found {}; regular_only && ::stat(name.c_str(), &found) == 0 &&
                            !S_ISREG(found.st_mode)) {
    file.error_ = S_ISDIR(found.st_mode) ? reason(EISDIR) : "not a regular file";
    return file;
  }
  const Descriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    file.error_ = reason(errno);
    return file;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    file.error_ = reason(errno);
    return file;
  }
  const bool regular = S_ISREG(info.st_mode);
  if (regular_only && !regular) {
    file.error_ = S_ISDIR(info.st_mode) ? reason(EISDIR) : "not a regular file";
    return file;
  }
  if (regular && info.st_size > 0) {
    const auto size = std::min(static_cast<std::size_t>(info.st_size), most);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (map != MAP_FAILED) {
      (void)::madvise(map, size, MADV_SEQUENTIAL);
      file.data_ = static_cast<const unsigned char*>(map);
      file.size_ = size;
      file.mapped_ = true;
      return file;
    }
  }
  // Not mappable (empty, or not a regular file): read it to its end.
  unsigned char block[65536];
  while (file.buffer_.size() < most) {
    const ssize_t count =
        ::read(fd.get(), block, std::min(sizeof block, most - file.buffer_.size()));
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      file.error_ = reason(errno);
      file.buffer_.clear();
      return file;
    }
    file.buffer_.insert(file.buffer_.end(), block, block + count);
  }
  file.data_ = file.buffer_.data();
  file.size_ = file.buffer_.size();
  return file;
}

BookFile BookFile::view(std::span<const unsigned char> bytes) {
  BookFile file;
  file.data_ = bytes.data();
  file.size_ = bytes.size();
  return file;
}

BookFile::BookFile(BookFile&& other) noexcept { *this = std::move(other); }

BookFile& BookFile::operator=(BookFile&& other) noexcept {
  if (this != &other) {
    release();
    mapped_ = std::exchange(other.mapped_, false);
    size_ = std::exchange(other.size_, 0);
    buffer_ = std::move(other.buffer_);
    // A moved vector keeps its storage, so the bytes stay where they were in every case.
    data_ = other.data_;
    other.data_ = nullptr;
    error_ = std::move(other.error_);
  }
  return *this;
}

BookFile::~BookFile() { release(); }

void BookFile::release() noexcept {
  if (mapped_) (void)::munmap(const_cast<unsigned char*>(data_), size_);
  mapped_ = false;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kelvidor::check
