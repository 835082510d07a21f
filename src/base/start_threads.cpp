/*
 * Counts the cores in the calling thread's affinity mask, or the machine's when the mask cannot be
 * read.
 */
#include "base/start_threads.hpp"

#include <sched.h>

#include <algorithm>

namespace kelvidor {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(std::thread::hardware_concurrency(), 1U);
}

}  // namespace kelvidor
