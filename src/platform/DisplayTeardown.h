#pragma once
// What the program does to the display once it has decided to end, before its windows go.

namespace fab {

// GDK has every window it makes watch the display for a seat being removed, and a window
// being destroyed looks for its own watch among all of them: destroying the windows takes
// time in the square of their number, a quarter of a second at the end of a program with
// 4,000 edits. Once the program ends no seat removal concerns any window, so the watches
// go first, in one pass. Only for the end of the program: windows made afterwards watch again, but
// those that exist now would miss the removal of a seat.
void ForgetSeatWatchesBeforeExit();

}
