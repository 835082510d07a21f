/*
 * Runs check_run_files on real files, links, pipes and folders, and compares the whole text of the
 * error it throws. The fixture lays down a control file, a configuration and two documents; check
 * turns plain names into Options and DocumentLine values, makes the call and hands back the
 * message. What a test creates stays in place for its later checks, so the statements within a
 * test depend on their order. Neither the boolean result nor the OutputFiles argument is examined
 * here.
 */
#include "app/file_checks.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

class FileChecksTest : public test_support::ScratchFolderTest {
 protected:
  // The control file and the configuration may be empty because check_run_files looks them up by
  // stat and does not read their contents.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    write("BOOK.CTL", "");
    write("VRX.CFG", "");
    write("CH1.DOC", "one");
    write("CH2.DOC", "two");
  }

  // The message check_run_files ends with, or "" when the run may go on. Names are
  // given relative to the scratch folder and shown so in the message.
  std::string check(const std::vector<std::string>& documents,
                    const std::string& symbol_listing = "", const std::string& config = "VRX.CFG",
                    const std::string& control = "BOOK.CTL") {
    const fs::path was = fs::current_path();
    // The current folder belongs to the whole process, so it is put back after the call, whether
    // the run passed or ended in FatalError.
    fs::current_path(dir_);
    Options options;
    options.control_file = control;
    options.config_file = config;
    // An empty name leaves the option unset, and run_outputs then adds no symbol listing after the
    // three standard ones.
    if (!symbol_listing.empty()) options.symbol_listing = symbol_listing;
    std::vector<DocumentLine> lines;
    lines.reserve(documents.size());
    // The copy's name is derived from the document's, so CH1.DOC and CH1.TXT both give CH1.APN;
    // the clash tests rely on this.
    for (const std::string& name : documents) lines.push_back({name, output_file_name(name)});
    std::string message;
    try {
      check_run_files(options, lines);
    } catch (const FatalError& fatal) {
      message = fatal.what();
    }
    fs::current_path(was);
    return message;
  }
};

TEST_F(FileChecksTest, ARunThatLosesNothingPasses) {
  // Old outputs are there to be replaced; devices take any number of outputs.
  write("CH1.APN", "old copy");
  // stat follows these links to the same character device, which check_output_clashes leaves out
  // of its comparison by device and inode. The three outputs still need different names, since the
  // comparison by name applies to devices too.
  fs::create_symlink("/dev/null", path("BOOK.TOC"));
  fs::create_symlink("/dev/null", path("BOOK.FIG"));
  EXPECT_EQ(check({"CH1.DOC", "CH2.DOC"}, "/dev/null"), "");
  // The same file under two names may be read twice.
  fs::create_symlink(path("CH1.DOC"), path("SAME.DOC"));
  // Inputs are not compared with each other: the second name finds its inode already recorded, and
  // the first entry stays. The copies are CH1.APN and SAME.APN, so the outputs differ.
  EXPECT_EQ(check({"CH1.DOC", "SAME.DOC"}), "");
  // Without documents the three listings are still checked.
  EXPECT_EQ(check({}), "");
}

