#include "listings/listing_file.hpp"

#include "common/messages.hpp"

namespace kelvidor {

void ListingFile::create(const std::string& name, const char* open_message, Writing writing) {
  const FileMessages messages{open_message, messages::kFileWriteError};
  if (writing == Writing::Here) {
    writer_ = FileWriter(File::create(name, messages));
    return;
  }
  writer_ = FileWriter(File::open_for_writing(name, messages));
  writer_.write_behind(/*empty_first=*/true);
}

}  // namespace kelvidor
