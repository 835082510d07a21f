#pragma once

#include <cstdint>
#include <vector>

#include "document/run_state.hpp"
#include "engine/book_resources.hpp"
#include "engine/document_passes.hpp"

namespace kelvidor {

// The two passes one document after the other, as docs/design.md draws them: pass 1
// writes every copy, pass 2 writes the marked ones again. The reference for
// run_book_passes, whose outputs equal these by that document's invariants, I1 to I10,
// and what a book with a copy on a device runs.
void run_sequential_passes(RunState& state, const std::vector<DocumentLine>& documents,
                           const BookResources& book);

// The same files and console text as run_sequential_passes, with every byte of every
// copy written once. Pass 1 only scans: it prints its progress lines and messages,
// defines the symbols, writes the listings and keeps what each document starts with.
// Then every copy is written, up to `threads` at a time, each from the numbering its
// document started with: an unmarked one as pass 1 would have written it, a marked one
// as pass 2 writes it, with pass 2's progress line and messages printed in the order
// of the control file. For a book whose files have been checked: no copy is an input
// or another copy, and every copy is a regular file or new (a device or a pipe would
// take the bytes of several copies in the order of the threads). Pass 1 reads and scans
// ahead on threads of its own, in parts of `part_size` bytes.
inline constexpr std::uint64_t kScanPartSize = std::uint64_t{1} << 20;
void run_book_passes(RunState& state, const std::vector<DocumentLine>& documents,
                     const BookResources& book, unsigned threads,
                     std::uint64_t part_size = kScanPartSize);

// The size of the book's documents on average, as they are now (one that cannot be
// looked at counts as empty).
std::uint64_t average_document_size(const std::vector<DocumentLine>& documents);

// Books whose documents are this small on average run on one thread: a document's copy
// on a thread of its own costs more in handing it over than it saves.
inline constexpr std::uint64_t kSmallestDocumentsForThreads = std::uint64_t{64} << 10;

}  // namespace kelvidor
