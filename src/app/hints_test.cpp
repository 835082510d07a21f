/*
 * Checks the hints against real files, with the scratch folder as the current one because the
 * hints look up relative names. Each case builds a FatalError from the message table, passes it to
 * a hint function and compares the hint; an empty hint means the error was left alone.
 */
#include "app/hints.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "support/scratch_folder.hpp"

namespace kelvidor {
namespace {

namespace fs = std::filesystem;

class HintsTest : public test_support::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    was_ = fs::current_path();
    fs::current_path(dir_);
  }
  // Undoes SetUp in reverse: the process leaves the scratch folder before the base class finishes
  // with it.
  void TearDown() override {
    fs::current_path(was_);
    ScratchFolderTest::TearDown();
  }

  fs::path was_;
};

TEST_F(HintsTest, NamesTheSettingsBesideAConfigurationThatIsMissing) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string config;
    std::string hint;
  } cases[] = {
      {"settings beside it", {"book.toml", "CH1.DOC"}, "VRX.CFG",
       "hint: compile the settings first: kelvidor-cfg compile book.toml -o VRX.CFG\n"},
      {"the settings named like the configuration first", {"a.toml", "vrx.toml"}, "VRX.CFG",
       "hint: compile the settings first: kelvidor-cfg compile vrx.toml -o VRX.CFG\n"},
      {"else the first by name", {"b.toml", "a.toml"}, "VRX.CFG",
       "hint: compile the settings first: kelvidor-cfg compile a.toml -o VRX.CFG\n"},
      {"in the configuration's folder", {"cfg/my.toml", "top.toml"}, "cfg/MY.CFG",
       "hint: compile the settings first: kelvidor-cfg compile cfg/my.toml -o cfg/MY.CFG\n"},
      {"the checker's settings are none", {"kelvidor-check.toml"}, "VRX.CFG", ""},
      {"no settings", {"book.tom", "toml"}, "VRX.CFG", ""},
      {"a folder named like settings", {"dir.toml/x"}, "VRX.CFG", ""},
  };
  for (const auto& c : cases) {
    for (const std::string& file : c.files) {
      // The parent folders are made first, so "dir.toml/x" creates a folder called dir.toml, which
      // has the right extension but is no regular file.
      fs::create_directories(fs::path(path(file)).parent_path());
      write(file, "");
    }
    FatalError error(format_message(messages::kUnableToOpenConfigFile, c.config));
    add_settings_hint(error, c.config);
    EXPECT_EQ(error.hint(), c.hint) << c.name;
    // Removes the first part of each name, so for cfg/my.toml the whole folder cfg goes. Settings
    // left behind would be found by the next case. Removing a path that is already gone is no
    // error.
    for (const std::string& file : c.files) fs::remove_all(dir_ / fs::path(file).begin()->string());
  }
}

TEST_F(HintsTest, SaysNothingAfterAnotherMessageOfTheConfiguration) {
  // The settings file is present, so only the different message, about reading and not opening,
  // can keep the hint away.
  write("book.toml", "");
  FatalError error(format_message(messages::kUnableToReadConfigFile, "VRX.CFG"));
  add_settings_hint(error, "VRX.CFG");
  EXPECT_EQ(error.hint(), "");
}

TEST_F(HintsTest, SaysThatNamesAreTakenFromTheCurrentFolder) {
  fs::create_directories(dir_ / "book");
  write("book/intro.md", "");
  // Only intro.md is created beside the control file. When it is the missing one, the loop must
  // pass over ch0.md first; when ch0.md is missing, book/ch0.md does not exist and no hint
  // follows.
  const std::vector<DocumentLine> documents = {{"ch0.md", "ch0.APN"}, {"intro.md", "intro.APN"}};
  const struct {
    const char* name;
    std::string control;
    std::string missing;
    std::string hint;
  } cases[] = {
      {"beside the control file", "book/BOOK.CTL", "intro.md",
       "hint: names in the control file are taken from the current folder, and book/intro.md "
       "is beside the control file: run kelvidor in book, or write the names with their "
       "folder\n"},
      {"not beside it either", "book/BOOK.CTL", "ch0.md", ""},
      {"control file in the current folder", "BOOK.CTL", "intro.md", ""},
      {"control file named through the current folder", "./BOOK.CTL", "intro.md", ""},
  };
  for (const auto& c : cases) {
    FatalError error(format_message(messages::kUnableToOpenInputFile, c.missing));
    add_document_hint(error, documents, c.control);
    EXPECT_EQ(error.hint(), c.hint) << c.name;
  }
  // Another message about the document is no missing name.
  FatalError error(format_message(messages::kInputNotRegular, "intro.md"));
  // The document and the control file are those of the case that does get a hint, so the message
  // alone makes the difference.
  add_document_hint(error, documents, "book/BOOK.CTL");
  EXPECT_EQ(error.hint(), "");
}

}  // namespace
}  // namespace kelvidor
