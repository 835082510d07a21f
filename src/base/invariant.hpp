#pragma once

#include <cstdio>
#include <cstdlib>

// Checks one of the numbered invariants of docs/design.md where the code relies on
// it: KELVIDOR_ASSERT(I3, condition). The debug, sanitizer and fuzz builds keep the
// check; the release build (NDEBUG) drops it without evaluating the condition.
//
// A broken invariant is a fault of the program, not of its input: the state that broke
// it can only spread into the outputs, so the process stops at once, naming the
// invariant, rather than unwinding through code that relies on it.

namespace kelvidor {

[[noreturn]] inline void invariant_broken(const char* invariant, const char* condition,
                                          const char* file, int line) noexcept {
  (void)std::fprintf(stderr, "kelvidor: invariant %s broken: %s (%s:%d)\n", invariant, condition,
                     file, line);
  std::abort();
}

}  // namespace kelvidor

#ifdef NDEBUG
#define KELVIDOR_ASSERT(invariant, condition) \
  static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define KELVIDOR_ASSERT(invariant, condition) \
  (static_cast<bool>(condition)               \
       ? static_cast<void>(0)                 \
       : ::kelvidor::invariant_broken(#invariant, #condition, __FILE__, __LINE__))
#endif
