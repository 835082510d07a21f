#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.hpp"
#include "app/control_file.hpp"
#include "base/output_files.hpp"

namespace kelvidor {

// Checks, before any file is created, that the run can lose nothing, in this order:
//  1. no output (each document's copy in control-file order, the table of contents,
//     the lists of figures and of tables, the symbol listing) is an input (the control
//     file, the configuration, a document) or another output: by name, and by device
//     and inode when the file exists (a character device such as /dev/null holds
//     nothing and may take any number of outputs);
//  2. every document exists and is a regular file, or a link to one;
//  3. every output can be written: no folder, writable, or new in a writable folder;
//     a regular file's folder (links followed) must take a new file too, which is
//     written beside it and replaces it at the end;
//  4. no document's copy is a pipe, which would take only the first of two writes.
// The first problem throws FatalError with its message.
//
// With `places`, each output's place as found here goes there, in the order above, and
// each input that exists.
//
// Returns whether every document's copy is a regular file or does not exist yet (no
// device or pipe, which would show or pass on the bytes in the order they come).
bool check_run_files(const Options& options, const std::vector<DocumentLine>& documents,
                     OutputFiles* places = nullptr);

// The message for a standard stream (`descriptor` 1 for output, 2 for error) that is
// the regular file `stream` (device and inode) and a file the run reads or writes
// (kelvidor BOOK.CTL >> CH1.DOC, 2>>VRX.CFG), to be shown on the other stream; none
// when the stream is no such file.
std::optional<std::string> console_clash(int descriptor, const std::pair<dev_t, ino_t>& stream,
                                         const Options& options,
                                         const std::vector<DocumentLine>& documents);

}  // namespace kelvidor
