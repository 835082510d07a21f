#include "document/document_streams.hpp"

#include <algorithm>

#include "base/fatal_error.hpp"
#include "base/messages.hpp"
#include "base/output_files.hpp"

namespace kelvidor {

DocumentStreams::DocumentStreams(std::size_t block_size, Mode mode, std::size_t output_block_size)
    : mode_(mode),
      in_size_(block_size),
      // What a scan puts out is thrown away a small block at a time.
      out_size_(mode == Mode::ScanOnly   ? kBlockSize
                : output_block_size != 0 ? output_block_size
                                         : block_size),
      in_block_(std::make_unique_for_overwrite<unsigned char[]>(in_size_)),
      out_(std::make_unique_for_overwrite<unsigned char[]>(out_size_)) {}

DocumentStreams::~DocumentStreams() = default;

FileStamp DocumentStreams::open_document_streams(const DocumentFiles& files,
                                                 const ExpectedDocument* expected) {
  writer_.reset();
  files_ = files;
  input_ = File::open_for_reading(files_.input_name,
                                  {messages::kUnableToOpenInputFile, messages::kInputReadError});
  in_ = in_block_.get();
  in_pos_ = in_count_ = block_count_ = 0;
  consumed_ = 0;
  limit_ = kNoLimit;
  input_at_end_ = false;
  end_of_input = false;
  discard_output_ = mode_ == Mode::ScanOnly;

  out_count_ = 0;
  // A second read must find what the first one did, or a copy would not match the
  // listings; this is known before the copy made before is replaced.
  opened_ = input_.stamp();
  if (expected != nullptr && expected->stamp != opened_) throw_input_changed();
  hashing_ = true;
  hash_.reset();
  hashed_to_ = 0;
  hash_waits_ = mode_ == Mode::CopyUntilMarked && expected == nullptr;
  prefix_waits_ = false;
  hash_start_ = 0;
  written_ = 0;
  expected_ = expected != nullptr ? expected->content : nullptr;
  range_ = 0;
  range_end_known_ = false;
  if (mode_ == Mode::ScanOnly || mode_ == Mode::CopyToSink) return opened_;
  // Copying until marked, the copy is created with its first block, or at the end: a
  // document that needs pass 2 before then leaves its old copy alone in pass 1.
  create_pending_ = mode_ == Mode::CopyUntilMarked;
  if (create_pending_) return opened_;
  create_output();
  if (mode_ == Mode::CopyBehind) {
    writer_ = std::make_unique<WriteBehind>(out_size_);
    // No thread to spare (a limit on processes): this copy writes its blocks itself.
    if (!writer_->started()) writer_.reset();
  }
  return opened_;
}

void DocumentStreams::create_output(std::span<const unsigned char> also) {
  create_pending_ = false;
  const FileMessages messages{messages::kUnableToOpenOutputFile, messages::kFileWriteError};
  output_ = files_.outputs != nullptr ? files_.outputs->create(files_.output_name, messages)
                                      : File::create(files_.output_name, messages);
  // A copy opened for writing only (a device, or one not made among the run's output
  // files) is not read back; nothing of it is written yet, and what it is about to be
  // given is all of the copy so far.
  if ((!hash_waits_ && !prefix_waits_) || output_.opened_for_reading_and_writing()) return;
  if (prefix_waits_) {
    take_prefix_hash(also);
    return;
  }
  hash_waits_ = false;
  hash_.reset();
  hash_copy(hash_, out_count_ + also.size(), also);
  hashed_to_ = out_count_ + also.size();
}

void DocumentStreams::begin_hash_at_marker(std::span<const unsigned char> held) {
  hash_waits_ = false;
  hash_start_ = input_offset() - 1 - held.size();
  // Every byte delivered before the marker went to the copy as it was.
  if (hash_start_ != written_ + out_count_) throw FatalError(messages::kProgramError);
  hash_.reset();
  hash_.add(held);
  hashed_to_ = input_offset() - 1;
  prefix_waits_ = hash_start_ != 0;
}

void DocumentStreams::take_prefix_hash(std::span<const unsigned char> also) {
  prefix_waits_ = false;
  ContentHash prefix;
  hash_copy(prefix, hash_start_, also);
  prefix_hash_ = prefix.value();
}

void DocumentStreams::hash_copy(ContentHash& hash, std::uint64_t count,
                                std::span<const unsigned char> also) {
  constexpr std::size_t kReadBack = std::size_t{64} << 10;
  const std::uint64_t from_file = std::min(count, written_);
  if (from_file != 0) {
    const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(kReadBack);
    for (std::uint64_t at = 0; at < from_file;) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBack, from_file - at));
      output_.read_exactly_at(at, std::span(bytes.get(), take));
      hash.add(std::span<const unsigned char>(bytes.get(), take));
      at += take;
    }
  }
  const std::uint64_t rest = count - from_file;
  const auto held = static_cast<std::size_t>(std::min<std::uint64_t>(rest, out_count_));
  hash.add(std::span<const unsigned char>(out_.get(), held));
  hash.add(also.first(static_cast<std::size_t>(rest - held)));
}

std::uint64_t DocumentStreams::prefix_hash() const {
  if (hash_waits_ || prefix_waits_) throw FatalError(messages::kProgramError);
  return hash_start_ == 0 ? ContentHash::of({}) : prefix_hash_;
}

