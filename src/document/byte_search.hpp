#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.hpp"

namespace kelvidor {

// The bytes that end a run of ordinary text: those whose decision character is
// lead_in_1 or a form feed, and, when asked for, a carriage return or a line feed. The
// decision character is the byte masked with `decision_mask`: 0x7F judges a byte by its
// low seven bits, 0xFF by all eight (so that bytes 0x80 and above are always text).
struct StopBytes {
  unsigned char lead_in_1 = 0;
  bool line_ends = true;
  unsigned char decision_mask = kDecisionBits;

  bool stops(unsigned char byte) const {
    const auto c = static_cast<unsigned char>(byte & decision_mask);
    return c == lead_in_1 || c == kFormFeed ||
           (line_ends && (c == kCarriageReturn || c == kLineFeed));
  }
};

// The first byte in [at, end) that stops a run of text, or `end`. find_stop takes the
// widest search the machine has; the other two are there so that tests can hold each
// of them to the byte-by-byte rule.
const unsigned char* find_stop_portable(const unsigned char* at, const unsigned char* end,
                                        const StopBytes& stop);
#if defined(__SSE2__)
const unsigned char* find_stop_sse2(const unsigned char* at, const unsigned char* end,
                                    const StopBytes& stop);
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop) {
  return find_stop_sse2(at, end, stop);
}
#else
inline const unsigned char* find_stop(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop) {
  return find_stop_portable(at, end, stop);
}
#endif

}  // namespace kelvidor
