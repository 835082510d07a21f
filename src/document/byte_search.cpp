#include "document/byte_search.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvidor {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Nonzero exactly when one of the eight bytes of v is 0.
constexpr std::uint64_t has_zero_byte(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

const unsigned char* find_stop_bytewise(const unsigned char* at, const unsigned char* end,
                                        const StopBytes& stop) {
  while (at != end && !stop.stops_at(at, end)) ++at;
  return at;
}

}  // namespace

const unsigned char* find_stop_portable(const unsigned char* at, const unsigned char* end,
                                        const StopBytes& stop) {
  // Eight bytes at a time: a word goes by when none of its masked bytes equals
  // lead_in_1 or a stop byte. Only a word that holds one is looked at byte by byte,
  // where a lead_in_1 may still turn out to be text.
  const std::uint64_t mask = kOnes * stop.decision_mask;
  const std::uint64_t lead_in = kOnes * stop.lead_in_1;
  const std::uint64_t form_feed = kOnes * kFormFeed;
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    word &= mask;
    std::uint64_t found = has_zero_byte(word ^ lead_in) | has_zero_byte(word ^ form_feed);
    if (stop.line_ends) {
      found |= has_zero_byte(word ^ (kOnes * kCarriageReturn)) | has_zero_byte(word ^ (kOnes * kLineFeed));
    }
    if (found != 0) {
      for (int i = 0; i < 8; ++i) {
        if (stop.stops_at(at + i, end)) return at + i;
      }
    }
    at += 8;
  }
  return find_stop_bytewise(at, end, stop);
}

#if defined(__SSE2__)
namespace {

// Sixteen bytes a compare, two vectors a round. A first, cheap test looks only for
// the bytes that may stop the run; in most rounds there is none and the round is
// over. Only a round that holds one compares, for each lead_in_1, the byte that
// follows it (the same bytes loaded one place on), and gathers the exact stops into
// one bit per byte. With no lead_in_2 every lead_in_1 stops, which `any_next` says as
// a mask instead of a branch; the line ends are a template argument, since the scanner
// looks for them only on heading and caption lines.
template <bool kLineEnds>
const unsigned char* find_stop_vectors(const unsigned char* at, const unsigned char* end,
                                       const StopBytes& stop) {
  const __m128i mask = _mm_set1_epi8(static_cast<char>(stop.decision_mask));
  const __m128i lead_in_1 = _mm_set1_epi8(static_cast<char>(stop.lead_in_1));
  const __m128i lead_in_2 = _mm_set1_epi8(static_cast<char>(stop.lead_in_2));
  const __m128i any_next = _mm_set1_epi8(static_cast<char>(stop.lead_in_2 == 0 ? 0xFF : 0));
  const __m128i form_feed = _mm_set1_epi8(static_cast<char>(kFormFeed));
  const __m128i carriage_return = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i line_feed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  auto load = [&](const unsigned char* from) {
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), mask);
  };
  // The bytes of c that stop the run whatever follows them, and lead_in_1.
  auto candidates = [&](__m128i c) {
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(c, lead_in_1), _mm_cmpeq_epi8(c, form_feed));
    if constexpr (kLineEnds) {
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(c, carriage_return),
                                           _mm_cmpeq_epi8(c, line_feed)));
    }
    return hit;
  };
  // The exact stops among the sixteen bytes at `from`; reads one byte beyond them.
  auto stops = [&](const unsigned char* from) {
    const __m128i c = load(from);
    const __m128i next = load(from + 1);
    const __m128i lead_in_pair = _mm_or_si128(
        any_next, _mm_or_si128(_mm_cmpeq_epi8(next, lead_in_1), _mm_cmpeq_epi8(next, lead_in_2)));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(c, lead_in_1), lead_in_pair);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, form_feed));
    if constexpr (kLineEnds) {
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(c, carriage_return),
                                           _mm_cmpeq_epi8(c, line_feed)));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  while (end - at >= 33) {
    const __m128i either = _mm_or_si128(candidates(load(at)), candidates(load(at + 16)));
    if (_mm_movemask_epi8(either) != 0) {
      const unsigned bits = stops(at) | (stops(at + 16) << 16);
      if (bits != 0) return at + __builtin_ctz(bits);
    }
    at += 32;
  }
  while (end - at >= 17) {
    const unsigned bits = stops(at);
    if (bits != 0) return at + __builtin_ctz(bits);
    at += 16;
  }
  return find_stop_bytewise(at, end, stop);
}

}  // namespace

const unsigned char* find_stop_sse2(const unsigned char* at, const unsigned char* end,
                                    const StopBytes& stop) {
  return stop.line_ends ? find_stop_vectors<true>(at, end, stop)
                        : find_stop_vectors<false>(at, end, stop);
}

#if defined(KELVIDOR_HAS_AVX2_SEARCH)
namespace {

// The search of find_stop_vectors with 32 bytes a compare, for a processor with AVX2;
// compiled for it alone, so without lambdas, which would not take the target.
struct Avx2Bytes {
  __m256i mask;
  __m256i lead_in_1;
  __m256i lead_in_2;
  __m256i any_next;
  __m256i form_feed;
  __m256i carriage_return;
  __m256i line_feed;
};

__attribute__((target("avx2"))) inline __m256i load_avx2(const Avx2Bytes& v,
                                                          const unsigned char* from) {
  return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), v.mask);
}

template <bool kLineEnds>
__attribute__((target("avx2"))) inline __m256i line_ends_avx2(const Avx2Bytes& v, __m256i c) {
  if constexpr (kLineEnds) {
    return _mm256_or_si256(_mm256_cmpeq_epi8(c, v.carriage_return),
                           _mm256_cmpeq_epi8(c, v.line_feed));
  } else {
    return _mm256_setzero_si256();
  }
}

