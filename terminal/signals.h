// Signals while the program holds the terminal. The handlers only set
// flags, wake the session's wait, and write a restore that the session
// prepared beforehand; the session does everything else at its next wait.
#pragma once

#include <termios.h>

#include <string_view>

namespace terminal::signals {

// What happened since the session last looked.
struct Events {
  bool resized = false;    // SIGWINCH: the terminal has a new size
  bool continued = false;  // SIGCONT, or back from a stop: take the terminal again
};

// Installs the handlers (once per process) for the terminal on these
// descriptors. From now until release(), an ending signal (TERM, HUP, INT,
// QUIT) or a crash (SEGV, BUS, FPE, ILL, ABRT) writes the restore last set,
// puts the settings `original` back and then ends the program as the signal
// does by default; a stop from outside (TSTP) writes the restore and puts
// the settings back before stopping, and reports `continued` afterwards.
// SIGPIPE is ignored: a terminal that has gone away shows as a failed write.
void hold(int input, int output, const termios& original);

// The bytes that take the terminal from what it shows now to how the
// program leaves it. Copied into whichever of two buffers the handlers are
// not reading, then swapped in with one atomic store: a signal at any
// moment writes either the previous restore or this one, whole. A CAN byte
// goes first, so that a control sequence left open by a cut write ends
// before the restore begins. No bytes: nothing at all is written.
void set_restore(std::string_view bytes);

// The terminal has been given back: the handlers no longer touch it.
void release();

// Readable when a signal wants the session to look at take_events(); -1 if
// the descriptor could not be made (the session then sees events at its
// next wake-up for any other reason).
int wake_descriptor();

// The events since the last call. Empties the wake descriptor when it was
// seen readable (`woken`) or an event came: a wait that only read a key
// spends no system call on it.
Events take_events(bool woken = true);

}  // namespace terminal::signals
