#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/file.hpp"
#include "base/invariant.hpp"
#include "numbering/numbering.hpp"

namespace kelvidor {

// Where one document of the control file stands in the run.
enum class FileStatus : std::uint8_t { NotRead, Read, MarkedForPass2 };

// What pass 2 and the copies need to know about one document line of the control file.
struct FileRecord {
  FileStatus status = FileStatus::NotRead;
  // Where the numbering stood when the document began in pass 1.
  Numbering start;
  // The document as pass 1 found it, and the ContentHash of its bytes when pass 1 read
  // it on the thread of pass 2 (the copies made on threads of their own take the
  // hashes from the RestartLog); a copy refuses a document that has changed.
  FileStamp input_stamp{};
  std::uint64_t content_hash = 0;
  // On one thread, the hash begins at the document's first marker: the bytes before
  // it, which pass 1's copy took as they were, have a hash of their own.
  std::uint64_t prefix_end = 0;
  std::uint64_t prefix_hash = 0;
};

// One record for each document of the control file, made once for the run's documents
// by the driver, which owns it.
class FileTable {
 public:
  explicit FileTable(std::size_t count) : records_(count) {}

  std::size_t size() const { return records_.size(); }
  FileRecord& operator[](std::size_t k) {
    // I10: each document has its one record, made with the table.
    KELVIDOR_ASSERT(I10, k < records_.size());
    return records_[k];
  }
  const FileRecord& operator[](std::size_t k) const {
    // I10, as above.
    KELVIDOR_ASSERT(I10, k < records_.size());
    return records_[k];
  }

 private:
  std::vector<FileRecord> records_;
};

}  // namespace kelvidor