template <bool kLineEnds>
__attribute__((target("avx2"))) inline __m256i candidates_avx2(const Avx2Bytes& v, __m256i c) {
  const __m256i hit =
      _mm256_or_si256(_mm256_cmpeq_epi8(c, v.lead_in_1), _mm256_cmpeq_epi8(c, v.form_feed));
  return _mm256_or_si256(hit, line_ends_avx2<kLineEnds>(v, c));
}

// The exact stops among the 32 bytes at `from`; reads one byte beyond them.
template <bool kLineEnds>
__attribute__((target("avx2"))) inline std::uint32_t stops_avx2(const Avx2Bytes& v,
                                                                const unsigned char* from) {
  const __m256i c = load_avx2(v, from);
  const __m256i next = load_avx2(v, from + 1);
  const __m256i lead_in_pair = _mm256_or_si256(
      v.any_next,
      _mm256_or_si256(_mm256_cmpeq_epi8(next, v.lead_in_1), _mm256_cmpeq_epi8(next, v.lead_in_2)));
  __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(c, v.lead_in_1), lead_in_pair);
  hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(c, v.form_feed));
  hit = _mm256_or_si256(hit, line_ends_avx2<kLineEnds>(v, c));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

template <bool kLineEnds>
__attribute__((target("avx2"))) const unsigned char* find_stop_avx2_vectors(
    const unsigned char* at, const unsigned char* end, const StopBytes& stop) {
  const Avx2Bytes v{
      _mm256_set1_epi8(static_cast<char>(stop.decision_mask)),
      _mm256_set1_epi8(static_cast<char>(stop.lead_in_1)),
      _mm256_set1_epi8(static_cast<char>(stop.lead_in_2)),
      _mm256_set1_epi8(static_cast<char>(stop.lead_in_2 == 0 ? 0xFF : 0)),
      _mm256_set1_epi8(static_cast<char>(kFormFeed)),
      _mm256_set1_epi8(static_cast<char>(kCarriageReturn)),
      _mm256_set1_epi8(static_cast<char>(kLineFeed)),
  };
  while (end - at >= 65) {
    const __m256i either = _mm256_or_si256(candidates_avx2<kLineEnds>(v, load_avx2(v, at)),
                                           candidates_avx2<kLineEnds>(v, load_avx2(v, at + 32)));
    if (_mm256_testz_si256(either, either) == 0) {
      const std::uint64_t bits = stops_avx2<kLineEnds>(v, at) |
                                 (std::uint64_t{stops_avx2<kLineEnds>(v, at + 32)} << 32);
      if (bits != 0) return at + __builtin_ctzll(bits);
    }
    at += 64;
  }
  while (end - at >= 33) {
    const std::uint32_t bits = stops_avx2<kLineEnds>(v, at);
    if (bits != 0) return at + __builtin_ctz(bits);
    at += 32;
  }
  return find_stop_sse2(at, end, stop);
}

}  // namespace

const unsigned char* find_stop_avx2(const unsigned char* at, const unsigned char* end,
                                    const StopBytes& stop) {
  return stop.line_ends ? find_stop_avx2_vectors<true>(at, end, stop)
                        : find_stop_avx2_vectors<false>(at, end, stop);
}

bool processor_has_avx2() { return __builtin_cpu_supports("avx2") != 0; }

namespace {

// With AVX-512, 64 bytes a compare, each compare giving one bit per byte: the exact
// stops are cheap enough to take in every round, which prose full of lead-in
// characters that start no marker needs anyway.
template <bool kLineEnds>
__attribute__((target("avx512bw"))) const unsigned char* find_stop_avx512_vectors(
    const unsigned char* at, const unsigned char* end, const StopBytes& stop) {
  const __m512i mask = _mm512_set1_epi8(static_cast<char>(stop.decision_mask));
  const __m512i lead_in_1 = _mm512_set1_epi8(static_cast<char>(stop.lead_in_1));
  const __m512i lead_in_2 = _mm512_set1_epi8(static_cast<char>(stop.lead_in_2));
  const __m512i form_feed = _mm512_set1_epi8(static_cast<char>(kFormFeed));
  const __m512i carriage_return = _mm512_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m512i line_feed = _mm512_set1_epi8(static_cast<char>(kLineFeed));
  const bool any_next = stop.lead_in_2 == 0;
  // Reads 65 bytes: the 64 and the one after them.
  while (end - at >= 65) {
    const __m512i c = _mm512_and_si512(_mm512_loadu_si512(at), mask);
    __mmask64 hit = _mm512_cmpeq_epi8_mask(c, lead_in_1);
    if (hit != 0 && !any_next) {
      const __m512i next = _mm512_and_si512(_mm512_loadu_si512(at + 1), mask);
      hit &= _mm512_cmpeq_epi8_mask(next, lead_in_1) | _mm512_cmpeq_epi8_mask(next, lead_in_2);
    }
    hit |= _mm512_cmpeq_epi8_mask(c, form_feed);
    if constexpr (kLineEnds) {
      hit |= _mm512_cmpeq_epi8_mask(c, carriage_return) | _mm512_cmpeq_epi8_mask(c, line_feed);
    }
    if (hit != 0) return at + __builtin_ctzll(hit);
    at += 64;
  }
  return find_stop_avx2(at, end, stop);
}

}  // namespace

const unsigned char* find_stop_avx512(const unsigned char* at, const unsigned char* end,
                                      const StopBytes& stop) {
  return stop.line_ends ? find_stop_avx512_vectors<true>(at, end, stop)
                        : find_stop_avx512_vectors<false>(at, end, stop);
}

bool processor_has_avx512() { return __builtin_cpu_supports("avx512bw") != 0; }
#endif
#endif

}  // namespace kelvidor
