// kelvidor-cfg: writes, reads and checks the binary configuration files of kelvidor.
// Exit status: 0 ok, 1 bad input (or a file that cannot be read or written), 2 usage.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"
#include "cfg_messages.hpp"
#include "config/config_block.hpp"
#include "defaults.hpp"
#include "settings_compiler.hpp"
#include "settings_warnings.hpp"
#include "settings_writer.hpp"
#include "tool_files.hpp"

namespace {

using namespace kelvidor;

// These are the exit statuses promised in the help text, so scripts may depend on the numbers.
constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

// Returns the status so that a caller can report and leave in one statement. The message must
// bring its own newline, because fputs adds none.
int refuse(const std::string& message) {
  (void)std::fputs(message.c_str(), stderr);
  return kBadInput;
}

int run_init(const std::string& file, bool force) {
  const std::vector<std::string> outputs =
      file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file};
  // The last argument is true when the text itself goes to standard output, which is the case when
  // no FILE was given.
  if (cfg::refuse_standard_stream_clash({}, outputs, file.empty())) return kBadInput;
  const std::string text = cfg::init_settings();
  if (file.empty()) return cfg::write_standard_output(text) ? kOk : kBadInput;
  // Only a named file gets this far. When exists cannot tell, it throws, and main reports the
  // error.
  if (!force && std::filesystem::exists(file)) {
    return refuse(format_message(cfg::messages::kAlreadyExists, file.c_str()));
  }
  return cfg::write_whole_file(file, text) ? kOk : kBadInput;
}

int run_compile(const std::string& settings, const std::string& output) {
  // Before anything is read or written: the settings must survive a failed run.
  if (cfg::refuse_standard_stream_clash({settings}, {output}, false)) return kBadInput;
  // same_file_reason hands back the finished message, and an empty one means that the two names
  // may be used together.
  if (std::string reason = cfg::same_file_reason(output, settings); !reason.empty()) {
    return refuse(reason);
  }
  const std::optional<std::string> text = cfg::read_whole_file(settings, cfg::kMostSettingsBytes);
  if (!text) return kBadInput;
  const cfg::CompileResult result = cfg::compile_settings(*text, settings);
  // compile_settings gives a block only when it found no error, so a failed compile ends here and
  // never reaches the write below.
  if (!result.block) {
    for (const std::string& error : result.errors) {
      (void)std::fprintf(stderr, "%s\n", error.c_str());
    }
    return kBadInput;
  }
  const ConfigBytes& block = *result.block;
  // The view carries its length, so 0 bytes inside the block do not cut it short. It points into
  // result, which must stay alive until the write is done.
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
  return cfg::write_whole_file(output, bytes) ? kOk : kBadInput;
}

int run_dump(const std::string& file) {
  // The text is built in full before anything is written, so a file that fails to load leaves no
  // partial settings on standard output.
  if (cfg::refuse_standard_stream_clash({file}, {}, true)) return kBadInput;
  std::string text;
  try {
    // The same open, read and signature checks as the program, with its messages.
    const ConfigBytes block = read_config_file(file);
    text =
        cfg::write_settings(decode_config_block(block), "# Settings dumped from " + file + "\n\n");
  } catch (const FatalError& error) {
    // On standard error: what dump writes to standard output is settings, often sent
    // to a file (dump VRX.CFG >book.toml), which must not take the message.
    (void)std::fputs(error.what(), stderr);
    return kBadInput;
  }
  return cfg::write_standard_output(text) ? kOk : kBadInput;
}

int run_check(const std::string& file) {
  if (cfg::refuse_standard_stream_clash({file}, {}, true)) return kBadInput;
  // Declared outside the try block because the warnings need it after loading has succeeded.
  ConfigBlock config;
  try {
    config = load_configuration(file);
  } catch (const FatalError& error) {
    // Exactly the bytes kelvidor would print before it stops.
    (void)cfg::write_standard_output(error.what());
    return kBadInput;
  }
  // Legal but almost never meant: said, and the file still counts as usable.
  for (const std::string& warning : cfg::config_warnings(config)) {
    (void)std::fputs(format_message(cfg::messages::kWarning, file.c_str(), warning.c_str()).c_str(),
                     stderr);
  }
  return cfg::write_standard_output(format_message(cfg::messages::kUsable, file.c_str()))
             ? kOk
             : kBadInput;
}

