#pragma once
// TPlayerWave: plays one wave sound through the process's one sound player.
#include <string>

namespace fab {

enum class TWhereWave { wwInFile, wwInResource, wwInRAM };

class TPlayerWave {
public:
    std::string WaveName;
    TWhereWave WhereWave = TWhereWave::wwInFile;
    bool Loop = false;
    bool Async = false;
    // The sound of wwInRAM; nothing sets it.
    const void* WaveData = nullptr;

    // Starts the sound, ending the one playing. Synchronous unless Async (a looped sound
    // never blocks). True when the player accepted the sound; a missing or broken file is
    // skipped without a word.
    bool Play();
};

}
