#include "listings/listing_file.hpp"

#include "common/messages.hpp"

namespace kelvidor {

void ListingFile::create(const std::string& name, const char* open_message) {
  writer_ = FileWriter(File::create(name, {open_message, messages::kFileWriteError}));
}

}  // namespace kelvidor
