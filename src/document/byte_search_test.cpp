#include "document/byte_search.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kelvidor {
namespace {

// The rule itself, one byte at a time.
const unsigned char* find_stop_reference(const unsigned char* at, const unsigned char* end,
                                         const StopBytes& stop) {
  while (at != end && !stop.stops_at(at, end)) ++at;
  return at;
}

using Search = const unsigned char* (*)(const unsigned char*, const unsigned char*,
                                        const StopBytes&);

std::vector<std::pair<std::string, Search>> searches() {
  std::vector<std::pair<std::string, Search>> list = {{"portable", find_stop_portable}};
#if defined(__SSE2__)
  list.emplace_back("sse2", find_stop_sse2);
#endif
#if defined(KELVIDOR_HAS_AVX2_SEARCH)
  if (processor_has_avx2()) list.emplace_back("avx2", find_stop_avx2);
  if (processor_has_avx512()) list.emplace_back("avx512", find_stop_avx512);
#endif
  return list;
}

// A byte that no setting of these makes a stop or a lead-in: blank, or "x" when the
// lead-ins take the blank (or 0xA0), or "y".
unsigned char filler_for(const StopBytes& stop) {
  for (const unsigned char candidate : {kBlank, static_cast<unsigned char>('x'),
                                        static_cast<unsigned char>('y')}) {
    const auto c = static_cast<unsigned char>(candidate & stop.decision_mask);
    if (c != (stop.lead_in_1 & stop.decision_mask) && c != stop.lead_in_1 &&
        c != stop.lead_in_2) {
      return candidate;
    }
  }
  return 'z';
}

// Every byte value, alone and straight after lead_in_1, for every lead_in_1, with and
// without a second lead-in, both masks and both stop sets, at the places where words
// and vectors begin and end and in the tail after the last whole one: each search finds
// what the byte-by-byte rule finds.
TEST(ByteSearch, EveryByteAndLeadInAgreeWithTheRule) {
  const std::size_t places[] = {0, 15, 16, 46, 47};
  const auto all = searches();
  for (int lead_in = 0; lead_in < 256; ++lead_in) {
    const auto lead_in_1 = static_cast<unsigned char>(lead_in);
    for (const auto lead_in_2 : {static_cast<unsigned char>(0), static_cast<unsigned char>('.')}) {
      for (const unsigned char mask : {kDecisionBits, static_cast<unsigned char>(0xFF)}) {
        for (const bool line_ends : {false, true}) {
          const StopBytes stop{lead_in_1, lead_in_2, line_ends, mask};
          const unsigned char filler = filler_for(stop);
          std::vector<unsigned char> text(48, filler);
          const unsigned char* begin = text.data();
          const unsigned char* end = begin + text.size();
          ASSERT_EQ(find_stop_reference(begin, end, stop), end) << lead_in;
          for (int byte = 0; byte < 256; ++byte) {
            for (const std::size_t place : places) {
              for (const bool after_lead_in : {false, true}) {
                if (after_lead_in && place == 0) continue;
                if (after_lead_in) text[place - 1] = lead_in_1;
                text[place] = static_cast<unsigned char>(byte);
                const unsigned char* expected = find_stop_reference(begin, end, stop);
                for (const auto& [name, search] : all) {
                  ASSERT_EQ(search(begin, end, stop), expected)
                      << name << " lead-ins " << lead_in << "," << int{lead_in_2} << " mask "
                      << int{mask} << " line ends " << line_ends << " byte " << byte << " at "
                      << place << (after_lead_in ? " after lead-in" : "");
                }
                text[place] = filler;
                if (after_lead_in) text[place - 1] = filler;
              }
            }
          }
        }
      }
    }
  }
}

// Random texts thick with lead-ins (equal and different pairs), line ends and form
// feeds, searched from every start to the end and to a nearer end.
TEST(ByteSearch, RandomTextsAgreeWithTheRule) {
  const auto all = searches();
  std::mt19937 random(11);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same texts every run
  const unsigned char alphabet[] = {'.', '.', '<', '>', '\r', '\n', '\f', 0x8C, 0xAE, 'a', 'b', ' '};
  for (int round = 0; round < 200; ++round) {
    const StopBytes stop{static_cast<unsigned char>(round % 2 == 0 ? '.' : '<'),
                         static_cast<unsigned char>(round % 3 == 0 ? 0 : round % 3 == 1 ? '.' : '>'),
                         round % 5 != 0, static_cast<unsigned char>(round % 7 == 0 ? 0xFF : kDecisionBits)};
    std::vector<unsigned char> text(1 + random() % 120);
    for (unsigned char& byte : text) {
      byte = random() % 4 == 0 ? alphabet[random() % sizeof alphabet] : 'a';
    }
    const unsigned char* begin = text.data();
    const unsigned char* end = begin + text.size();
    for (const unsigned char* at = begin; at <= end; ++at) {
      const unsigned char* near_end = at + (end - at) / 2;
      for (const auto& [name, search] : all) {
        ASSERT_EQ(search(at, end, stop), find_stop_reference(at, end, stop)) << name << round;
        ASSERT_EQ(search(at, near_end, stop), find_stop_reference(at, near_end, stop))
            << name << round;
      }
    }
  }
}

// With several stops in reach the first one counts, a range that ends before a stop
// yields its end, and a lead_in_1 at the very end stops the run for want of a next byte.
TEST(ByteSearch, FirstStopWinsAndTheEndBounds) {
  const StopBytes stop{'.', '.', true, kDecisionBits};
  std::string text(100, 'a');
  text[19] = static_cast<char>(0xAE);  // "." with the top bit, then "."
  text[20] = '.';
  text[30] = '.';                      // a lone full stop is text
  text[40] = '\n';
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  for (const auto& [name, search] : searches()) {
    EXPECT_EQ(search(begin, begin + text.size(), stop), begin + 19) << name;
    EXPECT_EQ(search(begin + 20, begin + text.size(), stop), begin + 40) << name;
    EXPECT_EQ(search(begin + 21, begin + 31, stop), begin + 30) << name;
    EXPECT_EQ(search(begin + 21, begin + 30, stop), begin + 30) << name;
    EXPECT_EQ(search(begin, begin, stop), begin) << name;
  }
  const StopBytes eight_bits{'.', '.', true, 0xFF};
  for (const auto& [name, search] : searches()) {
    EXPECT_EQ(search(begin, begin + text.size(), eight_bits), begin + 40) << name;
  }
}

}  // namespace
}  // namespace kelvidor
