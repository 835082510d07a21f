#include "app/file_checks.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/fatal_error.hpp"
#include "base/file.hpp"
#include "base/messages.hpp"

namespace kelvidor {

namespace {

// What the system says about a name, links followed.
struct Found {
  bool exists = false;
  mode_t mode = 0;
  std::pair<dev_t, ino_t> id{};
};

// Throws `message` with the name when the name cannot be looked up for any reason but
// its absence.
Found look_up(const std::string& name, FileMessage message) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    throw FatalError(format_message(message, name, std::strerror(errno)));
  }
  return {true, status.st_mode, {status.st_dev, status.st_ino}};
}

// Whether `name` lies in a file system of the kernel's own (/proc, /sys), whose
// entries stand for processes and devices: /proc/self/fd/0 is the run's standard
// input, not a file of the book, and no file can be made there.
bool in_kernel_file_system(const char* name) {
  struct statfs found {};
  return ::statfs(name, &found) == 0 &&
         (found.f_type == PROC_SUPER_MAGIC || found.f_type == SYSFS_MAGIC);
}

// Whether `name`, or a link on the way to what it names, lies in such a file system:
// /dev/stdin and /proc/self/fd/0 name a descriptor of the run, whatever it is open on.
bool through_kernel_file_system(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path(name);
  for (int links = 0; links < 40; ++links) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (in_kernel_file_system(folder.c_str())) return true;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return false;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return false;
}

// Whether a new file can be made in `folder`: it may be written (which a privileged
// user may always), and its file system takes new files.
bool can_create_in(const char* folder) {
  struct statvfs found {};
  return ::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0 &&
         !in_kernel_file_system(folder) &&
         !(::statvfs(folder, &found) == 0 && (found.f_flag & ST_RDONLY) != 0);
}

// Names that differ only in "." and ".." parts or doubled slashes name one file.
std::string normal_name(const std::string& name) {
  return std::filesystem::path(name).lexically_normal().string();
}

// Where a file that does not exist yet would be made: its folder by device and inode,
// and its name there. Two spellings through linked folders, or two dangling links to
// one target, are then known as one file.
using Place = std::pair<std::pair<dev_t, ino_t>, std::string>;

struct NewFile {
  Place place;
  bool writable;  // whether the folder may be written
};

