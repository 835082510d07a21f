/*
 * Exercises the settings tools in a round trip: TOML text is compiled to a block of bytes, decoded
 * to a ConfigBlock, written out as text and compiled again. Decoded attribute sets still hold code
 * letters, so tests that compare meaning or follow a set into the attribute table resolve them
 * first. Comparisons come in two strengths, exact equality of bytes or fields and first_difference
 * or same_meaning, which pass over differences the program cannot notice. Other tests pin the
 * exact text and position of errors, the warnings, and the agreement of docs/configuration.md with
 * the table of fields. Those that read files need KELVIDOR_SOURCE_DIR, which the build has to
 * define.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>

#include "config/attributes.hpp"
#include "config/config_fields.hpp"
#include "config/config_layout.hpp"
#include "config_docs.hpp"
#include "defaults.hpp"
#include "settings_compiler.hpp"
#include "settings_text.hpp"
#include "settings_warnings.hpp"
#include "settings_writer.hpp"
#include "support/config_builder.hpp"

namespace kelvidor::cfg {
namespace {

using test_support::ConfigBuilder;

// Uses checks that do not stop the test, because gtest's ASSERT macros cannot be used in a
// function that returns a value. After a failure the caller goes on with a value-initialised
// block, so later mismatches in the same test may only be a consequence of this one.
ConfigBytes compile_or_fail(const std::string& text) {
  const CompileResult result = compile_settings(text, "s.toml");
  EXPECT_TRUE(result.block.has_value());
  for (const std::string& error : result.errors) ADD_FAILURE() << error;
  return result.block.value_or(ConfigBytes{});
}

// Takes its argument by value, so the caller's block keeps its code letters while the returned
// copy has sets that index the attribute table.
ConfigBlock resolved(ConfigBlock config) {
  resolve_attribute_sets(config);
  return config;
}

// Compares whole blocks of bytes, which is stricter than comparing decoded fields: a byte that no
// field covers must come out the same both times too.
TEST(KelvidorCfg, InitCompileDumpCompileGivesTheSameBytes) {
  const ConfigBytes first = compile_or_fail(init_settings());
  const std::string dumped = write_settings(decode_config_block(first), "");
  const ConfigBytes second = compile_or_fail(dumped);
  EXPECT_EQ(first, second);
  // init writes exactly the defaults of the table, and they are a working configuration.
  EXPECT_EQ(decode_config_block(first), default_config());
  EXPECT_TRUE(has_config_signature(first));
  // Decoding does not resolve the sets, so the defaults count as working only once this step also
  // passes without an exception.
  EXPECT_NO_THROW(resolved(decode_config_block(first)));
}

// Random configurations of every kind the compiler accepts, odd table entries and
// switch values included: dump and compile again must read the same.
TEST(KelvidorCfg, DumpOfRandomConfigurationsCompilesToTheSameReading) {
  std::mt19937 random(2026);  // NOLINT(cert-msc32-c,cert-msc51-cpp): repeatable failures
  // Gives a number from 0 to n - 1, so below(9) gives 0 to 8; n must not be 0. The generator is
  // captured by reference, which lets each draw move it on and the 200 rounds differ.
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 200; ++round) {
    // The random configuration first goes through the byte layout, so that both sides of the later
    // comparison are decoded blocks.
    const ConfigBlock decoded =
        decode_config_block(encode_config_block(test_support::random_config(below)));
    const std::string dumped = write_settings(decoded, "");
    const CompileResult result = compile_settings(dumped, "dump.toml");
    // Has to stop the test here, since the block is dereferenced below. The dump is printed with
    // the errors so that the failing input can be read directly.
    ASSERT_TRUE(result.block.has_value()) << ::testing::PrintToString(result.errors) << dumped;
    // Both sides are resolved because the dump may drop table entries that no lookup reaches,
    // which moves the others to new indexes; what counts is the sequences the sets lead to. Plain
    // equality would also fail on a switch of 2 that comes back as 1.
    const ConfigBlock original = resolved(decoded);
    const ConfigBlock compiled = resolved(decode_config_block(*result.block));
    ASSERT_EQ(first_difference(original, compiled), "") << dumped;
  }
}

TEST(KelvidorCfg, SwitchesAreWrittenByWhatTheyMean) {
  ConfigBuilder odd;
  // Settings hold switches as true or false, so a stored 2 cannot survive the trip. For toc_indent
  // a 2 means on and comes back as 1; for figures_by_chapter the same 2 means off and comes back
  // as 0.
  odd.set(&ConfigBlock::toc_indent, 2).set(&ConfigBlock::figures_by_chapter, 2);
  odd.set(&ConfigBlock::tables_by_chapter, 1);
  const ConfigBlock compiled =
      decode_config_block(compile_or_fail(write_settings(odd.unresolved(), "")));
  EXPECT_EQ(compiled.toc_indent, 1);          // on whenever not 0
  EXPECT_EQ(compiled.figures_by_chapter, 0);  // on only when exactly 1
  EXPECT_EQ(compiled.tables_by_chapter, 1);
  EXPECT_TRUE(same_meaning(odd.build(), resolved(compiled)));
}

TEST(KelvidorCfg, SameMeaningNamesTheFirstFieldTheProgramTellsApart) {
  const ConfigBlock base = ConfigBuilder().build();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the cases must not capture anything.
    void (*change)(ConfigBlock&);
    // Empty when the change makes no difference to the program.
    std::string difference;
  };
  // Levels are named from 1, so changing level_styles[2] is reported as level 3. The base is
  // already resolved: a changed sequence in the attribute table is reported under the first set
  // that reaches it, here toc_entry_attributes, and goes unreported when no set does.
  const Case cases[] = {
      {"nothing", [](ConfigBlock&) {}, ""},
      {"a switch in another value of the same meaning", [](ConfigBlock& c) { c.toc_indent = 7; },
       ""},
      {"an exactly-one switch off in another way", [](ConfigBlock& c) { c.figures_by_chapter = 2; },
       ""},
      {"an exactly-one switch turned on", [](ConfigBlock& c) { c.figures_by_chapter = 1; },
       "figures_by_chapter"},
      {"the second lead-in", [](ConfigBlock& c) { c.lead_in_2 = 0; }, "lead_in_2"},
      {"the level 3 style",
       [](ConfigBlock& c) { c.level_styles[2].style = NumberStyle::UpperRoman; },
       "level_styles (level 3)"},
      {"an attribute that no set names",
       [](ConfigBlock& c) { c.attribute_table[1].on_sequence = "x"; }, ""},
      {"the sequence a set resolves to",
       [](ConfigBlock& c) { c.attribute_table[0].off_sequence = "x"; },
       "toc_entry_attributes (level 1)"},
      {"a text", [](ConfigBlock& c) { c.line_end = "\n"; }, "line_end"},
  };
  // Each case starts from a fresh copy of the base, so changes do not add up from one case to the
  // next.
  for (const Case& c : cases) {
    ConfigBlock changed = base;
    c.change(changed);
    EXPECT_EQ(first_difference(base, changed), c.difference) << c.what;
  }
  // The third lead-in counts only with a second one.
  ConfigBlock one = base;
  one.lead_in_2 = 0;
  ConfigBlock other = one;
  other.lead_in_3 = '%';
  EXPECT_TRUE(same_meaning(one, other));
}

// The four attribute calls fill slots 0 to 3 with B, 1, B and U. Only the first B and the U can be
// found, so after dump and compile they sit in slots 0 and 1, and the set "UB" must resolve to 1
// and then 0.
TEST(KelvidorCfg, DumpLeavesOutWhatTheProgramNeverReaches) {
  ConfigBuilder builder;
  builder.no_attributes()
      .attribute('B', "<b>", "</b>")
      .attribute('1', "<1>", "</1>")    // not a letter: never found
      .attribute('B', "<b2>", "</b2>")  // a repeat: never found
      .attribute('U', "<u>", "</u>");
  builder.edit().attribute_table[5] = {'X', "<x>", "</x>"};  // after the end of the table
  builder.codes(&ConfigBlock::heading_attributes, 1, "UB");
  builder.set(&ConfigBlock::lead_in_2, 0).set(&ConfigBlock::lead_in_3, '%');  // never consulted
  const std::string dumped = write_settings(builder.unresolved(), "");
  const ConfigBlock compiled = resolved(decode_config_block(compile_or_fail(dumped)));
  const AttributeSet& set = compiled.heading_attributes[0];
  // A resolved set holds table indexes in place of letters. They are stored as characters, and the
  // cast keeps an index from turning negative where char is signed.
  EXPECT_EQ(compiled.attribute_table[static_cast<unsigned char>(set.entries[0])].on_sequence,
            "<u>");
  EXPECT_EQ(compiled.attribute_table[static_cast<unsigned char>(set.entries[1])].on_sequence,
            "<b>");
  EXPECT_EQ(find_attribute(compiled, 'X'), kNoAttribute);
  // A code of 0 ends the table, so this shows that just two entries were written.
  EXPECT_EQ(compiled.attribute_table[2].code, 0);
  // Had the dump written the third lead-in, the compile above would have failed: the compiler
  // refuses lead_in_3 while lead_in_2 is empty.
  EXPECT_EQ(compiled.lead_in_3, 0);
}

// Fills the whole block with noise, so fields take values the compiler would refuse. Only the
// encoder and decoder are under test here, and a field written at one offset but read at another
// shows up as a difference.
TEST(KelvidorCfg, EncoderWritesEachFieldWhereTheDecoderReadsIt) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 random(1136);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int round = 0; round < 20; ++round) {
    ConfigBytes noise;
    for (unsigned char& byte : noise) byte = static_cast<unsigned char>(random());
    const ConfigBlock decoded = decode_config_block(noise);
    const ConfigBytes encoded = encode_config_block(decoded);
    ConfigBlock again = decode_config_block(encoded);
    // The encoder writes the proper signature whatever the decoded block held. That is checked
    // first, and then the noise signature is put back so that one comparison can cover the
    // remaining fields.
    EXPECT_EQ(again.signature, kConfigSignature);
    again.signature = decoded.signature;
    EXPECT_EQ(again, decoded);
    EXPECT_TRUE(has_config_signature(encoded));
    // Bytes nothing reads are written as 0.
    for (const layout::Gap& gap : layout::kUnreadGaps) {
      // A gap runs from its offset up to, but not including, offset + size. The noise had values
      // in these bytes, but decoding does not carry them over.
      for (std::size_t at = gap.offset; at < gap.offset + gap.size; ++at)
        EXPECT_EQ(encoded[at], 0) << at;
    }
  }
}

TEST(KelvidorCfg, TextsReadEveryByteBack) {
  std::string all;
  // Starts at 1 because a text cannot hold a 0 byte. The counter is an int, since a char could not
  // reach 256 and the loop would not end.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(quote_bytes("a\"b\\c\x1b\x7f\xff\r\n"), "\"a\\\"b\\\\c\\u001B\\u007F\\u00FF\\r\\n\"");
  // A toc_page_heading holds at most 80 characters, so the 255 bytes are tested in pieces of 80,
  // 80, 80 and 15.
  for (std::size_t at = 0; at < all.size(); at += 80) {
    const std::string piece = all.substr(at, 80);
    const ConfigBytes block = compile_or_fail(
        "[markers]\nlead_in_1 = \".\"\n[listings]\n"
        "toc_page_heading = " +
        quote_bytes(piece) + "\n");
    EXPECT_EQ(decode_config_block(block).toc_page_heading, piece);
  }
  // Written without escapes, a character up to U+00FF is its byte as well.
  const ConfigBytes latin = compile_or_fail("[markers]\nlead_in_1 = \"\xc2\xa7\"\n");
  EXPECT_EQ(decode_config_block(latin).lead_in_1, 0xA7);
}

TEST(KelvidorCfg, KeysLeftOutTakeTheirDefaults) {
  // Only the required key: everything else is what init writes.
  ConfigBlock expected = default_config();
  expected.lead_in_1 = '#';
  EXPECT_EQ(decode_config_block(compile_or_fail("[markers]\nlead_in_1 = \"#\"\n")), expected);
  // kelvidor-check's table is its own: it changes nothing here, whatever it holds.
  EXPECT_EQ(decode_config_block(compile_or_fail(
                "[markers]\nlead_in_1 = \"#\"\n[check]\nlevel-skip = \"off\"\nx = [1]\n")),
            expected);

  // A level or a part of a level left out takes the default too.
  const ConfigBlock levels = decode_config_block(compile_or_fail(
      "[markers]\nlead_in_1 = \".\"\n[levels]\nlevel_styles = [{ style = \"upper_roman\" }]\n"));
  // The entry gives only a style, so the '.' beside it comes from the default of level 1.
  EXPECT_EQ(levels.level_styles[0], (LevelStyle{'.', NumberStyle::UpperRoman}));
  EXPECT_EQ(levels.level_styles[1], default_config().level_styles[1]);

  // With an attribute table of their own, the sets left out are empty: the default
  // sets name the default codes.
  const ConfigBlock own = decode_config_block(
      compile_or_fail("[markers]\nlead_in_1 = \".\"\n[attributes]\n"
                      "attribute_table = [{ code = \"I\", on_sequence = \"<i>\" }]\n"
                      "figure_caption_attributes = \"I\"\n"));
  EXPECT_EQ(own.attribute_table[0], (AttributeEntry{'I', "<i>", ""}));
  EXPECT_EQ(own.attribute_table[1].code, 0);
  EXPECT_EQ(own.heading_attributes[0], AttributeSet{});
  EXPECT_EQ(own.toc_entry_attributes[0], AttributeSet{});
  // The block is not resolved here, so the set is compared by its code letter.
  EXPECT_EQ(own.figure_caption_attributes, ConfigBuilder::set_of("I"));
  // Only the attribute sets lose their defaults to a table of one's own; other fields keep them.
  EXPECT_EQ(own.toc_depth, default_config().toc_depth);
}

TEST(KelvidorCfg, WarnsAboutSettingsAlmostNeverMeant) {
  // The defaults give no warning, so whatever a case below reports comes from its own change.
  EXPECT_EQ(config_warnings(default_config()), std::vector<std::string>{});
  struct Case {
    const char* what;
    void (*change)(ConfigBlock&);
    std::vector<std::string> warnings;
  };
  // Cases sit on both sides of a limit. Three lines hold the heading, the blank line and one entry
  // and give a warning, while four leave room for a second entry and give none; depth 0 warns and
  // depth 1 does not.
  const Case cases[] = {
      {"depth 0",
       [](ConfigBlock& c) { c.toc_depth = 0; },
       {"toc.toc_depth = 0: the table of contents lists no heading"}},
      {"negative depth",
       [](ConfigBlock& c) { c.toc_depth = -1; },
       {"toc.toc_depth = -1: the table of contents lists no heading"}},
      {"depth 1", [](ConfigBlock& c) { c.toc_depth = 1; }, {}},
      {"three lines",
       [](ConfigBlock& c) { c.figure_list_lines_per_page = 3; },
       {"pages.figure_list_lines_per_page = 3: every page holds its heading, a blank line and one "
        "entry at most"}},
      {"four lines", [](ConfigBlock& c) { c.table_list_lines_per_page = 4; }, {}},
      {"empty line end",
       [](ConfigBlock& c) { c.line_end.clear(); },
       {"listings.line_end = \"\": the lines of the listing files run together"}},
      {"label ending in a digit",
       [](ConfigBlock& c) { c.table_label = "Tab2"; },
       {"tables.table_label = \"Tab2\": its last character runs into the number in the list"}},
      {"label ending in a blank or a letter", [](ConfigBlock& c) { c.figure_label = "Fig. "; }, {}},
      {"suffix a digit",
       [](ConfigBlock& c) { c.figure_number_suffix = '0'; },
       {"figures.figure_number_suffix = \"0\": it runs into the number of the caption"}},
      {"suffix a letter",
       [](ConfigBlock& c) { c.table_number_suffix = 'a'; },
       {"tables.table_number_suffix = \"a\": it runs into the number of the caption"}},
      {"all at once",
       [](ConfigBlock& c) {
         // Several settings go wrong together, to show that one warning does not hide another and
         // to pin their order.
         c.toc_depth = 0;
         c.toc_lines_per_page = 1;
         c.line_end.clear();
       },
       {"toc.toc_depth = 0: the table of contents lists no heading",
        "pages.toc_lines_per_page = 1: every page holds its heading, a blank line and one entry "
        "at most",
        "listings.line_end = \"\": the lines of the listing files run together"}},
  };
  for (const Case& c : cases) {
    ConfigBlock config = default_config();
    c.change(config);
    EXPECT_EQ(config_warnings(config), c.warnings) << c.what;
  }
}

// The generated tables of docs/configuration.md are what the table of fields says.
TEST(KelvidorCfg, DocumentationTablesAreCurrent) {
  const std::string path = std::string(KELVIDOR_SOURCE_DIR) + "/docs/configuration.md";
  // Read in binary so that line ends stay as they are in the file and the comparison is byte for
  // byte. A file that cannot be opened reads as an empty text.
  std::ifstream in(path, std::ios::binary);
  const std::string document(std::istreambuf_iterator<char>(in), {});
  const std::optional<std::string> regenerated = regenerate_docs(document);
  ASSERT_TRUE(regenerated.has_value()) << path << " lacks its generated-part markers";
  EXPECT_EQ(*regenerated, document)
      << "run: build/dev/tools/kelvidor-cfg/config_docs docs/configuration.md";
  // Every key of the settings is in it, with its default.
  for (const ConfigField& field : kConfigFields) {
    // Fields without a group are not keys of the settings, so the document need not list them.
    if (field.group.empty()) continue;
    // Looks for a whole table cell, so a mention of the key in the prose is not enough.
    EXPECT_NE(document.find("| `" + std::string(field.name) + "` |"), std::string::npos)
        << field.name;
  }
  // The prose names no key that the table does not hold, so a renamed key cannot stay
  // behind in it: every `name_with_underscores` is a key, a part of an entry or a style.
  const std::regex name("`([a-z0-9]+(_[a-z0-9]+)+)`");
  // The iterator refers to both the document and the regex without copying them, so both must stay
  // alive and unchanged through the loop.
  for (auto it = std::sregex_iterator(document.begin(), document.end(), name);
       it != std::sregex_iterator(); ++it) {
    // Group 1 is the name without its backquotes.
    const std::string word = (*it)[1];
    const bool known =
        find_config_field(word) != nullptr ||
        std::find(kStyleNames.begin(), kStyleNames.end(), word) != kStyleNames.end() ||
        word == layout::kOnSequence.name || word == layout::kOffSequence.name;
    EXPECT_TRUE(known) << "docs/configuration.md names `" << word << "`";
  }
}

// "a.a.a" of `parts` parts.
std::string dotted_key(std::size_t parts) {
  // Starts with one part and adds the rest, so 3 gives "a.a.a".
  std::string key = "a";
  for (std::size_t i = 1; i < parts; ++i) key += ".a";
  return key;
}

TEST(KelvidorCfg, BadInputGivesPositionedErrorsAndNoBlock) {
  // The limit is tried from both sides: keys of 65 parts are refused with this message, while one
  // of 64 gets past the depth check and fails only as an unknown key.
  const std::string deep_key =
      "a key of more than 64 dotted parts; settings tables nest far less deep";
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const std::string lead = "[markers]\nlead_in_1 = \".\"\n";
  const std::string table = "[attributes]\nattribute_table = [{ code = \"B\" }]\n";
  // Lines and columns count from 1. An unknown key is reported where the key begins and a bad
  // value where the value begins: in `toc_depth = "3"` the key and " = " take 12 columns, so the
  // error is at column 13.
  const Case cases[] = {
      {"syntax", lead + "[toc\n", "s.toml:3:5: error: "},
      {"unknown key", lead + "lead_in_4 = \".\"\n",
       "s.toml:3:1: error: unknown key markers.lead_in_4; did you mean markers.lead_in_1?"},
      {"mistyped key", lead + "[toc]\ntoc_dept = 2\n",
       "s.toml:4:1: error: unknown key toc.toc_dept; did you mean toc.toc_depth?"},
      {"key in another table", lead + "[toc]\nfigure_label = \"Fig.\"\n",
       "s.toml:4:1: error: unknown key toc.figure_label; did you mean figures.figure_label?"},
      {"unknown key near none", lead + "[toc]\ncolour = 2\n",
       "s.toml:4:1: error: unknown key toc.colour"},
      {"unknown table", lead + "[paper]\nsize = 1\n",
       "s.toml:3:2: error: unknown table [paper]; the tables are markers, attributes, levels, "
       "toc, figures, tables, pages and listings"},
      {"group that is not a table", "toc = 1\n" + lead,
       "s.toml:1:7: error: toc must be a table, not an integer"},
      {"unknown key in an entry",
       lead + "[attributes]\nattribute_table = [{ code = \"B\", on = \"\" }]\n",
       "s.toml:4:34: error: unknown key on in attributes.attribute_table entry 1"},
      {"mistyped key in an entry",
       lead + "[attributes]\nattribute_table = [{ code = \"B\", on_sequense = \"\" }]\n",
       "s.toml:4:34: error: unknown key on_sequense in attributes.attribute_table entry 1; "
       "did you mean on_sequence?"},
      {"integer as text", lead + "[toc]\ntoc_depth = \"3\"\n",
       "s.toml:4:13: error: toc.toc_depth must be an integer, not a string"},
      {"switch as integer", lead + "[toc]\ntoc_indent = 1\n",
       "s.toml:4:14: error: toc.toc_indent must be a boolean (true or false), not an integer"},
      {"above 16 bits", lead + "[pages]\ntoc_lines_per_page = 32768\n",
       "s.toml:4:22: error: pages.toc_lines_per_page = 32768 is outside the 16-bit range "
       "-32768 to 32767"},
      {"below 16 bits", lead + "[toc]\ntoc_text_column = -32769\n",
       "s.toml:4:19: error: toc.toc_text_column = -32769 is outside the 16-bit range -32768 to "
       "32767"},
      {"label too long", lead + "[figures]\nfigure_label = \"" + std::string(26, 'F') + "\"\n",
       "s.toml:4:16: error: figures.figure_label is 26 characters long; at most 25 fit"},
      {"heading too long",
       lead + "[listings]\ntoc_page_heading = \"" + std::string(81, '-') + "\"\n",
       "s.toml:4:20: error: listings.toc_page_heading is 81 characters long; at most 80 fit"},
      {"line end too long", lead + "[listings]\nline_end = \"\\r\\n\\n\"\n",
       "s.toml:4:12: error: listings.line_end is 3 characters long; at most 2 fit"},
      {"on-sequence too long",
       lead + "[attributes]\nattribute_table = [{ code = \"B\", "
              "on_sequence = \"12345678901\" }]\n",
       "s.toml:4:48: error: attributes.attribute_table entry 1 on_sequence is 11 characters "
       "long; at most 10 fit"},
      {"off-sequence too long",
       lead + "[attributes]\nattribute_table = [{ code = \"B\", "
              "off_sequence = \"123456789012\" }]\n",
       "s.toml:4:49: error: attributes.attribute_table entry 1 off_sequence is 12 characters "
       "long; at most 11 fit"},
      {"character too wide", lead + "[tables]\ntable_label = \"\\u20ac\"\n",
       "s.toml:4:15: error: tables.table_label holds the character U+20AC, which is not a single "
       "byte (U+0000 to U+00FF)"},
      {"0 byte", lead + "[tables]\ntable_label = \"a\\u0000b\"\n",
       "s.toml:4:15: error: tables.table_label cannot hold a 0 byte"},
      {"two characters", lead + "[figures]\nfigure_number_suffix = \":-\"\n",
       "s.toml:4:24: error: figures.figure_number_suffix must be one character or \"\", not 2"},
      {"table code a digit", lead + "[attributes]\nattribute_table = [{ code = \"1\" }]\n",
       "s.toml:4:29: error: attributes.attribute_table entry 1 code '1' is not a letter A-Z or "
       "a-z"},
      {"repeated code",
       lead + "[attributes]\nattribute_table = [{ code = \"B\" }, { code = \"B\" }]\n",
       "s.toml:4:45: error: attributes.attribute_table entry 2 code 'B' repeats entry 1, so no "
       "set could reach it"},
      {"set code the table lacks", lead + table + "figure_caption_attributes = \"Bb\"\n",
       "s.toml:5:29: error: attributes.figure_caption_attributes names code 'b', which "
       "attributes.attribute_table does not hold"},
      {"set code a digit", lead + table + "heading_attributes = [\"\", \"B2\"]\n",
       "s.toml:5:27: error: attributes.heading_attributes (level 2) names '2', which is not a "
       "letter A-Z or a-z"},
      {"sixteen attributes",
       lead + "[attributes]\nattribute_table = [" +
           [] {
             std::string entries;
             // Makes the entries A to P, one more than fit. The letters differ so that no repeated
             // code adds an error of its own, and TOML allows the comma left after the last entry.
             for (char c = 'A'; c < 'A' + 16; ++c) entries += std::string("{code=\"") + c + "\"},";
             return entries;
           }() +
           "]\n",
       "s.toml:4:19: error: attributes.attribute_table has 16 entries; at most 15 fit"},
      {"seven codes", lead + table + "toc_page_heading_attributes = \"BBBBBBB\"\n",
       "s.toml:5:31: error: attributes.toc_page_heading_attributes names 7 codes; at most 6 fit"},
      {"ten levels of styles", lead + "[levels]\nlevel_styles = [{},{},{},{},{},{},{},{},{},{}]\n",
       "s.toml:4:16: error: levels.level_styles has 10 entries; there are only 9 levels"},
      {"ten levels of sets",
       lead + "[attributes]\ntoc_entry_attributes = [\"\",\"\",\"\",\"\","
              "\"\",\"\",\"\",\"\",\"\",\"\"]\n",
       "s.toml:4:24: error: attributes.toc_entry_attributes has 10 entries; there are only 9 "
       "levels"},
      {"style name", lead + "[levels]\nlevel_styles = [{ style = \"roman\" }]\n",
       "s.toml:4:27: error: levels.level_styles (level 1) style \"roman\" is not decimal, "
       "upper_roman, lower_roman, upper_alpha or lower_alpha"},
      {"empty first lead-in", "[markers]\nlead_in_1 = \"\"\n",
       "s.toml:2:13: error: markers.lead_in_1 is required: every marker begins with it"},
      {"first lead-in of the wrong type", "[markers]\nlead_in_1 = 5\n",
       "s.toml:2:13: error: markers.lead_in_1 must be a string, not an integer"},
      {"markers without a first lead-in", "[toc]\n[markers]\nlead_in_2 = \".\"\n",
       "s.toml:2:1: error: markers.lead_in_1 is required: every marker begins with it"},
      {"no first lead-in", "[toc]\ntoc_depth = 1\n",
       "s.toml:1:1: error: markers.lead_in_1 is required: every marker begins with it"},
      {"third lead-in without a second", lead + "lead_in_2 = \"\"\nlead_in_3 = \"x\"\n",
       "s.toml:4:13: error: markers.lead_in_3 is set but lead_in_2 is empty, so it would never "
       "be used"},
      // Keys deep enough to overflow the parser's stack are refused before it runs.
      {"deep table header", lead + "[" + dotted_key(50000) + "]\n",
       "s.toml:3:2: error: " + deep_key},
      {"deep key of a value", lead + "  " + dotted_key(65) + " = 1\n",
       "s.toml:3:3: error: " + deep_key},
      {"deep key in an inline table", lead + "x = { y = 1, " + dotted_key(65) + " = 2 }\n",
       "s.toml:3:14: error: " + deep_key},
      {"dots in strings and comments are no key's",
       lead + dotted_key(64) + " = [\"\\\"" + dotted_key(100) + "\", '''\n" + dotted_key(100) +
           "'''] # " + dotted_key(100) + "\n",
       "s.toml:3:1: error: unknown key markers.a"},
  };
  for (const Case& c : cases) {
    const CompileResult result = compile_settings(c.text, "s.toml");
    EXPECT_FALSE(result.block.has_value()) << c.what;
    // Exactly one error is expected, so a fault must not set off others: a lead_in_1 of the wrong
    // type, for example, is not also reported as missing. The test stops on a mismatch because
    // errors[0] is read next.
    ASSERT_EQ(result.errors.size(), 1u)
        << c.what << ": " << ::testing::PrintToString(result.errors);
    // For a syntax error only the position and the "error: " prefix are compared, leaving the
    // wording after it open. The conversion to std::string makes this compare characters and not
    // pointers.
    if (std::string(c.what) == "syntax") {
      EXPECT_EQ(result.errors[0].substr(0, c.error.size()), c.error) << result.errors[0];
    } else {
      EXPECT_EQ(result.errors[0], c.error) << c.what;
    }
  }
}

TEST(KelvidorCfg, ReportsEveryErrorOfAFileInItsOrder) {
  const CompileResult result = compile_settings(
      "[pages]\ntoc_lines_per_page = 1e3\n[toc]\ntoc_depth = true\n[markers]\nlead_in_2 = 0\n",
      "s.toml");
  EXPECT_FALSE(result.block.has_value());
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{
                "s.toml:2:22: error: pages.toc_lines_per_page must be an integer, not a float",
                "s.toml:4:13: error: toc.toc_depth must be an integer, not a boolean",
                "s.toml:5:1: error: markers.lead_in_1 is required: every marker begins with it",
                "s.toml:6:13: error: markers.lead_in_2 must be a string, not an integer"}));
}

// The complete example in the documentation is the example book's settings.
TEST(KelvidorCfg, DocumentationExampleIsTheExampleBooksSettings) {
  // A missing file gives an empty text, which still fails the test: the document would have no
  // example, and empty settings lack the required lead_in_1.
  auto read = [](const std::string& name) {
    std::ifstream in(std::string(KELVIDOR_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string document = read("docs/configuration.md");
  // Takes the first TOML block in the document, so another one placed before the complete example
  // would be compared in its stead.
  const std::size_t begin = document.find("```toml\n");
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = document.find("```\n", begin + 8);
  ASSERT_NE(end, std::string::npos);
  // The opening fence with its line end is 8 characters long. With begin at 100 and end at 160,
  // the example is the 52 characters from 108.
  const std::string example = document.substr(begin + 8, end - begin - 8);
  // Compares the compiled blocks and not the texts, so comments and layout may differ between the
  // two.
  EXPECT_EQ(compile_or_fail(example), compile_or_fail(read("examples/VRX.toml")));
}

}  // namespace
}  // namespace kelvidor::cfg
