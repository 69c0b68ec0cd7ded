// The main window's start and exit sounds, as the Main Dialog names them.
#include "engine/MainWindow.h"

#include "platform/FileResolver.h"
#include "platform/ProcessFolders.h"

namespace fab {

namespace {

constexpr const char* NoSound = "<NoSound>";

// Plays a sound named as written, else found in the base folder, where the wave name then
// takes the folder; "<NoSound>" and a sound found nowhere are skipped.
void PlayNamedWave(TPlayerWave& wave)
{
    const std::string name = wave.WaveName;
    if (name == NoSound || name.empty())
        return;
    if (FileExistsResolved(name)) {
        wave.Play();
    } else if (FileExistsResolved(BaseDir + name)) {
        wave.WaveName = BaseDir + name;
        wave.Play();
    }
}

}

void TWXMainWindow::PlayStartSound()
{
    PlayNamedWave(StartSound);
}

void TWXMainWindow::PlayExitSound()
{
    // The exit sound is synchronous: closing waits until it has ended.
    PlayNamedWave(EndSound);
}

}
