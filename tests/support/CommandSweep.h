#pragma once
// Runs every command a description lets a user reach, on recording elements: the lists of
// every named element's behaviour, restricted and not, the actions of named buttons, a few
// built-in words on every element, and the hooks of every web view with a few texts.
#include "support/RecordingElements.h"

#include <string_view>

namespace fab::test {

// Reads the bytes as a description (the elements read before an error stay) and runs what
// it reaches. False when a list's parameter stack was left non-empty after a call.
bool RunEveryCommand(TRecordingMain& main, std::string_view description);

}
