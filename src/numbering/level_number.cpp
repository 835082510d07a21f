/*
 * Turns a signed 16-bit counter into decimal, roman or letter text. Roman and letter texts are
 * read from two tables indexed by the value itself; whatever the tables cannot answer falls back
 * to decimal. Text and message are separate steps: level_number_text prints nothing,
 * print_too_large prints without giving a text, and format_level_number runs one after the other.
 */
#include "numbering/level_number.hpp"

#include <fmt/format.h>

#include <string_view>

#include "base/messages.hpp"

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

// Letters count on past Z as two-letter texts: 26 is "Z", 27 "AA", 52 "AZ", 53 "BA" and 99 "CU".
// Entry 0 is "0", since there is no letter for it.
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

// Only A to Z are changed, so the "0" of entry 0 comes through as it is.
LevelText lower_case_text(const char* text) {
  LevelText result;
  for (; *text != '\0'; ++text) {
    const char c = *text;
    result.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

}  // namespace

// Does not look at the size of `value`: report_too_large has tested it against 99 before calling,
// and a direct call would print the message for a small value too.
bool print_too_large(std::int16_t value, NumberStyle style, Console& console) {
  const bool roman = style == NumberStyle::UpperRoman || style == NumberStyle::LowerRoman;
  const bool alpha = style == NumberStyle::UpperAlpha || style == NumberStyle::LowerAlpha;
  if (!roman && !alpha) return false;
  console.print(format_message(roman ? messages::kTooLargeForRoman : messages::kTooLargeForAlpha,
                               static_cast<int>(value)));
  return true;
}

LevelText level_number_text(std::int16_t value, NumberStyle style) {
  const bool roman = style == NumberStyle::UpperRoman || style == NumberStyle::LowerRoman;
  const bool alpha = style == NumberStyle::UpperAlpha || style == NumberStyle::LowerAlpha;
  // Decimal, a style byte without a meaning, and counters the tables have no text for
  // (negative ones, and those too large) all give the signed decimal text.
  if ((!roman && !alpha) || value < 0 || value > 99) {
    const fmt::format_int digits(value);
    return LevelText(std::string_view(digits.data(), digits.size()));
  }
  // The range test above keeps the index within the 100 entries; a change to the table size has to
  // change that test as well.
  const char* text = roman ? kRomanTable[value] : kAlphaTable[value];
  if (style == NumberStyle::LowerRoman || style == NumberStyle::LowerAlpha) {
    return lower_case_text(text);
  }
  return LevelText(text);
}

// The result of the report is not needed here: level_number_text makes the same choice of decimal
// from the value itself.
LevelText format_level_number(std::int16_t value, NumberStyle style, Console& console) {
  report_too_large(value, style, console);
  return level_number_text(value, style);
}

}  // namespace kelvidor
