// Fuzzed bytes from a language client through the server's message reader: fed whole or
// in pieces of a fuzzed size, the reader cuts the same frames, never hands out more
// bytes than it was given, and every body it gives is handed to the JSON parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "message_reader.hpp"

namespace {

std::vector<kelvidor::lsp::Frame> cut(std::string_view bytes, std::size_t piece) {
  kelvidor::lsp::MessageReader reader;
  std::vector<kelvidor::lsp::Frame> frames;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.feed(bytes.substr(at, piece));
    while (auto frame = reader.next()) frames.push_back(std::move(*frame));
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<kelvidor::lsp::Frame> whole = cut(bytes, bytes.size() + 1);
  const std::vector<kelvidor::lsp::Frame> pieces = cut(bytes, piece);
  // A header that never ends is given up at a size, which pieces reach at other
  // places; everything else must agree.
  bool given_up = false;
  for (const auto& frame : whole) given_up = given_up || frame.error == "a header longer than 64 KiB";
  if (!given_up) {
    if (whole.size() != pieces.size()) std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (whole[i].malformed != pieces[i].malformed || whole[i].body != pieces[i].body) std::abort();
    }
  }
  std::size_t bodies = 0;
  for (const auto& frame : whole) {
    bodies += frame.body.size();
    if (!frame.malformed) (void)nlohmann::json::parse(frame.body, nullptr, false);
  }
  if (bodies > bytes.size()) std::abort();
  return 0;
}