// The name with its links followed to what the last one names, as the system follows
// them; none when a link cannot be read.
std::optional<std::filesystem::path> followed(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path(name);
  // As many links as the system itself follows before it gives up.
  for (int links = 0; links < 40; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return std::nullopt;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Whether a new file may be made in the folder of `path`.
bool folder_writable(const std::filesystem::path& path) {
  const std::filesystem::path folder =
      path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  return can_create_in(folder.c_str());
}

// The place of a new file, following a dangling link to what it names; none when the
// file could not be made there (no such folder, or its path runs through a file).
std::optional<NewFile> place_of(const std::string& name) {
  namespace fs = std::filesystem;
  const std::optional<fs::path> path = followed(name);
  if (!path || path->filename().empty()) return std::nullopt;
  const fs::path folder = path->parent_path().empty() ? fs::path(".") : path->parent_path();
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return NewFile{{{status.st_dev, status.st_ino}, path->filename().string()},
                 folder_writable(*path)};
}

struct Output {
  std::string name;
  // For the messages: "the copy of DOCUMENT" when there is a document, else the role.
  const char* role;
  const std::string* document;
  FileMessage open_message;
  Found found;
  std::optional<NewFile> new_file;  // for one that does not exist yet
};

std::string role_of(const Output& output) {
  return output.document != nullptr ? output.role + *output.document : output.role;
}

// What the run writes: each document's copy in control-file order, then the listings.
std::vector<Output> run_outputs(const Options& options,
                                const std::vector<DocumentLine>& documents) {
  std::vector<Output> outputs;
  outputs.reserve(documents.size() + 4);
  for (const DocumentLine& document : documents) {
    outputs.push_back({document.output_name, "the copy of ", &document.input_name,
                       messages::kUnableToOpenOutputFile, {}, {}});
  }
  const std::string& control = options.control_file;
  outputs.push_back({listing_file_name(control, "TOC"), "the table of contents", nullptr,
                     messages::kUnableToOpenTocFile, {}, {}});
  outputs.push_back({listing_file_name(control, "FIG"), "the list of figures", nullptr,
                     messages::kUnableToOpenFigureListFile, {}, {}});
  outputs.push_back({listing_file_name(control, "TBL"), "the list of tables", nullptr,
                     messages::kUnableToOpenTableListFile, {}, {}});
  if (options.symbol_listing) {
    outputs.push_back({*options.symbol_listing, "the symbol listing", nullptr,
                       messages::kUnableToOpenSymbolFile, {}, {}});
  }
  return outputs;
}

// The inputs by name and by file, each kept as the first that named it, in the order in
// which a clash names them.
struct KnownInputs {
  std::unordered_map<std::string, const std::string*> names;
  std::map<std::pair<dev_t, ino_t>, const std::string*> ids;
};

// Refuses an output that is an input, or one written twice (by name, by file or as the
// same new file).
void check_output_clashes(std::vector<Output>& outputs, const KnownInputs& inputs) {
  std::unordered_map<std::string, const Output*> output_names;
  std::map<std::pair<dev_t, ino_t>, const Output*> output_ids;
  std::map<Place, const Output*> output_places;
  for (Output& output : outputs) {
    output.found = look_up(output.name, output.open_message);
    if (!output.found.exists) output.new_file = place_of(output.name);
    const std::string name = normal_name(output.name);
    // A device such as /dev/null or /dev/full keeps nothing that could be lost.
    const bool has_id = output.found.exists && !S_ISCHR(output.found.mode);

    const std::string* input = nullptr;
    if (const auto it = inputs.names.find(name); it != inputs.names.end()) input = it->second;
    if (const auto it = inputs.ids.find(output.found.id); input == nullptr && has_id &&
                                                          it != inputs.ids.end()) {
      input = it->second;
    }
    if (input != nullptr) {
      throw FatalError(
          format_message(messages::kOutputIsInput, output.name.c_str(), input->c_str()));
    }

    const Output* earlier = nullptr;
    if (const auto it = output_names.find(name); it != output_names.end()) earlier = it->second;
    if (const auto it = output_ids.find(output.found.id); earlier == nullptr && has_id &&
                                                          it != output_ids.end()) {
      earlier = it->second;
    }
    if (earlier == nullptr && output.new_file) {
      if (const auto it = output_places.find(output.new_file->place); it != output_places.end()) {
        earlier = it->second;
      }
    }
    if (earlier != nullptr) {
      throw FatalError(format_message(messages::kOutputWrittenTwice, output.name.c_str(),
                                      role_of(*earlier).c_str(), role_of(output).c_str()));
    }
    output_names.try_emplace(name, &output);
    if (has_id) output_ids.try_emplace(output.found.id, &output);
    if (output.new_file) output_places.try_emplace(output.new_file->place, &output);
  }
}

// Every document a regular file the run may read.
void check_documents_readable(const std::vector<DocumentLine>& documents,
                              const std::vector<Found>& found_documents) {
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const char* name = documents[i].input_name.c_str();
    if (!found_documents[i].exists) {
      throw FatalError(format_message(messages::kUnableToOpenInputFile, name));
    }
    if (!S_ISREG(found_documents[i].mode) || through_kernel_file_system(documents[i].input_name)) {
      throw FatalError(format_message(messages::kInputNotRegular, name));
    }
    // Found now, rather than after the listings were begun.
    if (::faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) != 0) {
      throw FatalError(format_message(messages::kUnableToOpenInputFile, name));
    }
  }
}

