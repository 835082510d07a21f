#include "document/document_streams.hpp"

#include "common/fatal_error.hpp"
#include "common/messages.hpp"

namespace kelvidor {

DocumentStreams::~DocumentStreams() = default;

void DocumentStreams::open_document_streams() {
  input_ = File::open_for_reading(state_.input_file_name,
                                  {messages::kUnableToOpenInputFile, messages::kInputReadError});
  in_ = in_block_;
  in_pos_ = in_count_ = 0;
  consumed_ = 0;
  input_at_end_ = false;
  end_of_input = false;
  discard_output_ = false;

  // Pass 2 must read what pass 1 read, or its copy would not match the listings; this
  // is known before the copy of pass 1 is replaced.
  const FileStamp stamp = input_.stamp();
  FileRecord& record = state_.current_record();
  if (state_.pass_number == 1) {
    record.input_stamp = stamp;
  } else if (record.input_stamp != stamp) {
    throw FatalError(format_message(messages::kInputChanged, state_.input_file_name.c_str()));
  }
  output_ = File::create(state_.output_file_name,
                         {messages::kUnableToOpenOutputFile, messages::kFileWriteError});
  out_count_ = 0;
}

void DocumentStreams::open_memory_input(std::span<const unsigned char> bytes) {
  input_.close();
  output_.close();
  in_ = bytes.data();
  in_pos_ = 0;
  in_count_ = bytes.size();
  consumed_ = 0;
  // The whole document is there already: no read follows.
  input_at_end_ = true;
  end_of_input = false;
  discard_output_ = true;
  out_count_ = 0;
}

unsigned char DocumentStreams::refill_and_read() {
  // A read that delivered nothing met the end of the file: no further read.
  if (input_at_end_ || !input_.is_open()) {
    end_of_input = true;
    return 0;
  }
  const std::size_t count = input_.read(in_block_);
  input_at_end_ = count == 0;
  consumed_ += in_count_;
  in_ = in_block_;
  in_pos_ = 0;
  in_count_ = count;
  if (count == 0) {
    end_of_input = true;
    return 0;
  }
  return in_[in_pos_++];
}

void DocumentStreams::write_full_block() {
  if (discard_output_) {
    out_count_ = 0;
    return;
  }
  output_.write(std::span<const unsigned char>(out_, kBlockSize));
  out_count_ = 0;
}

void DocumentStreams::flush_document_output() {
  if (out_count_ == 0 || discard_output_) {
    out_count_ = 0;
    return;
  }
  output_.write(std::span<const unsigned char>(out_, out_count_));
  out_count_ = 0;
}

void DocumentStreams::close_document_streams() {
  input_.close();
  flush_document_output();
  output_.close();
}

}  // namespace kelvidor
