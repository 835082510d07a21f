#include <cstdio>

#include "common/console.hpp"
#include "common/fatal_error.hpp"
#include "run/run_driver.hpp"

int main(int argc, char** argv) {
  kelvidor::Console console;
  try {
    return kelvidor::run(argc, argv, console);
  } catch (const kelvidor::FatalError& error) {
    console.print(error.what());
    return 1;
  }
}
