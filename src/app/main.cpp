// fabrikor: the run-time of a skinned web browser.
#include <cstdio>

int main(int, char**)
{
    std::fprintf(stderr, "fabrikor: the main window comes with start-up\n");
    return 0;
}
