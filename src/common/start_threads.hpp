#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvidor {

// Starts `count` threads into `pool`, thread t running body(t), or as many as the
// system starts: at a limit on processes or on memory the work shares those that did
// start, and with none the caller does it itself.
template <typename Body>
void start_threads(std::vector<std::jthread>& pool, std::size_t count, const Body& body) {
  try {
    pool.reserve(count);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (std::size_t t = 0; t < count; ++t) {
    try {
      pool.emplace_back([body, t] { body(t); });
    } catch (const std::system_error&) {
      return;
    } catch (const std::bad_alloc&) {
      return;
    }
  }
}

}  // namespace kelvidor
