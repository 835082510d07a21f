// kelvidor-lsp: the book's numbers, references and findings in the author's editor, as
// a language server on standard input and output.
// Exit status: 0 after the client's shutdown request, 1 when it exits or goes away
// without one, 2 for an argument it does not know.

#include <csignal>
#include <cstdio>
#include <exception>
#include <string_view>

#include "server.hpp"

namespace {

constexpr const char* kUsage =
    "usage: kelvidor-lsp [--stdio]\n"
    "       kelvidor-lsp --help | --version\n"
    "A language server for KELVIDOR books: an editor starts it and talks to it on\n"
    "standard input and output. See kelvidor-lsp(1).\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      (void)std::fputs("kelvidor-lsp " KELVIDOR_VERSION "\n", stdout);
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      (void)std::fputs(kUsage, stdout);
      return 0;
    }
    // What many clients pass to say how they talk; standard input and output is the
    // only way this server does.
    if (argument == "--stdio") continue;
    (void)std::fprintf(stderr, "kelvidor-lsp: unknown argument '%s'\n%s", argv[i], kUsage);
    return 2;
  }
  // A client that goes away is the end of the input, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
  try {
    return kelvidor::lsp::serve(0, 1);
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "kelvidor-lsp: %s\n", error.what());
    return 1;
  }
}
