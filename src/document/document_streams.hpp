#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "base/block_sink.hpp"
#include "base/byte_sink.hpp"
#include "base/content_hash.hpp"
#include "base/file.hpp"
#include "base/write_behind.hpp"

namespace kelvidor {

class OutputFiles;

// The files of one document: the one read and, unless the stream only scans or copies
// to a block sink, the copy written, through `outputs` (written beside the file it
// replaces until the run puts it in place) or, without them, in place.
struct DocumentFiles {
  std::string input_name;
  std::string output_name;
  OutputFiles* outputs = nullptr;
};

// The bytes a document must have, as a read before found them: ranges one after
// another from where a stream begins to read it, each with the hash of its bytes
// (ContentHash). What a range ends with and its hash may be known only once that read
// has come so far: asking waits for it, and throws to stop the stream when that read
// stops first.
class ContentRanges {
 public:
  static constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};
  virtual ~ContentRanges() = default;
  // The offset range i ends at (0: the one from where the stream begins), or kToTheEnd
  // for the one that ends with the document.
  virtual std::uint64_t range_end(std::size_t i) = 0;
  virtual std::uint64_t range_hash(std::size_t i) = 0;
};

// A document read from its start to its end: its bytes with one hash or, from
// `prefix_end` on when that is not 0, the bytes before with a hash of their own.
class WholeDocument final : public ContentRanges {
 public:
  explicit WholeDocument(std::uint64_t hash, std::uint64_t prefix_end = 0,
                         std::uint64_t prefix_hash = 0)
      : hash_(hash), prefix_end_(prefix_end), prefix_hash_(prefix_hash) {}
  std::uint64_t range_end(std::size_t i) override {
    return i == 0 && prefix_end_ != 0 ? prefix_end_ : kToTheEnd;
  }
  std::uint64_t range_hash(std::size_t i) override {
    return i == 0 && prefix_end_ != 0 ? prefix_hash_ : hash_;
  }

 private:
  std::uint64_t hash_;
  std::uint64_t prefix_end_;
  std::uint64_t prefix_hash_;
};

// What a document must still be when it is read again, as the read before found it:
// the file, and its bytes unless `content` is null.
struct ExpectedDocument {
  FileStamp stamp;
  ContentRanges* content = nullptr;
};

// The input and output of one document, through two block buffers: one system read
// or write per block. Copying behind, a thread of the stream's own writes each full
// block while the next one fills, so that scanning and writing overlap. Copying until
// marked, the copy stops where the scan finds that its document needs pass 2: that
// pass writes it again from the start, and the blocks written so far are the same as
// its first ones. Such a copy is created only with its first block, so that a
// document marked before then leaves its old copy alone until pass 2. A scanning
// stream has no output: it reads the document, and what its markers write goes
// nowhere. Copying to a block sink, the full blocks go to the sink instead of a file:
// for a part of a copy, which is written once the parts before it are.
class DocumentStreams final : public ByteSink {
 public:
  static constexpr std::size_t kBlockSize = 4096;
  enum class Mode { Copy, CopyBehind, CopyUntilMarked, ScanOnly, CopyToSink };

  // Output blocks are as large as input blocks, unless `output_block_size` says
  // otherwise.
  explicit DocumentStreams(std::size_t block_size = kBlockSize, Mode mode = Mode::Copy,
                           std::size_t output_block_size = 0);
  DocumentStreams(const DocumentStreams&) = delete;
  DocumentStreams& operator=(const DocumentStreams&) = delete;
  // Closes what is still open without writing the held bytes: after a fatal error the
  // output keeps only the blocks already written.
  ~DocumentStreams() override;

  // Opens the document for reading and, unless scanning only or copying to a sink,
  // creates its copy; throws FatalError. Gives the document as it was opened, which
  // must be `expected` when that is given, or the error "Input file ... changed"
  // comes before the copy is touched. From then on the document is read as it was
  // opened, to the byte, and with an expected content each range is checked once it
  // has been delivered: bytes of another hash are the same error.
  FileStamp open_document_streams(const DocumentFiles& files,
                                  const ExpectedDocument* expected = nullptr);

