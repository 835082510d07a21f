/*
 * Checks a listing file against real files: bytes go in through both forms of put(), and the
 * result is read back from disk and compared. Failures are forced with a path in a missing folder
 * and with /dev/full, the Linux device that opens normally but refuses written data. Tests that
 * need the device are skipped where it does not exist.
 */
#include "listings/listing_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/fatal_error.hpp"
#include "base/messages.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

constexpr Message<ByteText> kOpen = "open {}";

std::string temp_path(const char* name) { return (fs::path(::testing::TempDir()) / name).string(); }

// Binary mode matters here: a text-mode stream could translate CR LF or stop at 0x1A on some
// platforms and hide a changed byte.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ListingFile, WritesBytesUnchanged) {
  const std::string path = temp_path("listing_file_test.TOC");
  // The explicit length keeps the bytes after the embedded NUL. The literal is split because a hex
  // escape would otherwise swallow the following A or e as a further digit.
  const std::string bytes(
      "\x0C"
      "A\r\n\x1A\x00\xFF"
      "end\n",
      11);
  {
    ListingFile file;
    file.create(path, kOpen);
    EXPECT_EQ(file.name(), path);
    file.put(static_cast<unsigned char>(bytes[0]));
    file.put(std::string_view(bytes).substr(1));
    file.close();
  }
  EXPECT_EQ(read(path), bytes);
  fs::remove(path);
}

TEST(ListingFile, KeepsWhatWasWrittenWhenNotClosed) {
  const std::string path = temp_path("listing_file_test_kept.FIG");
  {
    // No close() here: leaving the block destroys the file object, and the entry must be on disk
    // afterwards.
    ListingFile file;
    file.create(path, kOpen);
    file.put("entry\r\n");
  }
  EXPECT_EQ(read(path), "entry\r\n");
  fs::remove(path);
}

TEST(ListingFile, CreateFailsWithTheGivenMessage) {
  ListingFile file;
  const std::string path = temp_path("no_such_folder/BOOK.TBL");
  try {
    file.create(path, messages::kUnableToOpenTableListFile);
    ADD_FAILURE() << "no error";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.what(), "\nUnable to open list of tables file " + path + "\n");
  }
}

TEST(ListingFile, ReportsAWriteErrorOnClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ListingFile file;
  file.create("/dev/full", kOpen);
  // This put stands outside the try block, so the short text has to be accepted here and the error
  // has to come from close().
  file.put("an entry that cannot be written\r\n");
  try {
    file.close();
    ADD_FAILURE() << "no error";
  } catch (const FatalError& fatal) {
    EXPECT_STREQ(fatal.what(), "\nFile write error, file /dev/full\n");
  }
}

TEST(ListingFile, EmptyFileOnAFullDeviceClosesCleanly) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ListingFile file;
  file.create("/dev/full", kOpen);
  // Nothing was put, so there are no bytes for the device to refuse.
  EXPECT_NO_THROW(file.close());
}

}  // namespace
}  // namespace kelvidor
