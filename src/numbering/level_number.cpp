#include "numbering/level_number.hpp"

#include <cstdio>

#include "common/messages.hpp"

namespace kelvidor {

// Written out rather than computed: the texts are constants of the program.
// One row per ten values (the eighties in two halves).
// clang-format off
const char* const kRomanTable[100] = {
    "0", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX",
    "X", "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX",
    "XX", "XXI", "XXII", "XXIII", "XXIV", "XXV", "XXVI", "XXVII", "XXVIII", "XXIX",
    "XXX", "XXXI", "XXXII", "XXXIII", "XXXIV", "XXXV", "XXXVI", "XXXVII", "XXXVIII", "XXXIX",
    "XL", "XLI", "XLII", "XLIII", "XLIV", "XLV", "XLVI", "XLVII", "XLVIII", "XLIX",
    "L", "LI", "LII", "LIII", "LIV", "LV", "LVI", "LVII", "LVIII", "LIX",
    "LX", "LXI", "LXII", "LXIII", "LXIV", "LXV", "LXVI", "LXVII", "LXVIII", "LXIX",
    "LXX", "LXXI", "LXXII", "LXXIII", "LXXIV", "LXXV", "LXXVI", "LXXVII", "LXXVIII", "LXXIX",
    "LXXX", "LXXXI", "LXXXII", "LXXXIII", "LXXXIV",
    "LXXXV", "LXXXVI", "LXXXVII", "LXXXVIII", "LXXXIX",
    "XC", "XCI", "XCII", "XCIII", "XCIV", "XCV", "XCVI", "XCVII", "XCVIII", "XCIX",
};

const char* const kAlphaTable[100] = {
    "0", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "AA", "AB", "AC",
    "AD", "AE", "AF", "AG", "AH", "AI", "AJ", "AK", "AL", "AM",
    "AN", "AO", "AP", "AQ", "AR", "AS", "AT", "AU", "AV", "AW",
    "AX", "AY", "AZ", "BA", "BB", "BC", "BD", "BE", "BF", "BG",
    "BH", "BI", "BJ", "BK", "BL", "BM", "BN", "BO", "BP", "BQ",
    "BR", "BS", "BT", "BU", "BV", "BW", "BX", "BY", "BZ", "CA",
    "CB", "CC", "CD", "CE", "CF", "CG", "CH", "CI", "CJ", "CK",
    "CL", "CM", "CN", "CO", "CP", "CQ", "CR", "CS", "CT", "CU",
};
// clang-format on

namespace {

std::string_view decimal_text(RunState& state, std::int16_t value) {
  (void)std::snprintf(state.number_text, sizeof state.number_text, "%d", static_cast<int>(value));
  return state.number_text;
}

std::string_view lower_case_text(RunState& state, const char* text) {
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    const char c = text[length];
    state.number_text[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  state.number_text[length] = '\0';
  return std::string_view(state.number_text, length);
}

}  // namespace

std::string_view format_level_number(RunState& state, const ConfigBlock& config, int level_index) {
  const std::int16_t value = state.level_counters[static_cast<std::size_t>(level_index)];
  const NumberStyle style = config.level_styles[static_cast<std::size_t>(level_index)].style;

  const bool roman = style == NumberStyle::UpperRoman || style == NumberStyle::LowerRoman;
  const bool alpha = style == NumberStyle::UpperAlpha || style == NumberStyle::LowerAlpha;
  // Decimal, a style byte without a meaning, and negative counters (which the tables
  // have no text for) all give the signed decimal text.
  if ((!roman && !alpha) || value < 0) return decimal_text(state, value);
  if (value > 99) {
    state.report(format_message(roman ? messages::kTooLargeForRoman : messages::kTooLargeForAlpha,
                                static_cast<int>(value)));
    return decimal_text(state, value);
  }
  const char* text = roman ? kRomanTable[value] : kAlphaTable[value];
  if (style == NumberStyle::LowerRoman || style == NumberStyle::LowerAlpha) {
    return lower_case_text(state, text);
  }
  return text;
}

}  // namespace kelvidor
