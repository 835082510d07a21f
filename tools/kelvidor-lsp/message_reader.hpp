#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvidor::lsp {

// One framed message: its body, or the reason the header before it made no sense.
struct Frame {
  bool malformed = false;
  std::string body;   // the JSON text when not malformed
  std::string error;  // why not, when malformed
};

// Cuts a byte stream into the bodies of messages framed by a header block of
// "Name: value" lines, each ended by CR LF (or LF), and an empty line; the header's
// Content-Length gives the size of the body that follows. A header block without a
// valid Content-Length is reported as malformed and skipped, and reading goes on
// after it, so that one bad message costs only itself.
class MessageReader {
 public:
  // Adds bytes as they arrive.
  void feed(std::string_view bytes);

  // The next whole frame of what has been fed, or nullopt until more bytes come.
  std::optional<Frame> next();

  // Bytes fed and not yet handed out as a frame.
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;  // where the next frame begins in buffer_
  // The body size of a header already read, waiting for its body.
  std::optional<std::size_t> body_size_;
};

}  // namespace kelvidor::lsp