TEST_F(FileChecksTest, AnOutputThatIsAnInput) {
  write("BOOK.TOC", "a control file");
  EXPECT_EQ(check({"CH1.DOC"}, "", "VRX.CFG", "BOOK.TOC"),
            "\nOutput file BOOK.TOC would overwrite input file BOOK.TOC\n");
  // BOOK.TOC is now a document, and clashes with the table of contents that BOOK.CTL gives.
  EXPECT_EQ(check({"CH1.DOC", "BOOK.TOC"}),
            "\nOutput file BOOK.TOC would overwrite input file BOOK.TOC\n");
  EXPECT_EQ(check({"CH1.DOC"}, "CH1.DOC"), "\nOutput file CH1.DOC would overwrite input file CH1.DOC\n");
  EXPECT_EQ(check({"CH1.DOC"}, "VRX.CFG"), "\nOutput file VRX.CFG would overwrite input file VRX.CFG\n");
  EXPECT_EQ(check({"CH1.DOC"}, "BOOK.CTL"),
            "\nOutput file BOOK.CTL would overwrite input file BOOK.CTL\n");
  EXPECT_EQ(check({"CH1.DOC"}, "", "BOOK.TBL"),
            "\nOutput file BOOK.TBL would overwrite input file BOOK.TBL\n");
  // By name, after "." parts, and by device and inode through links.
  EXPECT_EQ(check({"CH1.DOC"}, "./docs/../CH1.DOC"),
            "\nOutput file ./docs/../CH1.DOC would overwrite input file CH1.DOC\n");
  // The names CH2.APN and CH2.DOC differ, so only the shared device and inode reveal that writing
  // the copy would destroy the document.
  fs::create_hard_link(path("CH2.DOC"), path("CH2.APN"));
  EXPECT_EQ(check({"CH1.DOC", "CH2.DOC"}),
            "\nOutput file CH2.APN would overwrite input file CH2.DOC\n");
  fs::remove(path("CH2.APN"));
  // The message names the input that the link leads to, CH1.DOC, and not CH2.DOC, whose copy this
  // output is.
  fs::create_symlink(path("CH1.DOC"), path("CH2.APN"));
  EXPECT_EQ(check({"CH1.DOC", "CH2.DOC"}),
            "\nOutput file CH2.APN would overwrite input file CH1.DOC\n");
  // A later document whose name is an earlier one's copy.
  write("CH1.APN", "a file of the user");
  EXPECT_EQ(check({"CH1.DOC", "CH1.APN"}),
            "\nOutput file CH1.APN would overwrite input file CH1.APN\n");
}

TEST_F(FileChecksTest, TwoOutputsThatAreOneFile) {
  write("CH1.TXT", "one again");
  EXPECT_EQ(check({"CH1.DOC", "CH1.TXT"}),
            "\nOutput file CH1.APN would be written twice, as the copy of CH1.DOC and as the "
            "copy of CH1.TXT\n");
  // A document listed twice is no problem as an input; it is the second copy under the same name
  // that is refused.
  EXPECT_EQ(check({"CH1.DOC", "CH1.DOC"}),
            "\nOutput file CH1.APN would be written twice, as the copy of CH1.DOC and as the "
            "copy of CH1.DOC\n");
  // The symbol listing comes last in run_outputs, so the list of figures is the earlier of the two
  // roles in the message.
  EXPECT_EQ(check({"CH1.DOC"}, "BOOK.FIG"),
            "\nOutput file BOOK.FIG would be written twice, as the list of figures and as the "
            "symbol listing\n");
  write("OLD.TOC", "old");
  fs::create_symlink(path("OLD.TOC"), path("BOOK.TOC"));
  // Both outputs now lead to the inode of OLD.TOC, one by a symbolic link and one by a hard link.
  // Copies are checked before listings, so BOOK.TOC is the one reported although its link was made
  // first.
  fs::create_hard_link(path("OLD.TOC"), path("CH2.APN"));
  EXPECT_EQ(check({"CH1.DOC", "CH2.DOC"}),
            "\nOutput file BOOK.TOC would be written twice, as the copy of CH2.DOC and as the "
            "table of contents\n");
}

TEST_F(FileChecksTest, TwoNewOutputsThatWouldBeOneFile) {
  // Through a linked folder: same/CH1.APN is CH1.APN, which neither name shows.
  fs::create_symlink(".", path("same"));
  write("CH1.TXT", "one again");
  // Neither copy exists, so there is no inode of their own to compare. place_of pairs the folder's
  // device and inode with the file name, and "same" and "." are one folder, which gives equal
  // places.
  EXPECT_EQ(check({"CH1.DOC", "same/CH1.TXT"}),
            "\nOutput file same/CH1.APN would be written twice, as the copy of CH1.DOC and as "
            "the copy of same/CH1.TXT\n");
  // Two links to one file that is not there yet, the second through another link.
  fs::create_symlink("notes", path("BOOK.TOC"));
  // BOOK.TBL leads to same/hop, and hop leads to notes, taken relative to the folder of the link:
  // same/notes. That is the place BOOK.TOC already has, the scratch folder with the name notes.
  fs::create_symlink("same/hop", path("BOOK.TBL"));
  fs::create_symlink("notes", path("hop"));
  EXPECT_EQ(check({"CH1.DOC"}),
            "\nOutput file BOOK.TBL would be written twice, as the table of contents and as the "
            "list of tables\n");
  // One such link alone is written through.
  fs::remove(path("BOOK.TBL"));
  EXPECT_EQ(check({"CH1.DOC"}), "");
}

