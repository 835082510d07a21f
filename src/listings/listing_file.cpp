#include "listings/listing_file.hpp"

#include "common/messages.hpp"

namespace kelvidor {

void ListingFile::create(const std::string& name, const char* open_message, Emptying emptying) {
  const FileMessages messages{open_message, messages::kFileWriteError};
  if (emptying == Emptying::Now) {
    writer_ = FileWriter(File::create(name, messages));
    return;
  }
  writer_ = FileWriter(File::open_for_writing(name, messages));
  writer_.empty_behind();
}

}  // namespace kelvidor
