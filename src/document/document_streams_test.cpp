#include "document/document_streams.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/block_sink.hpp"
#include "base/content_hash.hpp"
#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "base/output_files.hpp"
#include "support/fatal_message.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;
using test_support::fatal_message;

class DocumentStreamsTest : public test_support::ScratchFolderTest {
 protected:
  // Names the document IN.DOC -> OUT.APN unless told otherwise.
  void name(const std::string& input, const std::string& output) {
    files_ = {path(input), path(output), nullptr};
  }

  std::string open_message(DocumentStreams& streams, const ExpectedDocument* expected = nullptr) {
    return fatal_message([&] { streams.open_document_streams(files_, expected); });
  }
  static std::string close_message(DocumentStreams& streams) {
    return fatal_message([&] { streams.close_document_streams(); });
  }

  DocumentFiles files_;
};

// Every byte value, CR LF pairs and 0x1A, repeated to the wanted length.
std::string all_bytes(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < length; ++i) {
    bytes.push_back(static_cast<char>(i % 256));
    if (i % 97 == 0) bytes += "\r\n\x1A";
  }
  bytes.resize(length);
  return bytes;
}

// Copying behind, a thread of the stream's own writes each full block while the next
// fills: the same bytes in the same order.
constexpr DocumentStreams::Mode kCopyModes[] = {DocumentStreams::Mode::Copy,
                                                DocumentStreams::Mode::CopyBehind,
                                                DocumentStreams::Mode::CopyUntilMarked};

// Copying until marked, the copy ends where the document is marked, with the blocks
// written before; one marked before its first block is not made at all.
TEST_F(DocumentStreamsTest, CopyingUntilMarkedStopsTheCopyAtTheMark) {
  const std::string bytes = all_bytes(10000);
  write("IN.DOC", bytes);
  for (const std::size_t marked_at : {0u, 100u, 4096u, 9000u}) {
    SCOPED_TRACE(marked_at);
    write("OUT.APN", "old copy");
    name("IN.DOC", "OUT.APN");
    DocumentStreams streams(DocumentStreams::kBlockSize,
                            DocumentStreams::Mode::CopyUntilMarked);
    streams.open_document_streams(files_);
    for (std::size_t i = 0;; ++i) {
      if (i == marked_at) streams.document_marked();
      const unsigned char byte = streams.read_document_byte();
      if (streams.end_of_input) break;
      streams.put_document_byte(byte);
    }
    streams.close_document_streams();
    const std::size_t blocks_written = marked_at / DocumentStreams::kBlockSize;
    EXPECT_EQ(read("OUT.APN"), blocks_written == 0 ? "old copy"
                                                   : bytes.substr(0, blocks_written *
                                                                         DocumentStreams::kBlockSize));
  }
}

TEST_F(DocumentStreamsTest, CopiesEveryByteUnchangedAcrossBlockBoundaries) {
  for (const DocumentStreams::Mode mode : kCopyModes) {
    for (std::size_t length : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 10000u, 40000u}) {
      SCOPED_TRACE(length);
      const std::string bytes = all_bytes(length);
      write("IN.DOC", bytes);
      name("IN.DOC", "OUT.APN");
      DocumentStreams streams(DocumentStreams::kBlockSize, mode);
      streams.open_document_streams(files_);
      std::string delivered;
      for (;;) {
        const unsigned char byte = streams.read_document_byte();
        if (streams.end_of_input) break;
        delivered.push_back(static_cast<char>(byte));
        streams.put_document_byte(byte);
      }
      // The end stays the end.
      EXPECT_EQ(streams.read_document_byte(), 0);
      EXPECT_TRUE(streams.end_of_input);
      streams.close_document_streams();
      EXPECT_EQ(delivered, bytes);
      EXPECT_EQ(read("OUT.APN"), bytes);
    }
  }
}

