#include "skinwin/WavePlay.h"

#include "platform/FileResolver.h"
#include "platform/SoundOutput.h"

namespace fab {

bool TPlayerWave::Play()
{
    // Sounds live in files here; there are no module resources or memory images to play.
    if (WhereWave != TWhereWave::wwInFile)
        return false;
    const std::string path = ResolveFile(WaveName);
    SoundOutput& output = SoundOutput::Instance();
    if (Async || Loop)
        return output.Play(path, Loop);
    return output.PlaySync(path);
}

}
