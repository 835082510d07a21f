/*
 * Runs OutputFiles against real files in a scratch folder and judges it by what is on disk
 * afterwards: names, bytes, mode, inode and times. place() takes the snapshot that the checks
 * before a run would take, write_output() fills an output through create(), and files() shows
 * whether temporary files are left. Tests that need the destructor's effect close an inner scope
 * before they look.
 */
#include "base/output_files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fatal_message.hpp"
#include "support/file_messages.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

using test_support::fatal_message;
using test_support::kMessages;
using test_support::kOpen;

class OutputFilesTest : public test_support::ScratchFolderTest {
 protected:
  // The place of `name` as the checks settle it: links followed.
  OutputPlace place(const std::string& name) const {
    OutputPlace place{path(name), path(name), kOpen};
    // A relative target counts from the folder of its link, while an absolute one replaces the
    // whole path. The loop also ends at a missing target, so a dangling link gives the path where
    // the file would be made.
    fs::path at = path(name);
    while (fs::is_symlink(at)) at = at.parent_path() / fs::read_symlink(at);
    place.path = at.string();
    struct stat status {};
    // When stat fails, exists stays false and id and mode stay zero, which is how a new output is
    // described.
    if (::stat(place.path.c_str(), &status) == 0) {
      place.exists = true;
      place.direct = !S_ISREG(status.st_mode);
      place.id = {status.st_dev, status.st_ino};
      place.mode = status.st_mode;
    }
    return place;
  }

  // Empty `bytes` still creates the output, with nothing written to it.
  void write_output(OutputFiles& outputs, const std::string& name, const std::string& bytes) {
    File file = outputs.create(path(name), kMessages);
    // In pieces, as the copies are written.
    for (std::size_t at = 0; at < bytes.size(); at += 7000) file.write(bytes.substr(at, 7000));
    file.close();
  }

  // Hidden names are listed too, so temporary files show up; subfolders are not entered. Sorted,
  // because directory order is unspecified.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  struct stat status(const std::string& name) const {
    struct stat found {};
    EXPECT_EQ(::stat(path(name).c_str(), &found), 0) << name;
    return found;
  }
};

TEST_F(OutputFilesTest, ReplacesOnlyOnceAllIsWrittenAndKeepsWhatIsUnchanged) {
  const std::string long_text(100000, 'x');
  write("SAME.APN", long_text);
  write("NEW.APN", "old");
  write("LONGER.APN", long_text);
  write("SHORTER.APN", long_text);
  fs::permissions(path("NEW.APN"), fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read);
  // Taken before the run, to show later that the file was neither replaced nor rewritten.
  const struct stat same_before = status("SAME.APN");
  {
    OutputFiles outputs;
    for (const char* name : {"SAME.APN", "NEW.APN", "LONGER.APN", "SHORTER.APN", "MADE.APN"}) {
      outputs.add(place(name));
    }
    write_output(outputs, "SAME.APN", long_text);
    write_output(outputs, "NEW.APN", "new bytes");
    // The old bytes are a prefix of these, and the next output is a prefix of its old bytes: a
    // comparison that ignored length would take either for unchanged.
    write_output(outputs, "LONGER.APN", long_text + "!");
    write_output(outputs, "SHORTER.APN", long_text.substr(1));
    write_output(outputs, "MADE.APN", "made");
    // Nothing is in place before the end, and the new bytes wait beside each output.
    EXPECT_EQ(read("NEW.APN"), "old");
    EXPECT_FALSE(fs::exists(path("MADE.APN")));
    // Four files that existed plus five temporary ones; the unchanged output has one as well until
    // put_in_place().
    EXPECT_EQ(files().size(), 9u);
    outputs.put_in_place();
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"LONGER.APN", "MADE.APN", "NEW.APN", "SAME.APN",
                                               "SHORTER.APN"}));
  EXPECT_EQ(read("NEW.APN"), "new bytes");
  EXPECT_EQ(read("LONGER.APN"), long_text + "!");
  EXPECT_EQ(read("SHORTER.APN"), long_text.substr(1));
  EXPECT_EQ(read("MADE.APN"), "made");
  // Owner read and write (0600) plus group read (0040), as set above: the replacement takes over
  // the old file's mode.
  EXPECT_EQ(status("NEW.APN").st_mode & 0777, 0640u);
  const struct stat same_after = status("SAME.APN");
  EXPECT_EQ(same_after.st_ino, same_before.st_ino);
  EXPECT_EQ(same_after.st_mtim.tv_sec, same_before.st_mtim.tv_sec);
  EXPECT_EQ(same_after.st_mtim.tv_nsec, same_before.st_mtim.tv_nsec);
}