// A scan of part of a document: from an offset on, up to a limit that the input ends
// at until it is lifted or moved, in blocks of every size around the part's edges.
TEST_F(DocumentStreamsTest, ReadsFromAnOffsetUpToALimit) {
  const std::string bytes = all_bytes(5000);
  write("IN.DOC", bytes);
  name("IN.DOC", "OUT.APN");
  for (const std::size_t block : {1U, 3U, 64U, 4096U, 8192U}) {
    SCOPED_TRACE(block);
    DocumentStreams streams(block, DocumentStreams::Mode::ScanOnly);
    streams.open_document_streams(files_);
    streams.skip_to(1000);
    std::string got;
    auto read_to_end = [&] {
      for (;;) {
        const unsigned char b = streams.read_document_byte();
        if (streams.end_of_input) return;
        got.push_back(static_cast<char>(b));
      }
    };
    streams.set_input_limit(2500);
    read_to_end();
    EXPECT_TRUE(streams.at_input_limit());
    EXPECT_EQ(streams.input_offset(), 2500U);
    // Bulk access keeps to the limit as well.
    streams.set_input_limit(2600);
    const std::size_t unread = streams.unread_count();
    EXPECT_LE(unread, 100U);
    got.append(reinterpret_cast<const char*>(streams.unread_input()), unread);
    streams.skip_input(unread);
    read_to_end();
    streams.lift_input_limit();
    read_to_end();
    EXPECT_FALSE(streams.at_input_limit());
    EXPECT_TRUE(got == bytes.substr(1000)) << got.size();
    streams.close_document_streams();
  }
}

TEST_F(DocumentStreamsTest, WritesWholeBlocksAsTheyFill) {
  write("IN.DOC", "");
  name("IN.DOC", "OUT.APN");
  DocumentStreams streams;
  streams.open_document_streams(files_);
  for (int i = 0; i < 4095; ++i) streams.put_document_byte('a');
  EXPECT_EQ(fs::file_size(path("OUT.APN")), 0u);
  streams.put_document_byte('b');
  EXPECT_EQ(fs::file_size(path("OUT.APN")), 4096u);
  streams.flush_document_output();
  EXPECT_EQ(fs::file_size(path("OUT.APN")), 4096u);
  streams.put_document_byte('c');
  streams.close_document_streams();
  EXPECT_EQ(read("OUT.APN"), std::string(4095, 'a') + "bc");
}

// Copying to a block sink, the copy of a part goes to the sink in full blocks of the
// output size and creates no file; what another stream writes through comes after the
// bytes put before it, in order.
TEST_F(DocumentStreamsTest, CopiesAPartToABlockSinkAndWritesPartsThrough) {
  constexpr std::size_t kOutput = 1000;
  struct Collect final : BlockSink {
    void push(std::unique_ptr<unsigned char[]>& block, std::size_t size) override {
      sizes.push_back(size);
      bytes.append(reinterpret_cast<const char*>(block.get()), size);
      block = std::make_unique<unsigned char[]>(kOutput);
    }
    std::vector<std::size_t> sizes;
    std::string bytes;
  };
  const std::string text = all_bytes(5000);
  write("IN.DOC", text);
  name("IN.DOC", "PART.APN");
  Collect sink;
  DocumentStreams part(64, DocumentStreams::Mode::CopyToSink, kOutput);
  part.set_block_sink(&sink);
  part.open_document_streams(files_);
  part.skip_to(1200);
  part.set_input_limit(3700);
  for (;;) {
    const unsigned char byte = part.read_document_byte();
    if (part.end_of_input) break;
    part.put_document_byte(byte);
  }
  part.close_document_streams();
  EXPECT_FALSE(fs::exists(path("PART.APN")));
  EXPECT_EQ(sink.sizes, (std::vector<std::size_t>{1000, 1000, 500}));
  EXPECT_TRUE(sink.bytes == text.substr(1200, 2500));

  name("IN.DOC", "OUT.APN");
  DocumentStreams whole(4096, DocumentStreams::Mode::CopyBehind);
  whole.open_document_streams(files_);
  whole.put_document_bytes(reinterpret_cast<const unsigned char*>(text.data()), 1200);
  whole.write_through(std::span<const unsigned char>(
      reinterpret_cast<const unsigned char*>(sink.bytes.data()), sink.bytes.size()));
  whole.put_document_byte('!');
  whole.close_document_streams();
  EXPECT_TRUE(read("OUT.APN") == text.substr(0, 3700) + "!");
}

