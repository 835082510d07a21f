#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/fatal_error.hpp"

namespace kelvidor::fuzz {

// A private scratch folder per fuzzing process; files are rewritten for every input.
inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path kFolder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("kelvidor-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return kFolder;
}

inline std::string write_scratch_file(const std::string& name, std::string_view bytes) {
  std::string path = (scratch_folder() / name).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::abort();
  }
  // A scratch file that cannot be closed cannot be trusted either.
  if (std::fclose(file) != 0) std::abort();
  return path;
}

inline std::string read_scratch_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fatal error is a normal way for a run to end; anything else (a crash, a sanitizer
// report, another exception) is a finding. Its message must be a complete line.
inline void expect_fatal_message(const FatalError& error) {
  const std::string_view text = error.what();
  if (text.empty() || text.back() != '\n') std::abort();
}

}  // namespace kelvidor::fuzz