void DocumentStreams::open_memory_input(std::span<const unsigned char> bytes) {
  writer_.reset();
  input_.close();
  output_.close();
  in_ = bytes.data();
  in_pos_ = 0;
  in_count_ = block_count_ = bytes.size();
  consumed_ = 0;
  limit_ = kNoLimit;
  // The whole document is there already: no read follows, and nothing is checked.
  input_at_end_ = true;
  hashing_ = false;
  hash_waits_ = prefix_waits_ = false;
  expected_ = nullptr;
  end_of_input = false;
  discard_output_ = true;
  out_count_ = 0;
}

void DocumentStreams::skip_to(std::uint64_t offset) {
  input_.seek(offset);
  in_pos_ = in_count_ = block_count_ = 0;
  consumed_ = offset;
  input_at_end_ = false;
  hash_waits_ = prefix_waits_ = false;
  hash_.reset();
  hashed_to_ = offset;
}

std::uint64_t DocumentStreams::content_hash() {
  if (hash_waits_) throw FatalError(messages::kProgramError);
  hash_delivered(input_offset());
  return hash_.value();
}

void DocumentStreams::begin_content_hash() {
  hash_waits_ = prefix_waits_ = false;
  hash_.reset();
  hashed_to_ = input_offset();
}

void DocumentStreams::hash_delivered(std::uint64_t to) {
  if (!hashing_ || hash_waits_) return;
  while (hashed_to_ < to) {
    std::uint64_t cut = to;
    if (expected_ != nullptr) {
      if (!range_end_known_) {
        range_end_ = expected_->range_end(range_);
        range_end_known_ = true;
      }
      // A range that ends before the bytes delivered is not the document read before.
      if (range_end_ < hashed_to_) throw_input_changed();
      cut = std::min(cut, range_end_);
    }
    hash_.add(std::span<const unsigned char>(in_ + (hashed_to_ - consumed_), cut - hashed_to_));
    hashed_to_ = cut;
    if (expected_ != nullptr && hashed_to_ == range_end_) {
      if (hash_.value() != expected_->range_hash(range_)) throw_input_changed();
      hash_.reset();
      ++range_;
      range_end_known_ = false;
    }
  }
}

void DocumentStreams::check_content_end() {
  hash_delivered(input_offset());
  if (expected_ == nullptr) return;
  if (!range_end_known_) {
    range_end_ = expected_->range_end(range_);
    range_end_known_ = true;
  }
  if (range_end_ != ContentRanges::kToTheEnd || hash_.value() != expected_->range_hash(range_)) {
    throw_input_changed();
  }
}

void DocumentStreams::set_input_limit(std::uint64_t limit) {
  limit_ = limit;
  // What of the block lies before the limit; in_pos_ is never beyond it.
  const std::uint64_t before = limit > consumed_ ? limit - consumed_ : 0;
  in_count_ = static_cast<std::size_t>(std::min<std::uint64_t>(block_count_, before));
  in_count_ = std::max(in_count_, in_pos_);
}

unsigned char DocumentStreams::refill_and_read() {
  if (!refill()) {
    end_of_input = true;
    return 0;
  }
  return in_[in_pos_++];
}

bool DocumentStreams::refill() {
  // What the block delivered is hashed, and its expected ranges checked, before the
  // block is filled again or the input ends at a limit.
  hash_delivered(input_offset());
  // A read that delivered nothing met the end of the file: no further read.
  if (input_at_end_ || !input_.is_open() || at_input_limit()) return false;
  const std::size_t count = input_.read(std::span<unsigned char>(in_block_.get(), in_size_));
  // The document is read as it was opened, to the byte: not one more (it grew), not
  // one fewer (it shrank), and when it ends it is still that file, unwritten (a file
  // written in place has a new change time).
  const std::uint64_t read_to = consumed_ + block_count_ + count;
  if (read_to > opened_.size || (count == 0 && (read_to != opened_.size || input_.stamp() != opened_))) {
    throw_input_changed();
  }
  input_at_end_ = count == 0;
  consumed_ += block_count_;
  in_ = in_block_.get();
  in_pos_ = 0;
  block_count_ = count;
  set_input_limit(limit_);
  if (count == 0) {
    check_content_end();
    return false;
  }
  return true;
}

void DocumentStreams::throw_input_changed() const {
  throw FatalError(format_message(messages::kInputChanged, files_.input_name.c_str()));
}

void DocumentStreams::write_full_block() {
  if (sink_ != nullptr) {
    sink_->push(out_, out_count_);
    out_count_ = 0;
    return;
  }
  if (writer_ == nullptr) {
    flush_document_output();
    return;
  }
  // The full block goes to the writer, and its last one, written, comes back to fill.
  writer_->hand_over(output_, out_, out_count_);
  out_count_ = 0;
}

void DocumentStreams::write_block_from(const unsigned char* bytes) {
  const std::span<const unsigned char> block(bytes, out_size_);
  if (create_pending_) create_output(block);
  output_.write(block);
  written_ += out_size_;
}

void DocumentStreams::flush_document_output() {
  if (sink_ != nullptr) {
    if (out_count_ != 0) sink_->push(out_, out_count_);
    out_count_ = 0;
    return;
  }
  if (writer_ != nullptr) writer_->wait();
  if (out_count_ != 0 && !discard_output_) {
    if (create_pending_) create_output();
    output_.write(std::span<const unsigned char>(out_.get(), out_count_));
    written_ += out_count_;
  }
  out_count_ = 0;
}

void DocumentStreams::write_through(std::span<const unsigned char> bytes) {
  flush_document_output();
  output_.write(bytes);
  written_ += bytes.size();
}

void DocumentStreams::close_document_streams() {
  input_.close();
  if (create_pending_ && !discard_output_) create_output();
  flush_document_output();
  writer_.reset();
  if (output_.is_open()) output_.close();
}

}  // namespace kelvidor