// The bulk path of the scanner must deliver exactly what the byte path would.
TEST_F(DocumentStreamsTest, BulkCopyMatchesTheBytePath) {
  const std::string bytes = all_bytes(10000);
  write("IN.DOC", bytes);
  name("IN.DOC", "OUT.APN");
  DocumentStreams streams;
  streams.open_document_streams(files_);
  std::string delivered;
  std::size_t run = 1;
  for (;;) {
    // Alternate single bytes with runs of growing length, across refills.
    const unsigned char byte = streams.read_document_byte();
    if (streams.end_of_input) break;
    delivered.push_back(static_cast<char>(byte));
    streams.put_document_byte(byte);
    const std::size_t take = std::min(run, streams.unread_count());
    delivered.append(reinterpret_cast<const char*>(streams.unread_input()), take);
    streams.put_document_bytes(streams.unread_input(), take);
    streams.skip_input(take);
    run = run * 3 + 1;
  }
  streams.close_document_streams();
  EXPECT_EQ(delivered, bytes);
  EXPECT_EQ(read("OUT.APN"), bytes);
}

// A run of a block or more put into an empty block is written from where it lies,
// a block at a time: the copy grows in the same whole blocks as through the block,
// in every copy mode, and a scan that takes each block whole as it is read delivers
// and hashes every byte.
TEST_F(DocumentStreamsTest, RunsOfWholeBlocksAreWrittenInTheSameBlocks) {
  constexpr std::size_t kBlock = 64;
  const std::string text = all_bytes(10 * kBlock + 17);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  write("IN.DOC", text);
  name("IN.DOC", "OUT.APN");
  for (const DocumentStreams::Mode mode : kCopyModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    DocumentStreams streams(kBlock, mode);
    streams.open_document_streams(files_);
    // Copying behind, a full block is written on the writer's thread, some time later.
    const bool behind = mode == DocumentStreams::Mode::CopyBehind;
    const auto written = [&]() -> std::uintmax_t {
      return fs::exists(path("OUT.APN")) ? fs::file_size(path("OUT.APN")) : 0;
    };
    // One byte held, then a run that fills that block, one whole block and one byte.
    streams.put_document_byte(bytes[0]);
    streams.put_document_bytes(bytes + 1, 2 * kBlock);
    if (!behind) {
      EXPECT_EQ(written(), 2 * kBlock);
    }
    // From an empty block: two whole blocks at once, and a block less one byte.
    streams.put_document_bytes(bytes + 2 * kBlock + 1, kBlock - 1);
    streams.put_document_bytes(bytes + 3 * kBlock, 2 * kBlock);
    if (!behind) {
      EXPECT_EQ(written(), 5 * kBlock);
    }
    streams.put_document_bytes(bytes + 5 * kBlock, text.size() - 5 * kBlock);
    streams.flush_document_output();
    EXPECT_EQ(written(), text.size());
    streams.close_document_streams();
    EXPECT_TRUE(read("OUT.APN") == text);
  }

  DocumentStreams scan(kBlock, DocumentStreams::Mode::CopyUntilMarked);
  fs::remove(path("OUT.APN"));
  scan.open_document_streams(files_);
  std::size_t whole_blocks = 0;
  while (scan.read_next_block_if_used_up()) {
    if (scan.unread_count() == kBlock) ++whole_blocks;
    scan.put_document_bytes(scan.unread_input(), scan.unread_count());
    scan.skip_input(scan.unread_count());
  }
  (void)scan.read_document_byte();
  EXPECT_TRUE(scan.end_of_input);
  scan.close_document_streams();
  EXPECT_EQ(whole_blocks, 10u);
  EXPECT_EQ(scan.content_hash(), ContentHash::of(std::span(bytes, text.size())));
  EXPECT_TRUE(read("OUT.APN") == text);
}

