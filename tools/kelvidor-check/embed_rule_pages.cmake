# Writes OUTPUT, a C++ source with the text of every page in PAGES_DIR (CODE.md) as a
# string, so that --help-rule prints the very pages the guide links to.
# usage: cmake -DPAGES_DIR=... -DOUTPUT=... -P embed_rule_pages.cmake
file(GLOB pages ${PAGES_DIR}/*.md)
list(SORT pages)
set(entries "")
foreach(page IN LISTS pages)
  get_filename_component(code ${page} NAME_WE)
  file(READ ${page} text)
  if(text MATCHES "\\)kelvidor_page\"")
    message(FATAL_ERROR "${page} holds the string's end mark")
  endif()
  string(APPEND entries "    {\"${code}\", R\"kelvidor_page(${text})kelvidor_page\"},\n")
endforeach()
set(source "// Made by embed_rule_pages.cmake from docs/rules: edit the pages, not this file.
#include \"rule_pages.hpp\"

#include <array>
#include <utility>

namespace kelvidor::check {

namespace {

constexpr std::pair<std::string_view, std::string_view> kPages[] = {
${entries}};

}  // namespace

std::string_view embedded_rule_page(std::string_view code) {
  for (const auto& [name, text] : kPages) {
    if (name == code) return text;
  }
  return {};
}

}  // namespace kelvidor::check
")
# Written only when it changes, so that an unchanged page rebuilds nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${source}")
