/*
 * Opens the listing's writer, directly or through the run's output files, with the same open and
 * write messages on both routes.
 */
#include "listings/listing_file.hpp"

#include "base/messages.hpp"

namespace kelvidor {

void ListingFile::create(const std::string& name, FileMessage open_message,
                         OutputFiles* outputs) {
  const FileMessages messages{open_message, messages::kFileWriteError};
  writer_ = FileWriter(outputs != nullptr ? outputs->create(name, messages)
                                          : File::create(name, messages));
}

}  // namespace kelvidor
