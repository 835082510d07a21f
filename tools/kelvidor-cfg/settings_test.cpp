#include "settings.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/attributes.hpp"
#include "config/config_layout.hpp"

namespace kelvidor::cfg {
namespace {

std::string codes_of(const AttributeSet& set) {
  std::string letters;
  for (unsigned char c : set.codes) {
    if (c == 0) break;
    letters.push_back(static_cast<char>(c));
  }
  return letters;
}

// What find_attribute can reach: for each letter code, the first entry that has it,
// in table order, up to the first 0 code.
std::vector<AttributeEntry> reachable(const ConfigBlock& config) {
  std::vector<AttributeEntry> entries;
  for (const AttributeEntry& entry : config.attribute_table) {
    if (entry.code == 0) break;
    if (find_attribute(config, entry.code) == &entry - config.attribute_table.data()) {
      entries.push_back(entry);
    }
  }
  return entries;
}

// The fields as the program reads them: the reachable part of the attribute table, the
// codes of each set up to the first 0, the switches by their meaning, the third
// lead-in only when there is a second.
void expect_same_reading(const ConfigBlock& a, const ConfigBlock& b) {
  const std::vector<AttributeEntry> entries_a = reachable(a);
  const std::vector<AttributeEntry> entries_b = reachable(b);
  ASSERT_EQ(entries_a.size(), entries_b.size());
  for (std::size_t i = 0; i < entries_a.size(); ++i) {
    EXPECT_EQ(entries_a[i].code, entries_b[i].code) << "entry " << i;
    EXPECT_EQ(entries_a[i].on_sequence, entries_b[i].on_sequence) << i;
    EXPECT_EQ(entries_a[i].off_sequence, entries_b[i].off_sequence) << i;
  }
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(codes_of(a.toc_entry_attributes[i]), codes_of(b.toc_entry_attributes[i])) << i;
    EXPECT_EQ(codes_of(a.heading_attributes[i]), codes_of(b.heading_attributes[i])) << i;
    EXPECT_EQ(a.level_styles[i].separator, b.level_styles[i].separator) << i;
    EXPECT_EQ(a.level_styles[i].style, b.level_styles[i].style) << i;
  }
  EXPECT_EQ(codes_of(a.toc_page_heading_attributes), codes_of(b.toc_page_heading_attributes));
  EXPECT_EQ(codes_of(a.figure_list_page_heading_attributes),
            codes_of(b.figure_list_page_heading_attributes));
  EXPECT_EQ(codes_of(a.table_list_page_heading_attributes),
            codes_of(b.table_list_page_heading_attributes));
  EXPECT_EQ(codes_of(a.figure_caption_attributes), codes_of(b.figure_caption_attributes));
  EXPECT_EQ(codes_of(a.table_caption_attributes), codes_of(b.table_caption_attributes));
  EXPECT_EQ(a.toc_depth, b.toc_depth);
  EXPECT_EQ(a.toc_indent != 0, b.toc_indent != 0);
  EXPECT_EQ(a.toc_full_number != 0, b.toc_full_number != 0);
  EXPECT_EQ(a.chapter_page_numbering == 1, b.chapter_page_numbering == 1);
  EXPECT_EQ(a.figures_by_chapter == 1, b.figures_by_chapter == 1);
  EXPECT_EQ(a.tables_by_chapter == 1, b.tables_by_chapter == 1);
  EXPECT_EQ(a.toc_lines_per_page, b.toc_lines_per_page);
  EXPECT_EQ(a.figure_list_lines_per_page, b.figure_list_lines_per_page);
  EXPECT_EQ(a.table_list_lines_per_page, b.table_list_lines_per_page);
  EXPECT_EQ(a.toc_text_column, b.toc_text_column);
  EXPECT_EQ(a.figure_number_suffix, b.figure_number_suffix);
  EXPECT_EQ(a.table_number_suffix, b.table_number_suffix);
  EXPECT_EQ(a.toc_page_heading, b.toc_page_heading);
  EXPECT_EQ(a.figure_list_page_heading, b.figure_list_page_heading);
  EXPECT_EQ(a.table_list_page_heading, b.table_list_page_heading);
  EXPECT_EQ(a.figure_label, b.figure_label);
  EXPECT_EQ(a.table_label, b.table_label);
  EXPECT_EQ(a.line_end, b.line_end);
  EXPECT_EQ(a.lead_in_1, b.lead_in_1);
  EXPECT_EQ(a.lead_in_2, b.lead_in_2);
  if (a.lead_in_2 != 0) {
    EXPECT_EQ(a.lead_in_3, b.lead_in_3);
  }
  EXPECT_EQ(b.signature, kConfigSignature);
}

Block compile_or_fail(const std::string& text) {
  const CompileResult result = compile_settings(text, "s.toml");
  EXPECT_TRUE(result.block.has_value());
  for (const std::string& error : result.errors) ADD_FAILURE() << error;
  return result.block.value_or(Block{});
}

void set_codes(AttributeSet& set, std::string_view letters) {
  for (std::size_t i = 0; i < letters.size(); ++i) set.codes[i] = static_cast<unsigned char>(letters[i]);
}

// Every field away from its default, with odd values where the format allows them.
ConfigBlock unusual_config() {
  ConfigBlock config;
  for (std::size_t i = 0; i < config.attribute_table.size(); ++i) {
    const auto code = static_cast<unsigned char>(i % 2 == 0 ? 'A' + i : 'z' - i);
    config.attribute_table[i] = {code, std::string(1, static_cast<char>(0x80 + i)) + "\"\\",
                                 "off" + std::to_string(i)};
  }
  config.attribute_table[3].on_sequence = "\x1b[1;31;4mX";                     // fills its 10 bytes
  config.attribute_table[3].off_sequence = "\x01\x02\x7f\xff\t\n\r\b\f\x1a!";  // all 11
  for (std::size_t i = 0; i < 9; ++i) {
    set_codes(config.toc_entry_attributes[i], std::string(i % 6 + 1, 'A'));
    set_codes(config.heading_attributes[i], i == 8 ? "ACEGIy" : "y");
    config.level_styles[i] = {static_cast<unsigned char>(i == 0 ? 0xB7 : '-' + i),
                              static_cast<NumberStyle>(i < 5 ? 4 - i : 0x70 + i)};
  }
  config.level_styles[8].style = static_cast<NumberStyle>(-3);
  set_codes(config.toc_page_heading_attributes, "C");
  set_codes(config.figure_list_page_heading_attributes, "Ew");
  set_codes(config.table_list_page_heading_attributes, "GGGGGG");
  set_codes(config.figure_caption_attributes, "I");
  set_codes(config.table_caption_attributes, "KAy");
  config.toc_depth = -32768;
  config.toc_indent = 2;
  config.toc_full_number = -1;
  config.chapter_page_numbering = 1;
  config.figures_by_chapter = 2;  // on only when exactly 1, so this reads as off
  config.tables_by_chapter = 1;
  config.toc_lines_per_page = 32767;
  config.figure_list_lines_per_page = 7;
  config.table_list_lines_per_page = -9;
  config.toc_text_column = 300;
  config.figure_number_suffix = 0xE9;
  config.table_number_suffix = '"';
  config.toc_page_heading = std::string(80, '=');
  config.figure_list_page_heading = "Figures \\ and \"quotes\"";
  config.table_list_page_heading =
      "\x1b"
      "Tables\x9b";
  config.figure_label = std::string(25, 'F');
  config.table_label = "Tab.";
  config.line_end = "\n\r";
  config.lead_in_1 = '\\';
  config.lead_in_2 = 0x7F;
  config.lead_in_3 = '"';
  return config;
}

TEST(KelvidorCfg, InitCompileDumpCompileGivesTheSameBytes) {
  const std::string init = write_settings(default_config(), "# defaults\n");
  const Block first = compile_or_fail(init);
  const std::string dumped = write_settings(decode_config_block(first), "");
  const Block second = compile_or_fail(dumped);
  EXPECT_EQ(first, second);
  // The defaults are a working configuration: a signature and resolvable sets.
  ConfigBlock loaded = decode_config_block(first);
  EXPECT_TRUE(has_config_signature(first));
  EXPECT_NO_THROW(resolve_attribute_sets(loaded));
  EXPECT_EQ(loaded.lead_in_1, '.');
  EXPECT_EQ(loaded.line_end, "\r\n");
}

TEST(KelvidorCfg, DumpOfEveryFieldAwayFromItsDefaultCompilesToTheSameReading) {
  const Block original = encode_config_block(unusual_config());
  const ConfigBlock decoded = decode_config_block(original);
  const std::string dumped = write_settings(decoded, "");
  const Block compiled = compile_or_fail(dumped);
  expect_same_reading(decoded, decode_config_block(compiled));
  // The odd switch values come back as what they mean.
  EXPECT_EQ(decode_config_block(compiled).toc_indent, 1);
  EXPECT_EQ(decode_config_block(compiled).figures_by_chapter, 0);
}

TEST(KelvidorCfg, DumpLeavesOutWhatTheProgramNeverReaches) {
  ConfigBlock config;
  config.attribute_table[0] = {'B', "<b>", "</b>"};
  config.attribute_table[1] = {'1', "<1>", "</1>"};    // not a letter: never found
  config.attribute_table[2] = {'B', "<b2>", "</b2>"};  // a repeat: never found
  config.attribute_table[3] = {'U', "<u>", "</u>"};
  config.attribute_table[5] = {'X', "<x>", "</x>"};  // after the end of the table
  set_codes(config.heading_attributes[0], "UB");
  config.lead_in_1 = '#';
  config.lead_in_3 = '%';  // never consulted without a second lead-in character
  const std::string dumped = write_settings(config, "");
  ConfigBlock compiled = decode_config_block(compile_or_fail(dumped));
  resolve_attribute_sets(compiled);
  const AttributeSet& set = compiled.heading_attributes[0];
  EXPECT_EQ(compiled.attribute_table[static_cast<unsigned char>(set.entries[0])].on_sequence, "<u>");
  EXPECT_EQ(compiled.attribute_table[static_cast<unsigned char>(set.entries[1])].on_sequence, "<b>");
  EXPECT_EQ(find_attribute(compiled, 'X'), kNoAttribute);
  EXPECT_EQ(compiled.attribute_table[2].code, 0);
  EXPECT_EQ(compiled.lead_in_3, 0);
}

TEST(KelvidorCfg, EncoderWritesEachFieldWhereTheDecoderReadsIt) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 random(1136);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int round = 0; round < 20; ++round) {
    Block noise;
    for (unsigned char& byte : noise) byte = static_cast<unsigned char>(random());
    const ConfigBlock decoded = decode_config_block(noise);
    const Block encoded = encode_config_block(decoded);
    expect_same_reading(decoded, decode_config_block(encoded));
    EXPECT_TRUE(has_config_signature(encoded));
    // Bytes nothing reads are written as 0.
    for (std::size_t offset : {0u, 1u, 700u, 747u, 786u, 805u, 1109u, 1132u, 1135u}) {
      EXPECT_EQ(encoded[offset], 0) << offset;
    }
  }
}