// CLI11 takes a word that names no command for a stray argument; say what it is.
bool names_unknown_command(const CLI::App& app, int argc, char** argv) {
  // A missing command and a leading option are left to CLI11, which has its own handling for both.
  if (argc < 2 || argv[1][0] == '-') return false;
  const std::string word = argv[1];
  std::vector<std::string> names;
  // Given a filter, get_subcommands walks the registered commands; without one it would list only
  // those already parsed, and nothing has been parsed yet.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == word) return false;
    names.push_back(sub->get_name());
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With the four names init, compile, dump and check this gives `init, compile, dump and
    // check`: the last name is joined by `and`, the others by commas.
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  (void)std::fputs((format_message(cfg::messages::kUnknownCommand, word.c_str(), list.c_str()) +
                    cfg::messages::kRunWithHelp)
                       .c_str(),
                   stderr);
  return true;
}

// The commands, each with what the command line gives it.
struct Commands {
  CLI::App* init = nullptr;
  std::string init_file;
  bool force = false;
  CLI::App* compile = nullptr;
  std::string settings;
  std::string output;
  CLI::App* dump = nullptr;
  std::string dump_file;
  CLI::App* check = nullptr;
  std::string check_file;
};

// The commands and their options as the parser reads them into `commands`, with the
// help text.
void describe_commands(CLI::App& app, Commands& commands) {
  app.set_version_flag("-V,--version", "kelvidor-cfg " KELVIDOR_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  kelvidor-cfg init book.toml                write the default settings\n"
      "  kelvidor-cfg compile book.toml -o VRX.CFG  make the configuration file\n"
      "  kelvidor-cfg check VRX.CFG                 load it as kelvidor does\n"
      "  kelvidor-cfg dump VRX.CFG                  print it as settings");

  commands.init = app.add_subcommand("init", "Write a commented settings file with the defaults");
  commands.init->add_option("FILE", commands.init_file,
                            "where to write it (standard output when left out)");
  commands.init->add_flag("--force", commands.force, "replace an existing FILE");

  commands.compile =
      app.add_subcommand("compile", "Compile a settings file into a configuration file");
  commands.compile->add_option("SETTINGS", commands.settings, "the TOML settings file")->required();
  commands.compile->add_option("-o,--output", commands.output, "the configuration file to write")
      ->required();

  commands.dump = app.add_subcommand("dump", "Print a configuration file as settings");
  commands.dump->add_option("FILE", commands.dump_file, "the configuration file")->required();

  commands.check = app.add_subcommand(
      "check", "Load a configuration file exactly as kelvidor does; warn about odd settings");
  commands.check->add_option("FILE", commands.check_file, "the configuration file")->required();

  for (CLI::App* sub : {commands.init, commands.compile, commands.dump, commands.check}) {
    sub->set_version_flag("-V,--version", "kelvidor-cfg " KELVIDOR_VERSION);
  }
}

// Reads the command line; the exit status when that ends the run: help, the version
// or a usage error, each already printed.
std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv) {
  if (names_unknown_command(app, argc, argv)) return kUsage;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    if (status != 0) return kUsage;
    // Help and version text went to std::cout; a lost one is an error like any other.
    std::cout.flush();
    if (!std::cout) {
      return refuse(format_message(cfg::messages::kCannotWrite, cfg::messages::kStandardOutput,
                                   std::strerror(errno)));
    }
    return kOk;
  }
  return std::nullopt;
}

int run_tool(int argc, char** argv) {
  CLI::App app{
      "Writes, reads and checks KELVIDOR configuration files.\n"
      "Exit status: 0 ok, 1 bad input or a file that cannot be read or written, "
      "2 usage error.",
      "kelvidor-cfg"};
  Commands commands;
  describe_commands(app, commands);
  if (const std::optional<int> status = parse_command_line(app, argc, argv)) return *status;
  if (*commands.init) return run_init(commands.init_file, commands.force);
  if (*commands.compile) return run_compile(commands.settings, commands.output);
  if (*commands.dump) return run_dump(commands.dump_file);
  return run_check(commands.check_file);
}

}  // namespace

int main(int argc, char** argv) {
  // The last stop for standard exceptions, such as those from filesystem calls, so that they end
  // in a message and status 1 instead of a call to terminate.
  try {
    return run_tool(argc, argv);
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "kelvidor-cfg: %s\n", error.what());
    return kBadInput;
  }
}
