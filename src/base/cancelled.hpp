#pragma once

namespace kelvidor {

// Thrown to end work the run no longer needs: a copy after another failed, a lookup
// after pass 1 gave up, a scan whose part another scan took, a wait whose stop was
// requested. It is never reported: the error that caused it is, or none at all.
struct Cancelled {};

}  // namespace kelvidor