// Random configurations of every kind the compiler accepts, odd table entries and
// switch values included: dump and compile again must read the same.
TEST(KelvidorCfg, DumpOfRandomConfigurationsCompilesToTheSameReading) {
  std::mt19937 random(2026);  // NOLINT(cert-msc32-c,cert-msc51-cpp): repeatable failures
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto bytes = [&](std::size_t most) {
    std::string text(below(most + 1), ' ');
    for (char& c : text) c = static_cast<char>(1 + below(255));
    return text;
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int round = 0; round < 200; ++round) {
    ConfigBlock config;
    std::string codes;
    const std::size_t entries = below(16);
    for (std::size_t i = 0; i < entries; ++i) {
      // Now and then a digit or a repeated code, which no set can reach.
      auto code = static_cast<unsigned char>(letters[below(letters.size())]);
      if (below(8) == 0) code = '7';
      config.attribute_table[i] = {code, bytes(10), bytes(11)};
      if (code != '7' && codes.find(static_cast<char>(code)) == std::string::npos) {
        codes.push_back(static_cast<char>(code));
      }
    }
    auto random_set = [&](AttributeSet& set) {
      if (codes.empty()) return;
      const std::size_t count = below(7);
      for (std::size_t i = 0; i < count; ++i) set.codes[i] = static_cast<unsigned char>(codes[below(codes.size())]);
    };
    for (std::size_t i = 0; i < 9; ++i) {
      random_set(config.toc_entry_attributes[i]);
      random_set(config.heading_attributes[i]);
      config.level_styles[i] = {static_cast<unsigned char>(below(256)),
                                static_cast<NumberStyle>(below(256))};
    }
    for (AttributeSet* set :
         {&config.toc_page_heading_attributes, &config.figure_list_page_heading_attributes,
          &config.table_list_page_heading_attributes, &config.figure_caption_attributes,
          &config.table_caption_attributes}) {
      random_set(*set);
    }
    for (std::int16_t* field :
         {&config.toc_depth, &config.toc_indent, &config.toc_full_number,
          &config.chapter_page_numbering, &config.figures_by_chapter, &config.tables_by_chapter,
          &config.toc_lines_per_page, &config.figure_list_lines_per_page,
          &config.table_list_lines_per_page, &config.toc_text_column}) {
      *field = static_cast<std::int16_t>(below(4) == 0 ? below(3) : random());
    }
    for (unsigned char* field : {&config.figure_number_suffix, &config.table_number_suffix,
                                 &config.lead_in_2, &config.lead_in_3}) {
      *field = static_cast<unsigned char>(below(256));
    }
    config.lead_in_1 = static_cast<unsigned char>(1 + below(255));
    config.toc_page_heading = bytes(80);
    config.figure_list_page_heading = bytes(80);
    config.table_list_page_heading = bytes(80);
    config.figure_label = bytes(25);
    config.table_label = bytes(25);
    config.line_end = bytes(2);

    const ConfigBlock decoded = decode_config_block(encode_config_block(config));
    const std::string dumped = write_settings(decoded, "");
    const CompileResult result = compile_settings(dumped, "dump.toml");
    ASSERT_TRUE(result.block.has_value()) << ::testing::PrintToString(result.errors) << dumped;
    ConfigBlock compiled = decode_config_block(*result.block);
    expect_same_reading(decoded, compiled);
    // Every set resolves to entries with the same sequences as in the original.
    ConfigBlock original = decoded;
    resolve_attribute_sets(original);
    resolve_attribute_sets(compiled);
    for (std::size_t i = 0; i < 9; ++i) {
      for (std::size_t k = 0; k < 5; ++k) {
        const std::int8_t a = original.heading_attributes[i].entries[k];
        const std::int8_t b = compiled.heading_attributes[i].entries[k];
        ASSERT_EQ(a == kNoAttribute, b == kNoAttribute);
        if (a == kNoAttribute) break;
        EXPECT_EQ(original.attribute_table[static_cast<unsigned char>(a)].on_sequence,
                  compiled.attribute_table[static_cast<unsigned char>(b)].on_sequence);
        EXPECT_EQ(original.attribute_table[static_cast<unsigned char>(a)].off_sequence,
                  compiled.attribute_table[static_cast<unsigned char>(b)].off_sequence);
      }
    }
  }
}

