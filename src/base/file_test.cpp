/*
 * Runs the file layer against real files in a scratch folder and, where the system has them, the
 * devices /dev/full and /dev/zero. Contents are set up and checked through the fixture's own write
 * and read, or by reading back through a second File. Failures are checked by their full message
 * text, which shows whether the open or the transfer message was used and for which name. The
 * later cases cover file stamps, then the block buffer that FileWriter puts in front of a File.
 */
#include "base/file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/fatal_message.hpp"
#include "support/file_messages.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

using test_support::fatal_message;
using test_support::kMessages;

class FileTest : public test_support::ScratchFolderTest {};

TEST_F(FileTest, ReadsAndWritesEveryByte) {
  std::string bytes(70000, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a lost,
  // doubled or translated byte shows up in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  File out = File::create(path("F.BIN"), kMessages);
  out.write(bytes);
  out.close();
  EXPECT_FALSE(out.is_open());

  File in = File::open_for_reading(path("F.BIN"), kMessages);
  EXPECT_EQ(in.stamp().size, bytes.size());
  EXPECT_EQ(in.read_all(), bytes);
  in.close();
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
  write("F.TXT", "old contents");
  // Closing explicitly matters even for a temporary: close() throws on failure, while the
  // destructor would ignore it.
  File::create(path("F.TXT"), kMessages).close();
  EXPECT_EQ(read("F.TXT"), "");
}

TEST_F(FileTest, EachFailureGivesItsMessageWithTheName) {
  // The folder "none" does not exist, so reading and creating both fail at the open; create() is
  // expected not to make folders.
  const std::string missing = path("none/F.TXT");
  EXPECT_EQ(fatal_message([&] { File::open_for_reading(missing, kMessages); }),
            "open " + missing + "\n");
  EXPECT_EQ(fatal_message([&] { File::create(missing, kMessages); }), "open " + missing + "\n");

  // A folder opens, and reading it fails.
  fs::create_directory(path("FOLDER"));
  File folder = File::open_for_reading(path("FOLDER"), kMessages);
  EXPECT_EQ(fatal_message([&] { folder.read_all(); }), "transfer " + path("FOLDER") + "\n");

  if (fs::exists("/dev/full")) {
    File full = File::create("/dev/full", kMessages);
    // File has no buffer of its own, so the error comes from write() itself; with a FileWriter it
    // would wait for a flush or the close.
    EXPECT_EQ(fatal_message([&] { full.write("x"); }), "transfer /dev/full\n");
  }
}

TEST_F(FileTest, ReadFullyStopsAtTheEnd) {
  write("F.TXT", "abc");
  File in = File::open_for_reading(path("F.TXT"), kMessages);
  unsigned char buffer[8] = {};
  EXPECT_EQ(in.read_fully(buffer), 3u);
  // At the end of the file a further call returns 0 rather than failing.
  EXPECT_EQ(in.read_fully(buffer), 0u);
}

TEST_F(FileTest, ReadAllWithABoundStopsOneByteBeyondIt) {
  write("F.TXT", std::string(40000, 'x'));
  struct Case {
    std::size_t most;
    std::size_t got;
  };
  // Within the bound the file whole; beyond it one byte more than the bound, which
  // says the file is larger, across the reads' block size too.
  for (const Case& c : {Case{40000, 40000}, Case{39999, 40000}, Case{20000, 20001},
                        Case{16384, 16385}, Case{0, 1}}) {
    File in = File::open_for_reading(path("F.TXT"), kMessages);
    EXPECT_EQ(in.read_all(c.most).size(), c.got) << c.most;
  }
  if (fs::exists("/dev/zero")) {
    File zero = File::open_for_reading("/dev/zero", kMessages);
    EXPECT_EQ(zero.read_all(100000), std::string(100001, '\0'));
  }
}

TEST_F(FileTest, StampTellsVersionsApart) {
  write("F.TXT", "abc");
  const FileStamp first = File::open_for_reading(path("F.TXT"), kMessages).stamp();
  EXPECT_EQ(File::open_for_reading(path("F.TXT"), kMessages).stamp(), first);
  // The size goes from 3 to 2, so the stamps differ even if both writes fall within one clock
  // tick.
  write("F.TXT", "ab");
  EXPECT_NE(File::open_for_reading(path("F.TXT"), kMessages).stamp(), first);

  // Of the same size and with the same modification time set back, as a copy that
  // keeps times leaves it: moved over the file, and written in place.
  const auto same_time = [&](const std::string& name) {
    // The first entry is the access time, left alone; the second sets the modification time to a
    // fixed second, the same for each file. Setting it also updates the change time, which cannot
    // be set back this way.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
  };
  same_time("F.TXT");
  const FileStamp before = File::open_for_reading(path("F.TXT"), kMessages).stamp();
  // F.TXT still exists while G.TXT is made, so the two must have different inodes; both hold two
  // bytes, so size cannot tell them apart.
  write("G.TXT", "xy");
  same_time("G.TXT");
  fs::rename(path("G.TXT"), path("F.TXT"));
  const FileStamp moved = File::open_for_reading(path("F.TXT"), kMessages).stamp();
  EXPECT_EQ(moved.size, before.size);
  EXPECT_EQ(moved.modified_ns, before.modified_ns);
  EXPECT_NE(moved, before);
  // The change time moves on only with the clock's tick.
  ::usleep(20'000);
  write("F.TXT", "zz");
  same_time("F.TXT");
  const FileStamp rewritten = File::open_for_reading(path("F.TXT"), kMessages).stamp();
  EXPECT_EQ(rewritten.modified_ns, moved.modified_ns);
  EXPECT_NE(rewritten, moved);
}

TEST_F(FileTest, WriterHoldsBlocksAndKeepsEverythingOnUnwinding) {
  const std::string block_and_more = std::string(FileWriter::kBlockSize, 'x') + "more";
  {
    FileWriter writer(File::create(path("W.TXT"), kMessages));
    writer.put("entry\r\n");
    writer.put(static_cast<unsigned char>('\xFF'));
    EXPECT_EQ(read("W.TXT"), "");  // held until a block is full
    // 8 bytes are held already, so the first 65528 of these 65540 fill the block and are written;
    // the other 12 stay in memory.
    writer.put(block_and_more);
    EXPECT_EQ(read("W.TXT"), ("entry\r\n\xFF" + block_and_more).substr(0, FileWriter::kBlockSize));
    writer.put("tail");
    // Left without close(), as when a fatal error unwinds past it.
  }
  // The destructor has written the 16 bytes still held: those 12 and "tail".
  EXPECT_EQ(read("W.TXT"), "entry\r\n\xFF" + block_and_more + "tail");
}

TEST_F(FileTest, WriterReportsAWriteErrorAtTheCloseOfASmallFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FileWriter writer(File::create("/dev/full", kMessages));
  // This only fills part of the block, so nothing reaches the device and no error can appear yet.
  writer.put("an entry that cannot be written\r\n");
  EXPECT_EQ(fatal_message([&] { writer.close(); }), "transfer /dev/full\n");

  // With nothing put in, there is nothing for the device to refuse, so the close must succeed.
  FileWriter empty(File::create("/dev/full", kMessages));
  EXPECT_NO_THROW(empty.close());
}

}  // namespace
}  // namespace kelvidor
