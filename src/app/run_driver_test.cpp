/*
 * Tests the helpers that a run is built from: naming, creating and closing the three listing
 * files, reading the control file, and driving the two passes over the documents. The listing and
 * control file tests work on real files in a scratch folder and compare whole error messages, line
 * ends included. The pass tests need no documents on disk: a callback stands in for the work on
 * each one and changes the shared run state, so what is checked is which documents each pass
 * visits and with which numbers.
 */
#include "app/run_driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/control_file.hpp"
#include "document/run_state.hpp"
#include "engine/document_passes.hpp"
#include "support/fatal_message.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

// Both kinds of slash end a folder name, so the full stops in "../", "..\" and "v1.2/" do not
// count. A name without a full stop gets the extension added, and an empty one becomes the
// extension alone.
TEST(ListingFileName, StopsAtTheFirstFullStopOfTheLastComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"BOOK.CTL", "BOOK.TOC"},
      {"BOOK", "BOOK.TOC"},
      {"book.ctl", "book.TOC"},
      {"BOOK.A.B", "BOOK.TOC"},
      {"../BOOK.CTL", "../BOOK.TOC"},
      {"..\\BOOK.CTL", "..\\BOOK.TOC"},
      {"v1.2/my book", "v1.2/my book.TOC"},
      {".ctl", ".TOC"},
      {"", ".TOC"},
  };
  for (const auto& [control, listing] : cases) {
    EXPECT_EQ(listing_file_name(control, "TOC"), listing) << control;
  }
  EXPECT_EQ(listing_file_name("BOOK.CTL", "FIG"), "BOOK.FIG");
  EXPECT_EQ(listing_file_name("BOOK.CTL", "TBL"), "BOOK.TBL");
}

class RunDriverTest : public test_support::ScratchFolderTest {
 protected:
  // Uses control_, which a test must set first. No OutputFiles is passed, so the files are created
  // directly under their own names and stay behind for the test to look at.
  std::string open_failure() {
    ListingFile toc;
    ListingFile figures;
    ListingFile tables;
    return test_support::fatal_message([&] { open_listing_files(control_, toc, figures, tables); });
  }

  Console console_ = Console::capturing();
  // Must stay below console_: members are built in the order of declaration, and the progress
  // lines of the passes reach console_ through this state.
  RunState state_{console_};
  std::string control_;
};

TEST_F(RunDriverTest, CreatesTheListingFilesEmpty) {
  // Contents to lose: the size of 0 below shows that an existing file is emptied, not added to.
  write("BOOK.TOC", "old contents");
  control_ = path("BOOK.CTL");
  ListingFile toc;
  ListingFile figures;
  ListingFile tables;
  open_listing_files(control_, toc, figures, tables);
  EXPECT_EQ(toc.name(), path("BOOK.TOC"));
  EXPECT_EQ(figures.name(), path("BOOK.FIG"));
  EXPECT_EQ(tables.name(), path("BOOK.TBL"));
  close_listing_files(toc, figures, tables);
  for (const char* name : {"BOOK.TOC", "BOOK.FIG", "BOOK.TBL"}) {
    EXPECT_EQ(fs::file_size(path(name)), 0u) << name;
  }
}

TEST_F(RunDriverTest, ListingFileCreationFailures) {
  control_ = path("BOOK.CTL");
  // A folder where a listing file should be cannot be created as a file.
  fs::create_directory(path("BOOK.TBL"));
  // The list of tables is opened last, so the other two files already exist, empty, when it fails.
  EXPECT_EQ(open_failure(), "\nUnable to open list of tables file " + path("BOOK.TBL") + "\n");
  EXPECT_EQ(fs::file_size(path("BOOK.TOC")), 0u);
  EXPECT_EQ(fs::file_size(path("BOOK.FIG")), 0u);

  // The call above left a regular file here, which must go before a folder can take its name.
  // BOOK.TBL is still a folder, but the message names the figures because they are opened earlier.
  fs::remove(path("BOOK.FIG"));
  fs::create_directory(path("BOOK.FIG"));
  EXPECT_EQ(open_failure(), "\nUnable to open list of figures file " + path("BOOK.FIG") + "\n");

  control_ = path("none/BOOK.CTL");
  EXPECT_EQ(open_failure(),
            "\nUnable to open table of contents file " + path("none/BOOK.TOC") + "\n");
}

