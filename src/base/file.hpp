#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_text.hpp"
#include "base/message_format.hpp"

namespace kelvidor {

// What the console says when a file fails: its text has a {} for the file's name and,
// where it is wanted, a second {} for the system's reason.
using FileMessage = Message<ByteText, ByteText>;

// One message for a failed open and one for a failed read or write (a failed close or
// status query counts as the latter). Every file the program touches is given its pair.
struct FileMessages {
  FileMessage open;
  FileMessage transfer;
};

// What tells one version of a file from another: which file it is (device and inode),
// its size and its last modification and change. A file replaced by another of the
// same size and time (a move, a copy that keeps times) has another inode; one written
// in place has a new change time, whatever its modification time was set back to.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The bytes of the file an output is to replace, compared with the new ones as they
// are written, so that an output whose bytes do not change is left as it was. The
// first difference, or a new file that grows beyond the old one, ends the comparison.
class OldBytes {
 public:
  // Takes the open descriptor of the old file, `size` bytes long.
  OldBytes(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
  OldBytes(const OldBytes&) = delete;
  OldBytes& operator=(const OldBytes&) = delete;
  ~OldBytes() { finish(); }

  // The next bytes written after those before.
  void compare(std::string_view bytes);
  // Closes the old file; the verdict stays.
  void finish() noexcept;
  // Whether the bytes written so far are the old file's, all of them.
  bool same() const { return same_ && compared_ == size_; }

 private:
  int descriptor_;
  std::uint64_t size_;
  std::uint64_t compared_ = 0;
  bool same_ = true;
  std::unique_ptr<unsigned char[]> buffer_;
};

// The one owner of an open file. Every failure, of open, read, write, status or close,
// throws FatalError with the caller's message for it, formatted with the file's name.
// The destructor closes without looking at the result: it only runs when a fatal error
// is already on its way, or on a file that was closed already.
class File {
 public:
  // Opens an existing file for reading.
  static File open_for_reading(std::string name, FileMessages messages);
  // Creates the file, or empties it when it exists, for writing.
  static File create(std::string name, FileMessages messages);
  // Opens a file that exists for writing, as it is: a device or a pipe.
  static File open_for_writing(std::string name, FileMessages messages);
  // Takes an open descriptor.
  static File adopt(int descriptor, std::string name, FileMessages messages) {
    return File(descriptor, std::move(name), messages);
  }

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return descriptor_ >= 0; }
  const std::string& name() const { return name_; }

  // Up to buffer.size() bytes; 0 only at the end of the file.
  std::size_t read(std::span<unsigned char> buffer);
  // Reads until the buffer is full or the file ends; returns the count.
  std::size_t read_fully(std::span<unsigned char> buffer);
  // The rest of the file, to its end; or, when it holds more than `most` bytes, the
  // first most + 1 of them (an endless device such as /dev/zero stops there).
  std::string read_all(std::size_t most = std::string::npos - 1);
  // All of the bytes, or a FatalError.
  void write(std::span<const unsigned char> bytes);
  void write(std::string_view bytes);
  // Compares what is written from now on with `old`, which outlives the file.
  void compare_with(OldBytes* old) { old_ = old; }
  // Moves the read position to `offset` from the start; a failure is a failed read.
  void seek(std::uint64_t offset);
  // Whether the file was opened for reading as well as writing.
  bool opened_for_reading_and_writing() const;
  // Reads buffer.size() bytes from `offset` on, leaving the position where it was;
  // fewer is a failed read.
  void read_exactly_at(std::uint64_t offset, std::span<unsigned char> buffer);
  // Which file it is, its size and its times.
  FileStamp stamp() const;
  // Closes the file; a failed close is a failed read or write.
  void close();

 private:
  File(int descriptor, std::string name, FileMessages messages)
      : descriptor_(descriptor), name_(std::move(name)), messages_(messages) {}
  [[noreturn]] void fail_transfer() const;

  int descriptor_ = -1;
  std::string name_;
  FileMessages messages_{};
  OldBytes* old_ = nullptr;
};

// A written file with a block buffer in front of it, for outputs made of many small
// pieces (the listings). Bytes reach the file a block at a time; close() writes the
// rest and closes. Unwinding from a fatal error writes what is held, silently, so the
// file keeps every byte that was put into it.
class FileWriter {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;

  FileWriter() : FileWriter(File()) {}
  explicit FileWriter(File file);
  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  void put(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kBlockSize - count_);
      std::memcpy(block_.get() + count_, bytes.data(), take);
      count_ += take;
      bytes.remove_prefix(take);
      if (count_ == kBlockSize) flush();
    }
  }
  void put(unsigned char byte) {
    block_[count_++] = byte;
    if (count_ == kBlockSize) flush();
  }
  void flush();
  void close();
  bool is_open() const { return file_.is_open(); }
  const std::string& name() const { return file_.name(); }

 private:
  // Moves `other` into this writer, which holds nothing.
  void take_from(FileWriter& other) noexcept;
  void write_held_silently() noexcept;

  File file_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t count_ = 0;
};

// Throws FatalError with `message` for the file `name` after a failed call: the
// system's reason (errno) goes along as its second value, for the messages that show
// it, and a limit reached (too many open files, no memory) also for standard error.
[[noreturn]] void fail_with_reason(FileMessage message, const std::string& name);

// Writes all of the bytes to an open descriptor, through short writes and
// interruptions; false on an error. For descriptors the program does not own.
bool write_to_descriptor(int descriptor, std::string_view bytes);

}  // namespace kelvidor
