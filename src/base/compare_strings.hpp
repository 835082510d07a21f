#pragma once

namespace kelvidor {

// Orders two NUL-terminated texts by their bytes taken as signed 8-bit values:
// -1 when a sorts first, 1 when b does, 0 when they are equal. A prefix sorts first.
int compare_strings(const char* a, const char* b);

}  // namespace kelvidor
