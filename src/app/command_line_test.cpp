#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/help.hpp"
#include "base/fatal_error.hpp"

namespace kelvidor {
namespace {

struct Outcome {
  std::string control;
  std::string config;
  std::optional<std::string> symbols;
  std::vector<std::string> s_values;
  bool utf8 = false;
  unsigned threads = 0;
  bool text = false;
  std::optional<unsigned> lock_wait = std::nullopt;
};

struct Case {
  std::vector<std::string> args;   // without the program's name
  std::optional<Outcome> outcome;  // nullopt: "Invalid command line format\n"
};

// Runs the parser on a fresh state; the program's name comes first, as the system
// passes it.
std::optional<Outcome> parse(const std::vector<std::string>& args, std::string* error) {
  std::vector<std::string> storage{"kelvidor"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<const char*> argv;
  argv.reserve(storage.size() + 1);
  for (const auto& arg : storage) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  try {
    const Options options = parse_command_line(static_cast<int>(storage.size()), argv.data());
    return Outcome{options.control_file, options.config_file, options.symbol_listing,
                   options.s_values, options.utf8, options.threads, options.text,
                   options.lock_wait};
  } catch (const FatalError& fatal) {
    *error = fatal.what();
    return std::nullopt;
  }
}

TEST(CommandLine, ArgumentListsAndOutcomes) {
  const std::vector<std::string> five_s = {"a/s", "b/s", "c/s", "d/s", "e/s"};
  std::vector<std::string> six_s = five_s;
  six_s.push_back("f/s");
  std::vector<std::string> five_s_book = five_s;
  five_s_book.push_back("BOOK.CTL");
  std::vector<std::string> six_s_book = six_s;
  six_s_book.insert(six_s_book.begin(), "BOOK.CTL");

  const std::vector<Case> cases = {
      {{"BOOK.CTL"}, Outcome{"BOOK.CTL", "VRX.CFG", std::nullopt, {}}},
      // Values keep their case; the option letter is recognised in either case.
      {{"book.ctl", "my.cfg/c", "syms.lst/o"}, Outcome{"book.ctl", "my.cfg", "syms.lst", {}}},
      {{"x.cfg/c", "BOOK"}, Outcome{"BOOK", "x.cfg", std::nullopt, {}}},
      {{"BOOK", "X.CFG/C"}, Outcome{"BOOK", "X.CFG", std::nullopt, {}}},
      // The last C and O count.
      {{"A.CFG/C", "BOOK", "B.CFG/c", "one/O", "two/o"}, Outcome{"BOOK", "B.CFG", "two", {}}},
      // Empty values: an empty symbol listing name is still a request for a listing.
      {{"BOOK", "/O"}, Outcome{"BOOK", "VRX.CFG", "", {}}},
      {{"/c", "BOOK"}, Outcome{"BOOK", "", std::nullopt, {}}},
      // Values may be paths: only a last slash with one letter after it is an option.
      {{"books/BOOK.CTL", "../cfg/my.cfg/c"},
       Outcome{"books/BOOK.CTL", "../cfg/my.cfg", std::nullopt, {}}},
      {{"A/B/C", "BOOK"}, Outcome{"BOOK", "A/B", std::nullopt, {}}},
      {{"X.CFG/CO"}, Outcome{"X.CFG/CO", "VRX.CFG", std::nullopt, {}}},
      // Top-bit bytes and directory parts pass unchanged.
      {{"\xE9t\xE9.d/s", "..\\B\xC4.CTL"},
       Outcome{"..\\B\xC4.CTL", "VRX.CFG", std::nullopt, {"\xE9t\xE9.d"}}},
      {five_s_book, Outcome{"BOOK.CTL", "VRX.CFG", std::nullopt, {"a", "b", "c", "d", "e"}}},
      // UTF-8/E, in either case and more than once; the value is the only one allowed.
      {{"BOOK", "UTF-8/E"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, true}},
      {{"utf-8/e", "BOOK", "Utf-8/E"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, true}},
      // TEXT/E, in either case, alone or beside UTF-8/E in either order.
      {{"BOOK", "text/e"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, false, 0, true}},
      {{"TEXT/E", "BOOK", "utf-8/E"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, true, 0, true}},
      {{"UTF-8/e", "Text/E", "BOOK", "TEXT/E"},
       Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, true, 0, true}},
      // N/J in decimal; the last one counts.
      {{"BOOK", "1/J"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, false, 1}},
      {{"4/j", "BOOK", "16/J"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, false, 16}},
      // SECONDS/W, 0 included; the last one counts.
      {{"BOOK", "0/W"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, false, 0, false, 0}},
      {{"30/w", "BOOK", "5/W"}, Outcome{"BOOK", "VRX.CFG", std::nullopt, {}, false, 0, false, 5}},
      // Faults.
      {{}, std::nullopt},
      {{"ONE.CTL", "TWO.CTL"}, std::nullopt},
      {{""}, std::nullopt},
      {{"", "BOOK"}, std::nullopt},
      {{"BOOK", "X.CFG/CO"}, std::nullopt},  // a second plain argument
      {{"BOOK", "A/B/"}, std::nullopt},
      {{"BOOK", "X.CFG/"}, std::nullopt},
      {{"BOOK", "/"}, std::nullopt},
      {{"BOOK", "X/Q"}, std::nullopt},
      {{"BOOK", "X/\xE3"}, std::nullopt},
      {six_s_book, std::nullopt},
      {six_s, std::nullopt},
      {{"BOOK", "UTF8/E"}, std::nullopt},
      {{"BOOK", "UTF-16/E"}, std::nullopt},
      {{"BOOK", "/E"}, std::nullopt},
      {{"BOOK", " UTF-8/E"}, std::nullopt},
      {{"BOOK", "TEXTS/E"}, std::nullopt},
      {{"BOOK", "TEX/E"}, std::nullopt},
      {{"BOOK", "TEXT,UTF-8/E"}, std::nullopt},
      {{"BOOK", "0/J"}, std::nullopt},
      {{"BOOK", "/J"}, std::nullopt},
      {{"BOOK", "-1/J"}, std::nullopt},
      {{"BOOK", "+2/J"}, std::nullopt},
      {{"BOOK", "2x/J"}, std::nullopt},
      {{"BOOK", "99999999999/J"}, std::nullopt},
      {{"BOOK", "/W"}, std::nullopt},
      {{"BOOK", "-1/W"}, std::nullopt},
      {{"BOOK", "1.5/W"}, std::nullopt},
      {{"BOOK", "99999999999/W"}, std::nullopt},
      // Options without a control file name.
      {{"X.CFG/C"}, std::nullopt},
      {{"X.CFG/C", "S.LST/O", "v/s"}, std::nullopt},
  };

  for (const Case& c : cases) {
    std::string joined;
    for (const auto& arg : c.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    std::string error;
    const std::optional<Outcome> got = parse(c.args, &error);
    if (!c.outcome) {
      EXPECT_FALSE(got.has_value());
      EXPECT_EQ(error, "Invalid command line format\n");
      continue;
    }
    ASSERT_TRUE(got.has_value()) << error;
    EXPECT_EQ(got->control, c.outcome->control);
    EXPECT_EQ(got->config, c.outcome->config);
    EXPECT_EQ(got->symbols, c.outcome->symbols);
    EXPECT_EQ(got->s_values, c.outcome->s_values);
    EXPECT_EQ(got->utf8, c.outcome->utf8);
    EXPECT_EQ(got->threads, c.outcome->threads);
    EXPECT_EQ(got->text, c.outcome->text);
    EXPECT_EQ(got->lock_wait, c.outcome->lock_wait);
  }
}

// Each fault's hint names the argument that was not understood and why, above the
// usage lines; the faults the argument table above leaves to the end-to-end cases
// are here.
TEST(CommandLine, HintNamesWhatWasNotUnderstood) {
  const struct {
    std::vector<std::string> args;
    std::string hint;
  } cases[] = {
      {{"", "BOOK"}, "hint: an empty argument names no control file\n"},
      {{"BOOK", "2x/J"}, "hint: '2x/J': the value of /J is a whole number of 1 or more\n"},
      {{"BOOK", "0/j"}, "hint: '0/j': the value of /J is a whole number of 1 or more\n"},
      {{"BOOK", "TEX/e"}, "hint: 'TEX/e': the values of /E are UTF-8 and TEXT\n"},
      {{"BOOK", "-1/W"},
       "hint: '-1/W': the value of /W is a whole number of seconds, 0 or more\n"},
      {{"BOOK", "A/B/"}, "hint: 'A/B/' has no option letter after its slash\n"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"kelvidor"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    try {
      parse_command_line(static_cast<int>(argv.size()), argv.data());
      ADD_FAILURE() << c.hint;
    } catch (const FatalError& fatal) {
      EXPECT_EQ(fatal.hint(), c.hint + kUsageLines);
    }
  }
}

// The tests' part size: a count of bytes, or nothing when unset; anything else is
// refused by name rather than run with a size the test did not ask for.
TEST(CommandLine, ForcedPartSizeIsACountOfBytes) {
  EXPECT_EQ(forced_part_size(nullptr), 0U);
  EXPECT_EQ(forced_part_size("1"), 1U);
  EXPECT_EQ(forced_part_size("65536"), 65536U);
  for (const char* bad : {"", "0", "-5", "4k", " 64", "99999999999999999999999"}) {
    SCOPED_TRACE(bad);
    try {
      (void)forced_part_size(bad);
      ADD_FAILURE();
    } catch (const FatalError& fatal) {
      EXPECT_EQ(fatal.what(), "kelvidor: KELVIDOR_PART_SIZE=" + std::string(bad) +
                                  " is not a count of bytes\n");
    }
  }
}

}  // namespace
}  // namespace kelvidor
