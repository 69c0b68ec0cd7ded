#pragma once
// The program's main routine.
#include <string>
#include <vector>

namespace fab {

// What the automation switches ask for.
enum class TAutomationSwitch { None, Register, Unregister };

// "REGSERVER" or "UNREGSERVER" after "-" or "/", in any case, in any argument. There is
// nothing to register here, but either ends the program as a registration would.
TAutomationSwitch FindAutomationSwitch(const std::vector<std::string>& arguments);

// The program's arguments after its own name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Runs the program: the start-up, the main window and the message loop. Returns the exit
// code: 0 after a normal end, 1 after a failure before the main window was first shown.
int ProgramMain(int argc, char** argv);

}