TEST(KelvidorCfg, TextsReadEveryByteBack) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(quote_bytes("a\"b\\c\x1b\x7f\xff\r\n"), "\"a\\\"b\\\\c\\u001B\\u007F\\u00FF\\r\\n\"");
  for (std::size_t at = 0; at < all.size(); at += 80) {
    const std::string piece = all.substr(at, 80);
    const Block block = compile_or_fail(
        "[markers]\nlead_in_1 = \".\"\n[listings]\n"
        "toc_page_heading = " +
        quote_bytes(piece) + "\n");
    EXPECT_EQ(decode_config_block(block).toc_page_heading, piece);
  }
  // Written without escapes, a character up to U+00FF is its byte as well.
  const Block latin = compile_or_fail("[markers]\nlead_in_1 = \"\xc2\xa7\"\n");
  EXPECT_EQ(decode_config_block(latin).lead_in_1, 0xA7);
}

TEST(KelvidorCfg, KeysLeftOutAreZero) {
  const ConfigBlock config = decode_config_block(compile_or_fail("[markers]\nlead_in_1 = \"#\"\n"));
  EXPECT_EQ(config.lead_in_1, '#');
  EXPECT_EQ(config.lead_in_2, 0);
  EXPECT_EQ(config.toc_depth, 0);
  EXPECT_EQ(config.attribute_table[0].code, 0);
  EXPECT_EQ(config.level_styles[8].separator, 0);
  EXPECT_EQ(config.line_end, "");
}

