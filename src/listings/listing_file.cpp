#include "listings/listing_file.hpp"

#include "common/fatal_error.hpp"
#include "common/messages.hpp"

namespace kelvidor {

bool ListingFile::create(const std::string& name) {
  if (file_ != nullptr) (void)std::fclose(file_);
  name_ = name;
  file_ = std::fopen(name.c_str(), "wb");
  return file_ != nullptr;
}

// A failed write leaves the stream's error indicator set; close() reports it.
void ListingFile::put(unsigned char byte) { (void)std::putc(byte, file_); }

void ListingFile::put(std::string_view bytes) {
  (void)std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void ListingFile::close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    throw FatalError(format_message(messages::kFileWriteError, name_.c_str()));
  }
}

ListingFile::~ListingFile() {
  // Ending on a fatal error: what was written is kept, errors are no longer reported.
  if (file_ != nullptr) (void)std::fclose(file_);
}

}  // namespace kelvidor