TEST_F(DocumentStreamsTest, EndingWithoutCloseKeepsOnlyTheWrittenBlocks) {
  for (const DocumentStreams::Mode mode : kCopyModes) {
    write("IN.DOC", "");
    name("IN.DOC", "OUT.APN");
    {
      DocumentStreams streams(DocumentStreams::kBlockSize, mode);
      streams.open_document_streams(files_);
      for (int i = 0; i < 3 * 4096 + 4; ++i) streams.put_document_byte('z');
    }
    EXPECT_EQ(read("OUT.APN"), std::string(std::size_t{3} * 4096, 'z'));
  }
}

TEST_F(DocumentStreamsTest, OpenFailures) {
  write("IN.DOC", "text");
  DocumentStreams streams;

  name("MISSING.DOC", "OUT.APN");
  EXPECT_EQ(open_message(streams),
            "\nUnable to open input file " + path("MISSING.DOC") + "\n");
  EXPECT_FALSE(fs::exists(path("OUT.APN")));

  name("IN.DOC", "NO/SUCH/DIR.APN");
  EXPECT_EQ(open_message(streams),
            "\nUnable to open output file " + path("NO/SUCH/DIR.APN") + "\n");
}

TEST_F(DocumentStreamsTest, ASecondReadRefusesADocumentThatChanged) {
  name("IN.DOC", "OUT.APN");
  DocumentStreams streams;
  write("IN.DOC", "first text");
  const ExpectedDocument first{streams.open_document_streams(files_)};
  streams.close_document_streams();

  // The same document again is read again.
  EXPECT_EQ(streams.open_document_streams(files_, &first), first.stamp);
  streams.close_document_streams();

  // Cut short, or rewritten at the same length: refused before the copy is touched.
  write("OUT.APN", "pass 1 copy");
  for (const char* text : {"first", "other text"}) {
    write("IN.DOC", text);
    // A later modification time even on a coarse clock.
    fs::last_write_time(path("IN.DOC"), fs::last_write_time(path("IN.DOC")) + std::chrono::seconds(2));
    EXPECT_EQ(open_message(streams, &first),
              "\nInput file " + path("IN.DOC") + " changed between the two passes\n");
    EXPECT_EQ(read("OUT.APN"), "pass 1 copy");
  }
}

// Reads the open document to its end, or to its limit, putting every byte.
std::size_t copy_through(DocumentStreams& streams) {
  std::size_t count = 0;
  for (;;) {
    const unsigned char byte = streams.read_document_byte();
    if (streams.end_of_input) return count;
    streams.put_document_byte(byte);
    ++count;
  }
}

