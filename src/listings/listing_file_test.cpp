/*
 * Checks against real files in a scratch folder that a listing reaches disk byte for byte, closed
 * or not, and that failures to create or write surface as fatal messages.
 */
#include "listings/listing_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/messages.hpp"
#include "support/fatal_message.hpp"
#include "support/file_messages.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;
using test_support::fatal_message;
using test_support::kOpen;

class ListingFileTest : public test_support::ScratchFolderTest {};

TEST_F(ListingFileTest, WritesBytesUnchanged) {
  // The literal is split because a hex escape takes in every hex digit after it, here the A and
  // the e. The length, 1 + 6 + 4 = 11, keeps the bytes after the NUL.
  const std::string bytes(
      "\x0C"
      "A\r\n\x1A\x00\xFF"
      "end\n",
      11);
  {
    ListingFile file;
    file.create(path("BOOK.TOC"), kOpen);
    EXPECT_EQ(file.name(), path("BOOK.TOC"));
    file.put(static_cast<unsigned char>(bytes[0]));
    file.put(std::string_view(bytes).substr(1));
    file.close();
  }
  EXPECT_EQ(read("BOOK.TOC"), bytes);
}

TEST_F(ListingFileTest, KeepsWhatWasWrittenWhenNotClosed) {
  {
    ListingFile file;
    file.create(path("BOOK.FIG"), kOpen);
    file.put("entry\r\n");
  }
  // Read only after the inner scope has destroyed the file, which must write out what it held.
  EXPECT_EQ(read("BOOK.FIG"), "entry\r\n");
}

TEST_F(ListingFileTest, CreateFailsWithTheGivenMessage) {
  ListingFile file;
  const std::string name = path("no_such_folder/BOOK.TBL");
  EXPECT_EQ(fatal_message([&] { file.create(name, messages::kUnableToOpenTableListFile); }),
            "\nUnable to open list of tables file " + name + "\n");
}

TEST_F(ListingFileTest, ReportsAWriteErrorOnClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ListingFile file;
  file.create("/dev/full", kOpen);
  // Must not throw: the short entry is still held, and the device refuses it only at close.
  file.put("an entry that cannot be written\r\n");
  EXPECT_EQ(fatal_message([&] { file.close(); }), "\nFile write error, file /dev/full\n");
}

TEST_F(ListingFileTest, EmptyFileOnAFullDeviceClosesCleanly) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ListingFile file;
  file.create("/dev/full", kOpen);
  // With nothing held, close has no write that could fail.
  EXPECT_NO_THROW(file.close());
}

}  // namespace
}  // namespace kelvidor