// A regular file is replaced by a new one made beside it (links followed), so its
// folder must take a new file as well.
void check_outputs_writable(const std::vector<Output>& outputs, OutputFiles* places) {
  for (const Output& output : outputs) {
    const bool exists = output.found.exists;
    const std::optional<std::filesystem::path> path = followed(output.name);
    const bool can_write =
        exists ? !S_ISDIR(output.found.mode) &&
                     ::faccessat(AT_FDCWD, output.name.c_str(), W_OK, AT_EACCESS) == 0 &&
                     (!S_ISREG(output.found.mode) || (path && folder_writable(*path)))
               : output.new_file && output.new_file->writable;
    // No call failed, so there is no system's reason to give.
    if (!can_write) throw FatalError(format_message(output.open_message, output.name, ""));
    if (places != nullptr) {
      places->add({output.name, path ? path->string() : output.name, output.open_message, exists,
                   exists && !S_ISREG(output.found.mode), output.found.id, output.found.mode});
    }
  }
}

}  // namespace

bool check_run_files(const Options& options, const std::vector<DocumentLine>& documents,
                     OutputFiles* places) {
  KnownInputs inputs;
  const auto add_input = [&](const std::string& name, const Found& found) {
    inputs.names.try_emplace(normal_name(name), &name);
    if (found.exists) inputs.ids.try_emplace(found.id, &name);
    if (found.exists && places != nullptr) places->add_input(name, found.id);
  };
  // Both were read already, so only a failing system could deny them now.
  add_input(options.control_file,
            look_up(options.control_file, messages::kControlFileReadError));
  add_input(options.config_file, look_up(options.config_file, messages::kUnableToReadConfigFile));
  std::vector<Found> found_documents;
  found_documents.reserve(documents.size());
  for (const DocumentLine& document : documents) {
    found_documents.push_back(look_up(document.input_name, messages::kUnableToOpenInputFile));
    add_input(document.input_name, found_documents.back());
  }

  std::vector<Output> outputs = run_outputs(options, documents);
  check_output_clashes(outputs, inputs);
  // Done with: its room goes to the places kept for the run, in a book of many
  // documents the larger part of its memory.
  inputs = {};

  check_documents_readable(documents, found_documents);
  check_outputs_writable(outputs, places);
  // A copy is written in both passes when its document refers forward, and a pipe's
  // reader takes only the first: the second would wait for another reader for ever.
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const Found& copy = outputs[i].found;
    if (copy.exists && (S_ISFIFO(copy.mode) || S_ISSOCK(copy.mode))) {
      throw FatalError(format_message(messages::kOutputIsPipe, outputs[i].name.c_str()));
    }
  }

  // The copies come first among the outputs.
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (outputs[i].found.exists && !S_ISREG(outputs[i].found.mode)) return false;
  }
  return true;
}

std::optional<std::string> console_clash(int descriptor, const std::pair<dev_t, ino_t>& console,
                                         const Options& options,
                                         const std::vector<DocumentLine>& documents) {
  const Message<ByteText> is_input =
      descriptor == 2 ? messages::kErrorStreamIsInput : messages::kConsoleIsInput;
  const Message<ByteText, ByteText> is_output =
      descriptor == 2 ? messages::kErrorStreamIsOutput : messages::kConsoleIsOutput;
  // Only a file that exists can be the console; the checks after this one report the
  // rest with their own messages.
  const auto is_console = [&](const std::string& name) {
    struct stat found {};
    return ::stat(name.c_str(), &found) == 0 &&
           std::pair<dev_t, ino_t>{found.st_dev, found.st_ino} == console;
  };
  for (const std::string* input : {&options.control_file, &options.config_file}) {
    if (is_console(*input)) return format_message(is_input, input->c_str());
  }
  for (const DocumentLine& document : documents) {
    if (is_console(document.input_name)) {
      return format_message(is_input, document.input_name.c_str());
    }
  }
  for (const Output& output : run_outputs(options, documents)) {
    if (is_console(output.name)) {
      return format_message(is_output, role_of(output).c_str(), output.name.c_str());
    }
  }
  return std::nullopt;
}

}  // namespace kelvidor