std::uint64_t hash_of(const std::string& bytes) {
  return ContentHash::of(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Takes the blocks of a stream copying to a sink, and forgets them.
struct DiscardBlocks final : BlockSink {
  void push(std::unique_ptr<unsigned char[]>& /*block*/, std::size_t /*size*/) override {}
};

// A document rewritten with other bytes of the same size, whose stamp the second read
// is given as it finds it (as a change within the clock's granularity leaves it), is
// caught by its hash in every mode; with the hash of the new bytes it is read whole.
TEST_F(DocumentStreamsTest, ASecondReadRefusesOtherBytesUnderTheSameStamp) {
  const std::string first = all_bytes(10000);
  std::string second = first;
  second[7777] = static_cast<char>(second[7777] ^ 1);
  const DocumentStreams::Mode modes[] = {
      DocumentStreams::Mode::Copy, DocumentStreams::Mode::CopyBehind,
      DocumentStreams::Mode::CopyUntilMarked, DocumentStreams::Mode::ScanOnly,
      DocumentStreams::Mode::CopyToSink};
  for (const DocumentStreams::Mode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    name("IN.DOC", "OUT.APN");
    write("IN.DOC", first);
    DiscardBlocks sink;
    DocumentStreams streams(4096, mode);
    if (mode == DocumentStreams::Mode::CopyToSink) streams.set_block_sink(&sink);
    // The first read records the hash of what it delivered.
    streams.open_document_streams(files_);
    EXPECT_EQ(copy_through(streams), first.size());
    streams.close_document_streams();
    const std::uint64_t first_hash = streams.content_hash();
    EXPECT_EQ(first_hash, hash_of(first));

    write("IN.DOC", second);
    const FileStamp forged = streams.open_document_streams(files_);
    streams.close_document_streams();
    WholeDocument as_before(first_hash);
    const ExpectedDocument expected{forged, &as_before};
    streams.open_document_streams(files_, &expected);
    EXPECT_EQ(fatal_message([&] { copy_through(streams); }),
              "\nInput file " + path("IN.DOC") + " changed between the two passes\n");

    WholeDocument as_now(hash_of(second));
    const ExpectedDocument now{forged, &as_now};
    streams.open_document_streams(files_, &now);
    EXPECT_EQ(copy_through(streams), second.size());
    streams.close_document_streams();
  }
}

// Copying until marked on a first read, the hash waits while the copy is the document
// byte for byte, and begins where a marker does. The hash of the bytes before is taken
// only for a document that is marked, from the copy written so far, read back, or, for
// a copy that cannot be read back (one written in place), from its first block as it
// is written: it is the hash of the document's bytes, though the copy differs from the
// marker on. A second read checks both, and refuses other bytes in either under the
// same stamp.
TEST_F(DocumentStreamsTest, AFirstCopyUntilMarkedHashesFromItsFirstMarker) {
  constexpr std::size_t kBlock = 64;
  const std::string text = all_bytes(6 * kBlock + 21);
  // Where the marker's two lead-in bytes stand: at the start, within the first block,
  // across the end of the first block and after several blocks written.
  for (const std::size_t marker : {std::size_t{0}, std::size_t{10}, kBlock - 1, 4 * kBlock + 3}) {
    for (const bool read_back : {true, false}) {
      for (const bool marked : {true, false}) {
        SCOPED_TRACE(std::to_string(marker) + (read_back ? ", read back" : ", in place") +
                     (marked ? ", marked" : ""));
        write("IN.DOC", text);
        fs::remove(path("OUT.APN"));
        OutputFiles outputs;
        if (read_back) {
          outputs.add({path("OUT.APN"), path("OUT.APN"), messages::kUnableToOpenOutputFile});
        }
        files_ = {path("IN.DOC"), path("OUT.APN"), read_back ? &outputs : nullptr};
        DocumentStreams streams(kBlock, DocumentStreams::Mode::CopyUntilMarked);
        const FileStamp stamp = streams.open_document_streams(files_);
        // The text before the marker in runs as long as the block allows, so that whole
        // blocks are written from the input.
        while (streams.input_offset() < marker) {
          if (!streams.read_next_block_if_used_up() && streams.unread_count() == 0) break;
          const auto take = static_cast<std::size_t>(
              std::min<std::uint64_t>(streams.unread_count(), marker - streams.input_offset()));
          streams.put_document_bytes(streams.unread_input(), take);
          streams.skip_input(take);
        }
        const unsigned char lead_in = streams.read_document_byte();
        (void)streams.read_document_byte();
        streams.marker_begins(std::span(&lead_in, 1));
        streams.put_document_byte('#');
        if (marked) streams.document_marked();
        copy_through(streams);
        streams.close_document_streams();
        if (read_back) outputs.put_in_place();
        // In place, a copy whose first block is written before the marker hashes from
        // its start.
        const std::size_t start = !read_back && marker >= kBlock ? 0 : marker;
        EXPECT_EQ(streams.content_hash_start(), start);
        EXPECT_EQ(streams.content_hash(), hash_of(text.substr(start)));
        if (!marked) {
          std::string copy = text;
          copy.replace(marker, 2, "#");
          EXPECT_TRUE(read("OUT.APN") == copy);
          // Read back, it is never taken; in place, it was, with the first block.
          if (start != 0 && read_back) {
            EXPECT_EQ(fatal_message([&] { (void)streams.prefix_hash(); }), messages::kProgramError);
          }
          continue;
        }
        EXPECT_EQ(streams.prefix_hash(), hash_of(text.substr(0, start)));

        WholeDocument as_before(streams.content_hash(), start, streams.prefix_hash());
        const ExpectedDocument expected{stamp, &as_before};
        const DocumentFiles files{path("IN.DOC"), path("AGAIN.APN"), nullptr};
        DocumentStreams again(kBlock, DocumentStreams::Mode::Copy);
        again.open_document_streams(files, &expected);
        EXPECT_EQ(copy_through(again), text.size());
        again.close_document_streams();
        for (const std::size_t changed : {start / 2, marker + 5}) {
          std::string other = text;
          other[changed] = static_cast<char>(other[changed] ^ 1);
          write("IN.DOC", other);
          const FileStamp forged = again.open_document_streams(files);
          again.close_document_streams();
          const ExpectedDocument same_stamp{forged, &as_before};
          again.open_document_streams(files, &same_stamp);
          EXPECT_EQ(fatal_message([&] { copy_through(again); }),
                    "\nInput file " + path("IN.DOC") + " changed between the two passes\n");
        }
      }
    }
  }

  // Without a marker the hash never begins.
  fs::remove(path("OUT.APN"));
  OutputFiles outputs;
  outputs.add({path("OUT.APN"), path("OUT.APN"), messages::kUnableToOpenOutputFile});
  files_.outputs = &outputs;
  DocumentStreams streams(kBlock, DocumentStreams::Mode::CopyUntilMarked);
  streams.open_document_streams(files_);
  copy_through(streams);
  streams.close_document_streams();
  outputs.put_in_place();
  EXPECT_TRUE(read("OUT.APN") == text);
  EXPECT_EQ(fatal_message([&] { (void)streams.content_hash(); }), messages::kProgramError);
}

// Ranges given one after another, each with its end and hash.
class ListedRanges final : public ContentRanges {
 public:
  explicit ListedRanges(std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges)
      : ranges_(std::move(ranges)) {}
  std::uint64_t range_end(std::size_t i) override { return ranges_.at(i).first; }
  std::uint64_t range_hash(std::size_t i) override { return ranges_.at(i).second; }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// Each range is checked once its last byte is delivered, whatever the blocks: a wrong
// one ends the read there, before the bytes after it; a part read from an offset up to
// a limit checks its own range at the limit. The hash of a range begun afresh is that
// of its bytes alone.
TEST_F(DocumentStreamsTest, ChecksEachExpectedRangeAtItsEnd) {
  const std::string bytes = all_bytes(10000);
  write("IN.DOC", bytes);
  name("IN.DOC", "OUT.APN");
  const auto hash = [&](std::size_t from, std::size_t to) {
    return hash_of(bytes.substr(from, to - from));
  };
  constexpr std::uint64_t kEnd = ContentRanges::kToTheEnd;
  struct Case {
    std::uint64_t skip_to;
    std::uint64_t limit;  // 0: none
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    bool refused;
    std::uint64_t wrong_range_end;  // a refusal delivers no block beyond it; 0: any
  };
  const std::vector<Case> cases = {
      {0, 0, {{3000, hash(0, 3000)}, {7000, hash(3000, 7000)}, {kEnd, hash(7000, 10000)}},
       false, 0},
      {0, 0, {{3000, hash(0, 3000)}, {7000, hash(3000, 6999)}, {kEnd, hash(7000, 10000)}},
       true, 7000},
      {0, 0, {{3000, hash(0, 3000)}, {kEnd, hash(3000, 9999)}}, true, 0},
      // The document ends before its last range does.
      {0, 0, {{3000, hash(0, 3000)}, {12000, hash(3000, 10000)}}, true, 0},
      {3000, 7000, {{7000, hash(3000, 7000)}}, false, 0},
      {3000, 7000, {{7000, hash(3000, 7001)}}, true, 7000},
  };
  for (const std::size_t block : {64U, 1000U, 4096U, 16384U}) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "block " << block << ", case " << c);
      const Case& test = cases[c];
      ListedRanges ranges(test.ranges);
      DocumentStreams streams(block, DocumentStreams::Mode::ScanOnly);
      const ExpectedDocument expected{streams.open_document_streams(files_), &ranges};
      streams.close_document_streams();
      streams.open_document_streams(files_, &expected);
      if (test.skip_to != 0) streams.skip_to(test.skip_to);
      if (test.limit != 0) streams.set_input_limit(test.limit);
      const std::string message = fatal_message([&] { copy_through(streams); });
      if (test.refused) {
        EXPECT_EQ(message, "\nInput file " + path("IN.DOC") + " changed between the two passes\n");
        if (test.wrong_range_end != 0) {
          EXPECT_LE(streams.input_offset(), test.wrong_range_end + block);
        }
      } else {
        EXPECT_EQ(message, "(no error)");
        EXPECT_EQ(streams.input_offset(), test.limit != 0 ? test.limit : bytes.size());
      }
    }
  }
  // A hash begun afresh covers the bytes from there on, to where the read stands.
  DocumentStreams streams(1000, DocumentStreams::Mode::ScanOnly);
  streams.open_document_streams(files_);
  streams.skip_to(2500);
  for (int i = 0; i < 500; ++i) streams.read_document_byte();
  EXPECT_EQ(streams.content_hash(), hash(2500, 3000));
  streams.begin_content_hash();
  streams.set_input_limit(8000);
  copy_through(streams);
  EXPECT_EQ(streams.content_hash(), hash(3000, 8000));
}

