/*
 * Tests a configuration for values that are valid but spoil the output, and returns a line of text
 * for each. The checks run in a fixed order, which is also the order of the lines. The collector
 * finds the table entry of a field from its member pointer, so a warning shows key and value as
 * the settings writer would.
 */
#include "settings_warnings.hpp"

#include "config/config_fields.hpp"
#include "settings_writer.hpp"

namespace kelvidor::cfg {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

class Warnings {
 public:
  explicit Warnings(const ConfigBlock& config) : config_(config) {}

  // "toc.toc_depth = 0: why"
  void add(FieldMember member, const std::string& why) {
    // The result is dereferenced untested: each member handed to add must have an entry in the
    // field table.
    const ConfigField& field = *find_config_field(member);
    lines_.push_back(std::string(field.group) + "." + std::string(field.name) + " = " +
                     settings_value(field, config_, true) + ": " + why);
  }

  // Moves the lines out, so call it once, after the last add.
  std::vector<std::string> lines() { return std::move(lines_); }

 private:
  const ConfigBlock& config_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> config_warnings(const ConfigBlock& config) {
  Warnings warnings(config);
  if (config.toc_depth <= 0) {
    warnings.add(&ConfigBlock::toc_depth, "the table of contents lists no heading");
  }
  for (Int16Member lines :
       {&ConfigBlock::toc_lines_per_page, &ConfigBlock::figure_list_lines_per_page,
        &ConfigBlock::table_list_lines_per_page}) {
    if (config.*lines <= 3) {
      warnings.add(lines, "every page holds its heading, a blank line and one entry at most");
    }
  }
  if (config.line_end.empty()) {
    warnings.add(&ConfigBlock::line_end, "the lines of the listing files run together");
  }
  // In the lists the label stands right before the number, and in a caption the
  // suffix right after it; a digit there reads as part of the number.
  for (TextMember label : {&ConfigBlock::figure_label, &ConfigBlock::table_label}) {
    const std::string& text = config.*label;
    // back() is undefined on an empty string, so the test for one comes first.
    if (!text.empty() && is_digit(static_cast<unsigned char>(text.back()))) {
      warnings.add(label, "its last character runs into the number in the list");
    }
  }
  for (ByteMember suffix :
       {&ConfigBlock::figure_number_suffix, &ConfigBlock::table_number_suffix}) {
    // A suffix of 0 is neither digit nor letter and so draws no warning.
    const unsigned char c = config.*suffix;
    if (is_digit(c) || is_letter(c)) {
      warnings.add(suffix, "it runs into the number of the caption");
    }
  }
  return warnings.lines();
}

}  // namespace kelvidor::cfg