  // Copying to a block sink: where the output goes; set before the document is opened.
  void set_block_sink(BlockSink* sink) { sink_ = sink; }

  // Writes `bytes` to the output after what was put before, bypassing the block: for
  // the parts of a copy that were put together elsewhere.
  void write_through(std::span<const unsigned char> bytes);

  // Takes the document from bytes in memory, which must outlive the scan, and throws
  // its output away: for checking a book without writing a file.
  void open_memory_input(std::span<const unsigned char> bytes);

  // The offset in the document of the next byte to be delivered.
  std::uint64_t input_offset() const { return consumed_ + in_pos_; }

  // Reading from `offset` on, for a scan of part of the document: the bytes before it
  // are not read, and the content hash and its first range begin there.
  void skip_to(std::uint64_t offset);
  // The hash of the bytes delivered since the document was opened, skipped to, or the
  // hash began again; and a new one from the next byte on.
  std::uint64_t content_hash();
  void begin_content_hash();

  // Copying until marked, on a first read (nothing expected), the hash waits while the
  // copy is the document byte for byte, since only a marked document is read again,
  // and a document is marked only after a marker. The scanner says where that ends,
  // before it writes anything but the document's own bytes: where a marker's lead-in
  // is whole, with the bytes of it that it holds (`held`, which may have come in the
  // block before) and the byte in hand delivered. The hash begins there, at
  // content_hash_start(); the bytes before it are the copy's first ones, and their
  // hash, prefix_hash(), is taken from the copy when the document is marked (from what
  // is written of a copy that cannot be read back, as it is written). content_hash()
  // is a program error while the hash waits, and prefix_hash() until it is taken.
  void marker_begins(std::span<const unsigned char> held) {
    if (hash_waits_) begin_hash_at_marker(held);
  }
  std::uint64_t content_hash_start() const { return hash_start_; }
  std::uint64_t prefix_hash() const;
  // Delivers no byte at `limit` or beyond: the input ends there, with
  // at_input_limit() true, until the limit is lifted.
  void set_input_limit(std::uint64_t limit);
  void lift_input_limit() { set_input_limit(kNoLimit); }
  bool at_input_limit() const { return input_offset() >= limit_; }

  // The next byte with end_of_input false, or 0 with end_of_input true.
  unsigned char read_document_byte() {
    end_of_input = false;
    if (in_pos_ < in_count_) return in_[in_pos_++];
    return refill_and_read();
  }

  // Appends to the output.
  void put_document_byte(unsigned char byte) {
    out_[out_count_++] = byte;
    if (out_count_ == out_size_) write_full_block();
  }

  // Bulk access for runs of plain text: the bytes of the current input block that
  // read_document_byte has not delivered yet (none when a refill is due), and a way
  // to mark the first n of them delivered.
  const unsigned char* unread_input() const { return in_ + in_pos_; }
  // Once every byte of the block has been delivered, reads the next one, delivering
  // none of it, so that a run of text can take a block whole; true when that read
  // gave bytes to deliver.
  bool read_next_block_if_used_up() { return in_pos_ == in_count_ && refill(); }
  std::size_t unread_count() const { return in_count_ - in_pos_; }
  void skip_input(std::size_t n) { in_pos_ += n; }

  // put_document_byte for n bytes in a row.
  void put_document_bytes(const unsigned char* bytes, std::size_t n) {
    if (discard_output_) return;
    while (n > 0) {
      // A whole block's worth put into an empty block is written from where it lies
      // (in plain text, the input block) rather than copied first: the same writes,
      // one copy of every byte fewer.
      if (out_count_ == 0 && n >= out_size_ && writes_in_place()) {
        write_block_from(bytes);
        bytes += out_size_;
        n -= out_size_;
        continue;
      }
      const std::size_t room = out_size_ - out_count_;
      const std::size_t take = n < room ? n : room;
      std::memcpy(out_.get() + out_count_, bytes, take);
      out_count_ += take;
      bytes += take;
      n -= take;
      if (out_count_ == out_size_) write_full_block();
    }
  }

