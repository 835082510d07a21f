#pragma once

namespace kelvidor {

// The signals that stop a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT). Their handler only
// records which one came; the run looks at the record between its reads and writes,
// ends as on an error (which removes what it had begun), and main then ends the
// process by that signal, as it would have ended without a handler.
//
// Installs the handler; without SA_RESTART, so that a call the signal interrupts
// returns and the run sees it.
void catch_stop_signals();

// The signal that came, or 0.
int stop_signal() noexcept;

// Throws FatalError with no text when a signal has come: a stopped run prints nothing.
void throw_if_stopped();

// Ends the process by the signal that came, with its default action; returns only
// when none came.
void end_if_stopped() noexcept;

}  // namespace kelvidor
