#include "document/document_streams.hpp"

#include <filesystem>
#include <system_error>

#include "common/fatal_error.hpp"
#include "common/messages.hpp"

namespace kelvidor {

namespace {

// True when writing `output` would empty the file open as `input`: the same name, or
// another name for the same file (same device and inode) through a link.
bool is_same_file(const std::string& input, const std::string& output) {
  if (input == output) return true;
  std::error_code error;
  return std::filesystem::equivalent(input, output, error) && !error;
}

// The results of closing are not looked at: the output's bytes were written, and
// checked, block by block.
void close_stream(std::FILE*& stream) {
  if (stream != nullptr) (void)std::fclose(stream);
  stream = nullptr;
}

}  // namespace

DocumentStreams::~DocumentStreams() {
  // Both streams are unbuffered, so closing writes nothing of OutputBuffer.
  close_stream(input_);
  close_stream(output_);
}

void DocumentStreams::open_document_streams() {
  close_stream(input_);
  close_stream(output_);

  input_ = std::fopen(state_.InputFileName.c_str(), "rb");
  if (input_ == nullptr) {
    throw FatalError(
        format_message(messages::kUnableToOpenInputFile, state_.InputFileName.c_str()));
  }
  // Our block buffer is the only buffering: one read per block, no extra copy.
  (void)std::setvbuf(input_, nullptr, _IONBF, 0);
  in_pos_ = in_count_ = 0;
  input_at_end_ = false;
  EndOfInput = false;

  // Checked before the output is created, which would empty the input.
  if (is_same_file(state_.InputFileName, state_.OutputFileName)) {
    throw FatalError(format_message(messages::kOutputIsInput, state_.OutputFileName.c_str(),
                                    state_.InputFileName.c_str()));
  }
  output_ = std::fopen(state_.OutputFileName.c_str(), "wb");
  if (output_ == nullptr) {
    throw FatalError(
        format_message(messages::kUnableToOpenOutputFile, state_.OutputFileName.c_str()));
  }
  (void)std::setvbuf(output_, nullptr, _IONBF, 0);
  out_count_ = 0;
}

unsigned char DocumentStreams::refill_and_read() {
  // An earlier short read already met the end of the file: no further read.
  if (input_at_end_ || input_ == nullptr) {
    EndOfInput = true;
    return 0;
  }
  const std::size_t count = std::fread(in_, 1, kBlockSize, input_);
  if (std::ferror(input_)) {
    throw FatalError(format_message(messages::kInputReadError, state_.InputFileName.c_str()));
  }
  input_at_end_ = std::feof(input_) != 0;
  in_pos_ = 0;
  in_count_ = count;
  if (count == 0) {
    EndOfInput = true;
    return 0;
  }
  return in_[in_pos_++];
}

void DocumentStreams::write_full_block() {
  if (std::fwrite(out_, 1, kBlockSize, output_) != kBlockSize || std::ferror(output_)) {
    throw FatalError(format_message(messages::kFileWriteError, state_.OutputFileName.c_str()));
  }
  out_count_ = 0;
}

void DocumentStreams::flush_document_output() {
  if (out_count_ == 0) return;
  if (std::fwrite(out_, 1, out_count_, output_) != out_count_ || std::ferror(output_)) {
    throw FatalError(format_message(messages::kFileWriteError, state_.OutputFileName.c_str()));
  }
  out_count_ = 0;
}

void DocumentStreams::close_document_streams() {
  close_stream(input_);
  flush_document_output();
  close_stream(output_);
}

}  // namespace kelvidor
