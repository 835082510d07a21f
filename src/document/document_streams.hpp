#pragma once

#include <cstddef>
#include <cstdio>

#include "common/byte_sink.hpp"
#include "common/run_state.hpp"

namespace kelvidor {

// The input and output of one document, through two 4096-byte block buffers over
// unbuffered system streams: one system read or write per block.
class DocumentStreams final : public ByteSink {
 public:
  static constexpr std::size_t kBlockSize = 4096;

  explicit DocumentStreams(RunState& state) : state_(state) {}
  DocumentStreams(const DocumentStreams&) = delete;
  DocumentStreams& operator=(const DocumentStreams&) = delete;
  // Closes what is still open without writing the held bytes: after a fatal error the
  // output keeps only the blocks already written.
  ~DocumentStreams() override;

  // Opens state.InputFileName ("rb") and state.OutputFileName ("wb"); throws FatalError.
  void open_document_streams();

  // The next byte with EndOfInput false, or 0 with EndOfInput true.
  unsigned char read_document_byte() {
    EndOfInput = false;
    if (in_pos_ < in_count_) return in_[in_pos_++];
    return refill_and_read();
  }

  // Appends to the output, and to CaptureText while capturing.
  void put_document_byte(unsigned char byte) {
    if (state_.marker.capturing && state_.CaptureLength < kCaptureLimit) {
      state_.CaptureText[state_.CaptureLength++] = byte;
    }
    out_[out_count_++] = byte;
    if (out_count_ == kBlockSize) write_full_block();
  }

  void flush_document_output();
  // Closes the input, writes the held bytes, closes the output.
  void close_document_streams();

  void put(unsigned char byte) override { put_document_byte(byte); }

  bool EndOfInput = false;

 private:
  unsigned char refill_and_read();
  void write_full_block();

  RunState& state_;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  bool input_at_end_ = false;
  std::size_t in_pos_ = 0;
  std::size_t in_count_ = 0;
  std::size_t out_count_ = 0;
  unsigned char in_[kBlockSize];
  unsigned char out_[kBlockSize];
};

}  // namespace kelvidor