TEST(KelvidorCfg, BadInputGivesPositionedErrorsAndNoBlock) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const std::string lead = "[markers]\nlead_in_1 = \".\"\n";
  const std::string table = "[attributes]\nattribute_table = [{ code = \"B\" }]\n";
  const Case cases[] = {
      {"syntax", lead + "[toc\n", "s.toml:3:5: error: "},
      {"unknown key", lead + "lead_in_4 = \".\"\n",
       "s.toml:3:1: error: unknown key markers.lead_in_4"},
      {"unknown table", lead + "[paper]\nsize = 1\n",
       "s.toml:3:2: error: unknown table [paper]; the tables are markers, attributes, levels, "
       "toc, figures, tables, pages and listings"},
      {"group that is not a table", "toc = 1\n" + lead,
       "s.toml:1:7: error: toc must be a table, not an integer"},
      {"unknown key in an entry",
       lead + "[attributes]\nattribute_table = [{ code = \"B\", on = \"\" }]\n",
       "s.toml:4:34: error: unknown key on in attributes.attribute_table entry 1"},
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
             for (char c = 'A'; c < 'A' + 16; ++c) entries += std::string("{code=\"") + c + "\"},";
             return entries;
           }() +
           "]\n",
       "s.toml:4:19: error: attributes.attribute_table has 16 entries; at most 15 fit"},
      {"seven codes", lead + table + "toc_page_heading_attributes = \"BBBBBBB\"\n",
       "s.toml:5:31: error: attributes.toc_page_heading_attributes names 7 codes; at most 6 fit"},
      {"ten levels of styles", lead + "[levels]\nlevel_styles = [{},{},{},{},{},{},{},{},{},{}]\n",
       "s.toml:4:16: error: levels.level_styles has 10 entries; there are only nine levels"},
      {"ten levels of sets",
       lead + "[attributes]\ntoc_entry_attributes = [\"\",\"\",\"\",\"\","
              "\"\",\"\",\"\",\"\",\"\",\"\"]\n",
       "s.toml:4:24: error: attributes.toc_entry_attributes has 10 entries; there are only nine "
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
      {"third lead-in without a second", lead + "lead_in_3 = \"x\"\n",
       "s.toml:3:13: error: markers.lead_in_3 is set but lead_in_2 is empty, so it would never "
       "be used"},
  };
  for (const Case& c : cases) {
    const CompileResult result = compile_settings(c.text, "s.toml");
    EXPECT_FALSE(result.block.has_value()) << c.what;
    ASSERT_EQ(result.errors.size(), 1u)
        << c.what << ": " << ::testing::PrintToString(result.errors);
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

}  // namespace
}  // namespace kelvidor::cfg
