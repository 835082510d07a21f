#include "document/byte_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.hpp"

namespace kelvidor {
namespace {

// The rule itself, one byte at a time.
const unsigned char* find_stop_reference(const unsigned char* at, const unsigned char* end,
                                         const StopBytes& stop) {
  while (at != end && !stop.stops(*at)) ++at;
  return at;
}

using Search = const unsigned char* (*)(const unsigned char*, const unsigned char*,
                                        const StopBytes&);

std::vector<std::pair<std::string, Search>> searches() {
  std::vector<std::pair<std::string, Search>> list = {{"portable", find_stop_portable}};
#if defined(__SSE2__)
  list.emplace_back("sse2", find_stop_sse2);
#endif
  return list;
}

// Every byte value, at every place a word or vector can put it (first, inside, last
// of a 16-byte vector or 8-byte word, in the tail after the last whole one), after a
// run of a byte that never stops, for every lead-in and both masks and stop sets: each
// search finds what the byte-by-byte rule finds.
TEST(ByteSearch, EveryByteAndLeadInAgreeWithTheRule) {
  const std::size_t places[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 40, 47};
  const auto all = searches();
  for (int lead_in = 0; lead_in < 256; ++lead_in) {
    for (const unsigned char mask : {kDecisionBits, static_cast<unsigned char>(0xFF)}) {
      for (const bool line_ends : {false, true}) {
        const StopBytes stop{static_cast<unsigned char>(lead_in), line_ends, mask};
        // Blank never stops: it is no line end or form feed, and a lead-in of blank
        // (or 0xA0) is met by choosing "x" instead.
        const unsigned char filler = stop.stops(' ') ? 'x' : ' ';
        ASSERT_FALSE(stop.stops(filler));
        std::vector<unsigned char> text(48, filler);
        const unsigned char* begin = text.data();
        const unsigned char* end = begin + text.size();
        for (int byte = 0; byte < 256; ++byte) {
          for (const std::size_t place : places) {
            text[place] = static_cast<unsigned char>(byte);
            const unsigned char* expected = find_stop_reference(begin, end, stop);
            for (const auto& [name, search] : all) {
              ASSERT_EQ(search(begin, end, stop), expected)
                  << name << " lead-in " << lead_in << " mask " << int{mask} << " line ends "
                  << line_ends << " byte " << byte << " at " << place;
            }
            text[place] = filler;
          }
        }
      }
    }
  }
}

// With several stops in reach the first one counts, also across the two vectors of a
// round, and a range that ends before a stop yields its end.
TEST(ByteSearch, FirstStopWinsAndTheEndBounds) {
  const StopBytes stop{'.', true, 0x7F};
  std::string text(100, 'a');
  text[20] = '\n';
  text[19] = static_cast<char>(0xAE);  // "." with the top bit
  text[40] = '.';
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  for (const auto& [name, search] : searches()) {
    EXPECT_EQ(search(begin, begin + text.size(), stop), begin + 19) << name;
    EXPECT_EQ(search(begin + 20, begin + text.size(), stop), begin + 20) << name;
    EXPECT_EQ(search(begin + 21, begin + text.size(), stop), begin + 40) << name;
    EXPECT_EQ(search(begin + 21, begin + 40, stop), begin + 40) << name;
    EXPECT_EQ(search(begin, begin, stop), begin) << name;
  }
  const StopBytes eight_bits{'.', true, 0xFF};
  for (const auto& [name, search] : searches()) {
    EXPECT_EQ(search(begin, begin + text.size(), eight_bits), begin + 20) << name;
  }
}

}  // namespace
}  // namespace kelvidor