TEST_F(DocumentStreamsTest, WriteErrors) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write("IN.DOC", "");
  files_ = {path("IN.DOC"), "/dev/full", nullptr};
  const std::string message = "\nFile write error, file /dev/full\n";

  DocumentStreams streams;
  streams.open_document_streams(files_);
  for (int i = 0; i < 4095; ++i) streams.put_document_byte('a');
  try {
    streams.put_document_byte('a');
    ADD_FAILURE() << "full block written";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.what(), message);
  }

  streams.open_document_streams(files_);
  streams.put_document_byte('a');
  EXPECT_EQ(close_message(streams), message);

  // Copying behind, the error of a full block comes with the next one, or at the close.
  DocumentStreams behind(DocumentStreams::kBlockSize, DocumentStreams::Mode::CopyBehind);
  behind.open_document_streams(files_);
  try {
    for (int i = 0; i < 2 * 4096; ++i) behind.put_document_byte('a');
    ADD_FAILURE() << "two full blocks written";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.what(), message);
  }
  behind.open_document_streams(files_);
  for (int i = 0; i < 4096; ++i) behind.put_document_byte('a');
  EXPECT_EQ(close_message(behind), message);
}

TEST_F(DocumentStreamsTest, ReadError) {
  // A folder opens for reading but cannot be read.
  fs::create_directory(path("FOLDER.DOC"));
  name("FOLDER.DOC", "OUT.APN");
  DocumentStreams streams;
  streams.open_document_streams(files_);
  try {
    streams.read_document_byte();
    ADD_FAILURE() << "no read error";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.what(), "\nInput file read error, file " + path("FOLDER.DOC") + "\n");
  }
}

}  // namespace
}  // namespace kelvidor
