#pragma once
// What the program does to the display once it has decided to end, before its windows go.

namespace fab {

// GDK has every window it makes watch the display for a seat being removed, and a window
// being destroyed looks for its own watch among all of them: with thousands of controls,
// destroying the windows at the end takes most of a second, against milliseconds with a
// few. Once the program ends no seat removal concerns any window, so the watches go first,
// in one pass. Only for the end of the program: windows made afterwards watch again, but
// those that exist now would miss the removal of a seat.
void ForgetSeatWatchesBeforeExit();

}
