/*
 * Turns the block from default_config into settings text through write_settings, under a comment
 * header that ends in a blank line to keep it apart from the first table.
 */
#include "defaults.hpp"

#include "config/config_fields.hpp"
#include "settings_writer.hpp"

namespace kelvidor::cfg {

std::string init_settings() {
  return write_settings(
      default_config(),
      "# KELVIDOR settings. Compile with: kelvidor-cfg compile THIS.toml -o VRX.CFG\n"
      "# Texts are TOML strings; each character is one byte (U+0000 to U+00FF), so\n"
      "# control bytes are written as escapes such as \"\\u001b\" for ESC.\n"
      "# A key left out takes the value written here; with an attribute_table of your\n"
      "# own, the attribute sets left out are empty.\n\n");
}

}  // namespace kelvidor::cfg
