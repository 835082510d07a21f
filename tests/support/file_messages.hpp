#pragma once

#include "base/file.hpp"
#include "base/message_format.hpp"

namespace kelvidor::test_support {

// Messages for the files a test opens, each showing only the file's name as most of
// the program's do, so that an expectation reads "open NAME\n" or "transfer NAME\n".
inline constexpr Message<ByteText> kOpen = "open {}\n";
inline constexpr Message<ByteText> kTransfer = "transfer {}\n";
inline constexpr FileMessages kMessages{kOpen, kTransfer};

}  // namespace kelvidor::test_support