  // The document needs pass 2: copying until marked, what is put from now on, and
  // what is held, goes nowhere.
  void document_marked() {
    if (mode_ != Mode::CopyUntilMarked) return;
    // Before the bytes held go: the first of them may be the copy's first ones.
    if (prefix_waits_) take_prefix_hash();
    discard_output_ = true;
    create_pending_ = false;
    out_count_ = 0;
  }

  // Whether what is put goes nowhere: scanning only, or reading from memory.
  bool discards_output() const { return discard_output_; }

  void flush_document_output();
  // Closes the input, writes the held bytes, closes the output.
  void close_document_streams();

  void put(unsigned char byte) override { put_document_byte(byte); }

  bool end_of_input = false;

 private:
  static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
  unsigned char refill_and_read();
  // Reads the next block into the input; false when the input has ended, at the end
  // of the document or at the limit.
  bool refill();
  // Creates the copy, whose first bytes are those held and `also`. A copy that cannot
  // be read back takes the hashes that wait from them now.
  void create_output(std::span<const unsigned char> also = {});
  void begin_hash_at_marker(std::span<const unsigned char> held);
  void take_prefix_hash(std::span<const unsigned char> also = {});
  // Adds the copy's first `count` bytes to `hash`: those written, read back, then those
  // held, then `also`.
  void hash_copy(ContentHash& hash, std::uint64_t count, std::span<const unsigned char> also);
  void write_full_block();
  // Whether a full block is written on this thread, straight to the copy: not handed
  // to a block sink or a writer thread, which keep the block they are given.
  bool writes_in_place() const { return sink_ == nullptr && writer_ == nullptr; }
  // Writes out_size_ bytes from `bytes` as write_full_block would from the block.
  void write_block_from(const unsigned char* bytes);
  [[noreturn]] void throw_input_changed() const;
  // Adds the bytes delivered up to `to`, in the block in hand, to the content hash,
  // checking each expected range they complete.
  void hash_delivered(std::uint64_t to);
  // The input has ended: the expected content must end here too.
  void check_content_end();

  Mode mode_;
  DocumentFiles files_;
  File input_;
  File output_;
  FileStamp opened_{};  // the document as it must stay while it is read
  bool input_at_end_ = false;
  std::size_t in_size_;
  std::size_t in_pos_ = 0;
  std::size_t in_count_ = 0;     // the bytes of the block that may be delivered
  std::size_t block_count_ = 0;  // the bytes in the block
  std::uint64_t limit_ = kNoLimit;
  std::size_t out_size_;
  std::size_t out_count_ = 0;
  // The bytes being delivered: in_block_, or the document in memory.
  const unsigned char* in_ = nullptr;
  std::uint64_t consumed_ = 0;  // bytes of the document before in_
  // Scanning only, or reading from memory: what the markers write goes nowhere.
  bool discard_output_ = false;
  // Copying until marked: the copy is not created yet.
  bool create_pending_ = false;
  std::unique_ptr<unsigned char[]> in_block_;
  std::unique_ptr<unsigned char[]> out_;
  // Copying behind: the thread that writes the full blocks.
  std::unique_ptr<WriteBehind> writer_;
  BlockSink* sink_ = nullptr;
  // The bytes delivered from the start of the hash up to hashed_to_, hashed a block at
  // a time; checked range by range against `expected_` when there is one.
  ContentHash hash_;
  std::uint64_t hashed_to_ = 0;
  bool hashing_ = false;
  // Copying until marked on a first read: the hash has not begun, or the hash of the
  // bytes before where it began (from the first marker on) has not been taken.
  bool hash_waits_ = false;
  bool prefix_waits_ = false;
  std::uint64_t hash_start_ = 0;
  std::uint64_t prefix_hash_ = 0;
  std::uint64_t written_ = 0;  // the bytes written to the copy by this stream
  ContentRanges* expected_ = nullptr;
  std::size_t range_ = 0;
  std::uint64_t range_end_ = 0;
  bool range_end_known_ = false;
};

}  // namespace kelvidor
