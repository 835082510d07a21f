// kelvidor-cfg: writes, reads and checks the binary configuration files of kelvidor.
// Exit status: 0 ok, 1 bad input (or a file that cannot be read or written), 2 usage.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "common/console.hpp"
#include "common/fatal_error.hpp"
#include "config/config_block.hpp"
#include "settings.hpp"

namespace {

using kelvidor::cfg::Block;

constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

bool read_whole_file(const std::string& name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_whole_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

int run_init(const std::string& file, bool force) {
  const std::string text = kelvidor::cfg::write_settings(
      kelvidor::cfg::default_config(),
      "# KELVIDOR settings. Compile with: kelvidor-cfg compile THIS.toml -o VRX.CFG\n"
      "# Texts are TOML strings; each character is one byte (U+0000 to U+00FF), so\n"
      "# control bytes are written as escapes such as \"\\u001b\" for ESC.\n"
      "# A key left out is 0, false or empty.\n\n");
  if (file.empty()) {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    return kOk;
  }
  if (!force && std::filesystem::exists(file)) {
    (void)std::fprintf(stderr, "kelvidor-cfg: %s already exists; use --force to replace it\n",
                       file.c_str());
    return kBadInput;
  }
  if (!write_whole_file(file, text)) {
    (void)std::fprintf(stderr, "kelvidor-cfg: cannot write %s\n", file.c_str());
    return kBadInput;
  }
  return kOk;
}

int run_compile(const std::string& settings, const std::string& output) {
  std::string text;
  if (!read_whole_file(settings, text)) {
    (void)std::fprintf(stderr, "kelvidor-cfg: cannot read %s\n", settings.c_str());
    return kBadInput;
  }
  const kelvidor::cfg::CompileResult result = kelvidor::cfg::compile_settings(text, settings);
  if (!result.block) {
    for (const std::string& error : result.errors)
      (void)std::fprintf(stderr, "%s\n", error.c_str());
    return kBadInput;
  }
  const Block& block = *result.block;
  if (!write_whole_file(
          output, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()))) {
    (void)std::fprintf(stderr, "kelvidor-cfg: cannot write %s\n", output.c_str());
    return kBadInput;
  }
  return kOk;
}

int run_dump(const std::string& file) {
  try {
    // The same open, read and signature checks as the program, with its messages.
    const Block block = kelvidor::read_config_file(file);
    const std::string text = kelvidor::cfg::write_settings(
        kelvidor::decode_config_block(block), "# Settings dumped from " + file + "\n\n");
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    return kOk;
  } catch (const kelvidor::FatalError& error) {
    (void)std::fputs(error.what(), stdout);
    return kBadInput;
  }
}

int run_check(const std::string& file) {
  kelvidor::Console console;
  try {
    kelvidor::load_configuration(file);
  } catch (const kelvidor::FatalError& error) {
    // Exactly the bytes kelvidor would print before it stops.
    console.print(error.what());
    return kBadInput;
  }
  (void)std::printf("%s: usable configuration data\n", file.c_str());
  return kOk;
}

}  // namespace

namespace {

int run_tool(int argc, char** argv) {
  CLI::App app{
      "Writes, reads and checks KELVIDOR configuration files.\n"
      "Exit status: 0 ok, 1 bad input, 2 usage error.",
      "kelvidor-cfg"};
  app.set_version_flag("--version", "kelvidor-cfg " KELVIDOR_VERSION);
  app.require_subcommand(1);

  std::string init_file;
  bool force = false;
  CLI::App* init = app.add_subcommand("init", "Write a commented settings file with defaults");
  init->add_option("FILE", init_file, "where to write it (standard output when left out)");
  init->add_flag("--force", force, "replace an existing FILE");

  std::string settings;
  std::string output;
  CLI::App* compile =
      app.add_subcommand("compile", "Compile a settings file into a configuration file");
  compile->add_option("SETTINGS", settings, "the TOML settings file")->required();
  compile->add_option("-o,--output", output, "the configuration file to write")->required();

  std::string dump_file;
  CLI::App* dump = app.add_subcommand("dump", "Print a configuration file as settings");
  dump->add_option("FILE", dump_file, "the configuration file")->required();

  std::string check_file;
  CLI::App* check =
      app.add_subcommand("check", "Load a configuration file exactly as kelvidor does");
  check->add_option("FILE", check_file, "the configuration file")->required();

  for (CLI::App* sub : {init, compile, dump, check}) {
    sub->set_version_flag("--version", "kelvidor-cfg " KELVIDOR_VERSION);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? kOk : kUsage;
  }

  if (*init) return run_init(init_file, force);
  if (*compile) return run_compile(settings, output);
  if (*dump) return run_dump(dump_file);
  return run_check(check_file);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run_tool(argc, argv);
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "kelvidor-cfg: %s\n", error.what());
    return kBadInput;
  }
}
