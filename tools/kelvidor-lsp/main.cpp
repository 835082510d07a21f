// kelvidor-lsp: the book's numbers, references and findings in the author's editor, as
// a language server on standard input and output.
// Exit status: 0 after the client's shutdown request, 1 when it exits or goes away
// without one.

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "server.hpp"

int main() {
  // A client that goes away is the end of the input, not a signal.
  (void)std::signal(SIGPIPE, SIG_IGN);
  try {
    return kelvidor::lsp::serve(0, 1);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvidor-lsp: %s\n", error.what());
    return 1;
  }
}
