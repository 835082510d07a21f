#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kelvidor {

// Starts one thread running `body`, or throws std::system_error (or std::bad_alloc)
// when the system refuses it. The system's way is the one every program uses; a test
// puts one that refuses in its place, to see the work done all the same.
using ThreadStart = std::function<std::jthread(std::function<void()>)>;

inline std::jthread start_system_thread(std::function<void()> body) {
  return std::jthread(std::move(body));
}

// The one way the programs start threads: `count` threads into `pool`, thread t
// running body(t), or as many as the system starts. At a limit on processes or on
// memory the work shares those that did start, and with none the caller does it
// itself: no refusal leaves as an exception.
template <typename Body>
void start_threads(std::vector<std::jthread>& pool, std::size_t count, const Body& body,
                   const ThreadStart& start = start_system_thread) {
  try {
    pool.reserve(pool.size() + count);
    for (std::size_t t = 0; t < count; ++t) pool.push_back(start([body, t] { body(t); }));
  } catch (const std::system_error&) {
    return;
  } catch (const std::bad_alloc&) {
    return;
  }
}

// How many threads the process may run on: its affinity mask, at least 1.
unsigned usable_cores();

}  // namespace kelvidor
