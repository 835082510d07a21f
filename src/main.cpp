#include <exception>
#include <new>
#include <string>

#include "app/run_driver.hpp"
#include "base/console.hpp"
#include "base/fatal_error.hpp"
#include "base/file.hpp"
#include "base/messages.hpp"
#include "base/stop_signal.hpp"

int main(int argc, char** argv) {
  kelvidor::prepare_standard_descriptors();
  kelvidor::catch_stop_signals();
  kelvidor::Console console;
  int status = 1;
  std::string hint;
  try {
    status = kelvidor::run(argc, argv, console);
  } catch (const kelvidor::FatalError& error) {
    // A stopped run says nothing, whatever else failed on the way out.
    if (kelvidor::stop_signal() == 0) {
      console.print(error.what());
      hint = error.hint();
    }
  } catch (const std::bad_alloc&) {
    // An endless control file (/dev/zero) or a book larger than memory.
    console.print(kelvidor::messages::kInsufficientMemory);
  } catch (const std::exception& error) {
    // What the system refused otherwise ends the run with its reason, not a crash.
    console.print(kelvidor::format_message(kelvidor::messages::kSystemError, error.what()));
  }
  // A run that was stopped has removed what it had begun (its files went with the
  // run), and ends now by the signal, as it would have without the handler.
  kelvidor::end_if_stopped();
  // A run that ended before its checks still shows what it held back.
  console.release();
  // On standard error, after the message it belongs to, so standard output stays as it
  // was: once the run has checked that standard error is no file it reads or writes,
  // else only to a terminal or a pipe.
  const bool error_stream_safe =
      (console.error_stream_checked() || !console.error_file()) && console.error_stream_open();
  if (!hint.empty() && error_stream_safe) (void)kelvidor::write_to_descriptor(2, hint);
  // The files are complete, but what the console should have shown is not.
  if (console.lost()) {
    if (error_stream_safe) {
      (void)kelvidor::write_to_descriptor(2, kelvidor::messages::kConsoleLost);
    }
    status = 1;
  }
  return status;
}