TEST_F(FileChecksTest, DocumentsMustBeRegularFiles) {
  // look_up reports a missing file as absent instead of throwing, so the error comes later, from
  // check_documents_readable.
  EXPECT_EQ(check({"CH1.DOC", "MISSING.DOC"}), "\nUnable to open input file MISSING.DOC\n");
  fs::create_directory(path("FOLDER.DOC"));
  EXPECT_EQ(check({"FOLDER.DOC"}), "\nInput file FOLDER.DOC is not a regular file\n");
  // The checks use stat and faccessat and do not open the pipe; opening it for reading would block
  // until a writer came.
  ASSERT_EQ(::mkfifo(path("PIPE.DOC").c_str(), 0600), 0);
  EXPECT_EQ(check({"PIPE.DOC"}), "\nInput file PIPE.DOC is not a regular file\n");
  fs::create_symlink("/dev/zero", path("ZERO.DOC"));
  EXPECT_EQ(check({"ZERO.DOC"}), "\nInput file ZERO.DOC is not a regular file\n");
  // A clash is found first, whatever comes later.
  EXPECT_EQ(check({"MISSING.DOC", "CH1.DOC"}, "CH1.DOC"),
            "\nOutput file CH1.DOC would overwrite input file CH1.DOC\n");
}

TEST_F(FileChecksTest, NoOutputMayBeAFolder) {
  fs::create_directory(path("BOOK.FIG"));
  EXPECT_EQ(check({"CH1.DOC"}), "\nUnable to open list of figures file BOOK.FIG\n");
  fs::create_directory(path("CH1.APN"));
  // BOOK.FIG is still a folder as well, but the copies are tested before the listings, so the
  // copy's message wins.
  EXPECT_EQ(check({"CH1.DOC"}), "\nUnable to open output file CH1.APN\n");
  fs::create_directory(path("SYMS"));
  // With CH2.DOC alone, the folder CH1.APN is no output of the run. BOOK.FIG and SYMS both fail,
  // and the list of figures comes first.
  EXPECT_EQ(check({"CH2.DOC"}, "SYMS"), "\nUnable to open list of figures file BOOK.FIG\n");
  fs::remove(path("BOOK.FIG"));
  EXPECT_EQ(check({"CH2.DOC"}, "SYMS"), "\nUnable to open output symbol file SYMS\n");
}

TEST_F(FileChecksTest, NoCopyMayBeAPipe) {
  // A pipe passes the test for writable outputs, being neither a folder nor a regular file, and is
  // refused by the separate loop over the copies after it.
  ASSERT_EQ(::mkfifo(path("CH2.APN").c_str(), 0600), 0);
  EXPECT_EQ(check({"CH1.DOC", "CH2.DOC"}),
            "\nOutput file CH2.APN is a pipe, which cannot take a copy written in both "
            "passes\n");
  // A listing is written once, and may be one.
  ASSERT_EQ(::mkfifo(path("BOOK.TOC").c_str(), 0600), 0);
  // The pipe CH2.APN is still there but is no output of this run, whose only copy is CH1.APN.
  EXPECT_EQ(check({"CH1.DOC"}), "");
}

TEST_F(FileChecksTest, EveryOutputMustBeCreatable) {
  // No folder to make it in, or a path through a file.
  EXPECT_EQ(check({"CH1.DOC"}, "lists/SYMBOLS.LST"),
            "\nUnable to open output symbol file lists/SYMBOLS.LST\n");
  // stat fails with ENOTDIR here, which look_up takes as absence. place_of then finds that CH2.DOC
  // is no folder and gives no place, so the output cannot be written.
  EXPECT_EQ(check({"CH1.DOC"}, "CH2.DOC/SYMBOLS.LST"),
            "\nUnable to open output symbol file CH2.DOC/SYMBOLS.LST\n");
  // The link itself can be read, but the folder it leads into does not exist. The message gives
  // the output's own name, not the link's target.
  fs::create_symlink("gone/notes", path("BOOK.FIG"));
  EXPECT_EQ(check({"CH1.DOC"}), "\nUnable to open list of figures file BOOK.FIG\n");
}

}  // namespace
}  // namespace kelvidor
