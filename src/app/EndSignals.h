#pragma once
// SIGTERM and SIGINT ask the program to end. From the moment they are caught until the process
// ends, neither kills it on the spot: each is recorded, and the temporary folder is deleted
// before the program ends by a signal that nothing has acted on.
namespace fab {

// Catches both signals from now on; calling it again changes nothing.
void CatchEndSignals();

// True while a caught signal is recorded and not yet taken.
bool EndSignalled();
// The recorded signal (0 when none), forgotten once taken.
int TakeEndSignal();

// Readable whenever a signal has come since the last DrainEndSignalWakeups, so that a main
// loop can watch it; -1 before CatchEndSignals.
int EndSignalWakeupFd();
void DrainEndSignalWakeups();

// Ends the process by the recorded signal, as it would have ended without being caught;
// returns when none is recorded.
void EndByRecordedSignal();

}
