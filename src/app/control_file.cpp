#include "app/control_file.hpp"

#include "base/bytes.hpp"
#include "base/fatal_error.hpp"
#include "base/file.hpp"
#include "base/messages.hpp"

namespace kelvidor {

namespace {

// Blank, tab, line feed, vertical tab, form feed; a carriage return is looked at first.
bool is_leading_space(unsigned char c) { return c == kBlank || (c >= kTab && c <= kFormFeed); }

// White space as the default locale's classification has it, carriage return included.
bool is_space(unsigned char c) { return c == kBlank || (c >= kTab && c <= kCarriageReturn); }

// Where the last path component starts: after the last "/" or "\".
std::size_t last_component(const std::string& name) {
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

bool ControlLines::read_line(std::string& line) {
  line.clear();
  if (rest_.empty()) return false;
  constexpr char kStops[] = {static_cast<char>(kLineFeed), static_cast<char>(kEndOfFileByte)};
  const std::size_t stop = rest_.find_first_of(std::string_view(kStops, sizeof kStops));
  if (stop == std::string_view::npos || rest_[stop] == kEndOfFileByte) {
    line.assign(rest_.substr(0, stop));
    rest_ = {};
    return !line.empty();
  }
  line.assign(rest_.substr(0, stop));
  rest_.remove_prefix(stop + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line.push_back('\n');
  return true;
}

std::string read_control_file(const std::string& name) {
  File file = File::open_for_reading(
      name, {messages::kUnableToOpenControlFile, messages::kControlFileReadError});
  std::string bytes = file.read_all(kMostControlFileBytes);
  file.close();
  if (bytes.size() > kMostControlFileBytes) {
    throw FatalError(format_message(messages::kControlFileTooLarge, name.c_str(),
                                    static_cast<int>(kMostControlFileBytes >> 20)));
  }
  return bytes;
}

std::string listing_file_name(const std::string& control_file_name, const char* extension) {
  // Only the last path component can hold the extension: ../BOOK.CTL gives ../BOOK.TOC.
  const std::size_t stop = control_file_name.find('.', last_component(control_file_name));
  return control_file_name.substr(0, stop) + "." + extension;
}

std::string output_file_name(const std::string& input_name) {
  std::size_t end = last_component(input_name);
  while (end < input_name.size()) {
    const auto c = static_cast<unsigned char>(input_name[end]);
    if (c == '.' || is_space(c)) break;
    ++end;
  }
  return input_name.substr(0, end) + ".APN";
}

ControlLine classify_control_line(std::string line) {
  // Names are C texts for the system: a 0 byte ends the line's text.
  if (const std::size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  ControlLine result;
  // An empty line is no document line. A last line of one character without its line
  // feed is one, unless that character is white space.
  if (line.empty() || line == "\n") return result;
  if (line.size() == 1 && is_space(static_cast<unsigned char>(line[0]))) return result;
  if (line.back() == '\n') line.pop_back();
  std::size_t start = 0;
  for (;;) {
    if (start == line.size() || line[start] == '\r') {
      result.kind = ControlLine::Kind::Error;
      return result;
    }
    if (!is_leading_space(static_cast<unsigned char>(line[start]))) break;
    ++start;
  }
  result.kind = ControlLine::Kind::Document;
  result.name = line.substr(start);
  result.name_start = start;
  return result;
}

std::vector<DocumentLine> read_document_lines(std::string_view bytes) {
  std::vector<DocumentLine> documents;
  ControlLines control(bytes);
  std::string line;
  while (control.read_line(line)) {
    ControlLine parsed = classify_control_line(line);
    if (parsed.kind == ControlLine::Kind::Skip) continue;
    if (parsed.kind == ControlLine::Kind::Error) throw FatalError(messages::kControlFileError);
    std::string output = output_file_name(parsed.name);
    documents.push_back({std::move(parsed.name), std::move(output)});
  }
  return documents;
}

}  // namespace kelvidor