TEST_F(OutputFilesTest, AnUnfinishedRunLeavesEveryFileAsItWas) {
  write("OLD.APN", "old");
  {
    OutputFiles outputs;
    outputs.add(place("OLD.APN"));
    outputs.add(place("MADE.APN"));
    write_output(outputs, "OLD.APN", "first");
    // Made again (a copy written in both passes): the first one goes.
    write_output(outputs, "OLD.APN", "second");
    // Declared after `outputs`, so it is destroyed first; the temporary file must go even though
    // close() was never called on it.
    File open = outputs.create(path("MADE.APN"), kMessages);
    open.write("left open");
  }
  EXPECT_EQ(files(), std::vector<std::string>{"OLD.APN"});
  EXPECT_EQ(read("OLD.APN"), "old");
}

TEST_F(OutputFilesTest, ALinkStaysALinkToItsReplacedTarget) {
  fs::create_directory(path("real"));
  write("real/T.APN", "old");
  // The target is relative to the link's folder, so the new file has to be made in real/, not
  // beside the link.
  fs::create_symlink("real/T.APN", path("T.APN"));
  {
    OutputFiles outputs;
    outputs.add(place("T.APN"));
    write_output(outputs, "T.APN", "new");
    outputs.put_in_place();
  }
  EXPECT_TRUE(fs::is_symlink(path("T.APN")));
  EXPECT_EQ(read("real/T.APN"), "new");
  EXPECT_EQ(fs::directory_iterator(path("real"))->path().filename(), "T.APN");
}

TEST_F(OutputFilesTest, AFilePlantedAfterTheChecksStopsTheReplacements) {
  write("INPUT.DOC", "the document");
  write("LATER.APN", "old");
  OutputFiles outputs;
  const struct stat input = status("INPUT.DOC");
  // OutputFiles keeps a pointer to this name, so it must be a string that lives on, not a
  // temporary.
  const std::string input_name = path("INPUT.DOC");
  outputs.add_input(input_name, {input.st_dev, input.st_ino});
  outputs.add(place("A.APN"));
  outputs.add(place("B.APN"));
  outputs.add(place("LATER.APN"));
  for (const char* name : {"A.APN", "B.APN", "LATER.APN"}) write_output(outputs, name, "new");
  // B.APN did not exist when place() looked; now its name leads to the input's inode.
  fs::create_symlink("INPUT.DOC", path("B.APN"));
  EXPECT_EQ(
      fatal_message([&] { outputs.put_in_place(); }),
      "\nOutput file " + path("B.APN") + " would overwrite input file " + path("INPUT.DOC") + "\n");
  // A.APN comes before the clash in the order added and stays replaced; LATER.APN comes after it
  // and is untouched.
  EXPECT_EQ(read("A.APN"), "new");
  EXPECT_EQ(read("INPUT.DOC"), "the document");
  EXPECT_EQ(read("LATER.APN"), "old");
}

TEST_F(OutputFilesTest, RemovesOnlyItsOwnStaleFiles) {
  // Each name misses the pattern in one way: three characters after the dash, seven, another
  // output's name, a `$`, no leading dot, and the output itself.
  const std::vector<std::string> kept = {
      ".CH1.APN.kelvidor-abc",     ".CH1.APN.kelvidor-abcdefg", ".CH2.APN.kelvidor-abcdef",
      ".CH1.APN.kelvidor-ab$def", "CH1.APN.kelvidor-abcdef",    "CH1.APN"};
  for (const std::string& name : kept) write(name, "x");
  write(".CH1.APN.kelvidor-Ab12Z9", "stale");
  OutputFiles outputs;
  outputs.add(place("CH1.APN"));
  outputs.remove_stale();
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
}

}  // namespace
}  // namespace kelvidor
