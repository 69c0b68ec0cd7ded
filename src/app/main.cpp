// fabrikor: the run-time of a skinned web browser.
#include "app/ProgramMain.h"

int main(int argc, char** argv)
{
    return fab::ProgramMain(argc, argv);
}