TEST_F(RunDriverTest, BothPassesWithProgressLines) {
  const std::vector<DocumentLine> documents =
      read_document_lines("CH1.DOC\n\nCH2.DOC\n  a-name-longer-than-the-field.doc\r\n");
  std::vector<std::string> processed;
  FileTable table(documents.size());
  run_passes(state_, table, documents, [&](std::size_t k) {
    // Recorded before the counters move, so each line shows the numbers a document starts with.
    processed.push_back(std::to_string(state_.pass_number) + " " + state_.input_file_name + " " +
                        documents[k].output_name + " " + std::to_string(state_.numbering.level_counters[0]) +
                        " " + std::to_string(state_.numbering.figure_numbers[0]) + " " +
                        std::to_string(state_.numbering.table_numbers[1]));
    if (state_.pass_number == 1) {
      // Each document holds one chapter, a figure and a table; the second refers forward.
      if (state_.input_file_name == "CH2.DOC") state_.needs_pass_2 = true;
      ++state_.numbering.level_counters[0];
      ++state_.numbering.figure_numbers[0];
      ++state_.numbering.table_numbers[1];
      ++state_.numbering.page_number;
    }
  });
  // Pass 1 leaves the counters at 3, yet CH2.DOC starts pass 2 with 1 1 1, the values it had at
  // its start in pass 1. The document after it is not repeated, so the request for a second pass
  // holds for one document only.
  EXPECT_EQ(processed,
            (std::vector<std::string>{
                "1 CH1.DOC CH1.APN 0 0 0",
                "1 CH2.DOC CH2.APN 1 1 1",
                "1 a-name-longer-than-the-field.doc a-name-longer-than-the-field.APN 2 2 2",
                "2 CH2.DOC CH2.APN 1 1 1",
            }));
  EXPECT_EQ(console_.captured(),
            "Pass 1, file                   CH1.DOC\r"
            "Pass 1, file                   CH2.DOC\r"
            "Pass 1, file a-name-longer-than-the-field.doc\r"
            "Pass 2, file                   CH2.DOC\r");
  // CH2.DOC began on page 2 in pass 1, and pass 2 starts it there again.
  EXPECT_EQ(state_.numbering.page_number, 2);
  EXPECT_EQ(table[0].status, FileStatus::Read);
  EXPECT_EQ(table[1].status, FileStatus::MarkedForPass2);
  EXPECT_EQ(table[2].status, FileStatus::Read);
}

TEST_F(RunDriverTest, NoDocumentsRunsBothPasses) {
  int calls = 0;
  FileTable table(0);
  run_passes(state_, table, {}, [&](std::size_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(console_.captured(), "");
  // The pass number ends one past the last pass, even with nothing to do.
  EXPECT_EQ(state_.pass_number, 3);
}

TEST_F(RunDriverTest, ControlFileIsReadWhole) {
  write("BOOK.CTL", std::string(70000, 'x') + "\nCH2.DOC\n");
  // 70000 letters, a line feed and the 8 bytes of the second line make 70009.
  EXPECT_EQ(read_control_file(path("BOOK.CTL")).size(), 70009u);
  // A folder opens but cannot be read: an error, not an empty control file.
  fs::create_directory(path("FOLDER.CTL"));
  EXPECT_EQ(test_support::fatal_message([&] { read_control_file(path("FOLDER.CTL")); }),
            "\nControl file read error, file " + path("FOLDER.CTL") + "\n");
  EXPECT_EQ(test_support::fatal_message([&] { read_control_file(path("MISSING.CTL")); }),
            "\nUnable to open control file " + path("MISSING.CTL") + "\n");
}

TEST_F(RunDriverTest, ListingWriteErrorNamesTheFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  control_ = path("BOOK.CTL");
  // Opening follows the link, and the device accepts the open but fails each write for lack of
  // space.
  fs::create_symlink("/dev/full", path("BOOK.FIG"));
  ListingFile toc;
  ListingFile figures;
  ListingFile tables;
  open_listing_files(control_, toc, figures, tables);
  toc.put("toc entry");
  figures.put("figure entry");
  tables.put("table entry");
  // The puts above report nothing; the failure comes out on closing.
  EXPECT_EQ(test_support::fatal_message([&] { close_listing_files(toc, figures, tables); }),
            "\nFile write error, file " + path("BOOK.FIG") + "\n");
  // The table of contents is closed before the figures, so its 9 bytes are already written when
  // the error is thrown.
  EXPECT_EQ(fs::file_size(path("BOOK.TOC")), 9u);
}

}  // namespace
}  // namespace kelvidor
