#pragma once

#include <string_view>

namespace kelvidor::check {

// The text of docs/rules/CODE.md as it stood at build time; empty for a code without
// a page. Made by embed_rule_pages.cmake.
std::string_view embedded_rule_page(std::string_view code);

}  // namespace kelvidor::check
