/*
 * Feeds the message reader whole, split and malformed streams and compares the frames it hands
 * out.
 */
#include "message_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvidor::lsp {
namespace {

// What the reader hands out for a stream fed in pieces of `piece` bytes: bodies as
// they are, malformed frames as "!" and their reason.
std::vector<std::string> frames(const std::string& stream, std::size_t piece) {
  MessageReader reader;
  std::vector<std::string> out;
  // next() is drained after every piece, as one piece may complete several frames or none.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.feed(stream.substr(at, piece));
    while (auto frame = reader.next()) out.push_back(frame->malformed ? "!" + frame->error : frame->body);
  }
  return out;
}

TEST(MessageReader, CutsTheStreamAtEveryPieceSize) {
  // The last body is itself made of line ends, which shows that a body is taken by its length and
  // not searched for an empty line. The third message has bare line feeds and an empty body, which
  // is still a frame.
  const std::string stream =
      "Content-Length: 2\r\n\r\n{}"
      "content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]"
      "Content-Length: 0\n\n"
      "Content-Length: 4\r\n\r\n\r\n\r\n";
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(frames(stream, piece), (std::vector<std::string>{"{}", "[1]", "", "\r\n\r\n"}));
  }
}

TEST(MessageReader, SkipsAMalformedHeaderAndReadsOn) {
  struct Case {
    std::string stream;
    std::vector<std::string> expected;
  };
  // In the last case the leading empty line is a complete header block without text, so it costs
  // one malformed frame and the real header after it is read.
  const std::vector<Case> cases = {
      {"Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n1",
       {"!the header has no Content-Length", "1"}},
      {"Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\n2", {"!Content-Length is not a number", "2"}},
      {"Content-Length: 1x\r\n\r\n", {"!Content-Length is not a number"}},
      {"garbage\r\n\r\nContent-Length: 1\r\n\r\n3", {"!a header line without a colon", "3"}},
      {"\r\nContent-Length: 1\r\n\r\n4", {"!the header has no Content-Length", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    EXPECT_EQ(frames(c.stream, c.stream.size()), c.expected);
  }
}

TEST(MessageReader, GivesUpOnAHeaderThatNeverEnds) {
  MessageReader reader;
  // 70 KiB is over the 64 KiB limit, and without a line feed to resume after, the whole buffer is
  // dropped.
  reader.feed(std::string(std::size_t{70} * 1024, 'x'));
  const auto frame = reader.next();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->malformed);
  EXPECT_EQ(reader.buffered(), 0U);
  reader.feed("Content-Length: 1\r\n\r\n5");
  EXPECT_EQ(reader.next()->body, "5");
}

TEST(MessageReader, WaitsForTheWholeBody) {
  MessageReader reader;
  reader.feed("Content-Length: 10\r\n\r\n12345");
  EXPECT_FALSE(reader.next());
  // The seven bytes of "Content" begin the next header and stay buffered.
  reader.feed("67890Content");
  EXPECT_EQ(reader.next()->body, "1234567890");
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.buffered(), 7U);
}

}  // namespace
}  // namespace kelvidor::lsp
