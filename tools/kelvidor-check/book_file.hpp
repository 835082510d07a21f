#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace kelvidor::check {

// A whole file's bytes, read only: a document is mapped into memory (the scanner then
// reads it where it lies, with no copy), anything else read into a buffer. Failures
// keep the system's reason.
class BookFile {
 public:
  // Opens and maps or reads `name`, its first `most` bytes at most (an endless device
  // such as /dev/zero stops there); a document must be a regular file, as kelvidor
  // wants it. On failure bytes() is empty and error() says why.
  static BookFile open(const std::string& name, bool regular_only,
                       std::size_t most = std::numeric_limits<std::size_t>::max());
  // Bytes held elsewhere, which must outlive the BookFile.
  static BookFile view(std::span<const unsigned char> bytes);

  BookFile() = default;
  BookFile(BookFile&& other) noexcept;
  BookFile& operator=(BookFile&& other) noexcept;
  BookFile(const BookFile&) = delete;
  BookFile& operator=(const BookFile&) = delete;
  ~BookFile();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::span<const unsigned char> bytes() const { return {data_, size_}; }

 private:
  void release() noexcept;

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::vector<unsigned char> buffer_;
  std::string error_;
};

}  // namespace kelvidor::check
