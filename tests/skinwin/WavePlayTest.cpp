// Wave sounds through the process's GStreamer player, on a fake sink that keeps real time.
#include <chrono>
#include <gtest/gtest.h>

#include "SkinTestUtils.h"
#include "platform/SoundOutput.h"
#include "skinwin/WavePlay.h"
#include "support/GtkTestUtils.h"
#include "support/ScratchDir.h"

namespace fab::test {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on a steady clock, cut toward zero, so a change of the system time cannot
// upset the limits below.
int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class WavePlayTest : public testing::Test {
protected:
    // Writes the files anew for each test. The third has the RIFF letters but no valid wave after
    // them, so it exists and can be opened yet cannot play.
    void SetUp() override
    {
        shortWave = m_dir.write("Sounds/click.wav", WaveFile(300)).string();
        longWave = m_dir.write("Sounds/start.wav", WaveFile(3000)).string();
        broken = m_dir.write("Sounds/broken.wav", "RIFF not really a wave file at all").string();
    }
    // The player is shared by the whole process, so a sound still running would carry over into
    // the next test. It stops here before m_dir is destroyed.
    void TearDown() override { SoundOutput::Instance().Stop(); }

    ScratchDir m_dir;
    std::string shortWave, longWave, broken;
};

TEST_F(WavePlayTest, SynchronousPlayReturnsAfterTheSound)
{
    TPlayerWave wave;
    wave.WaveName = shortWave;
    const auto start = Clock::now();
    EXPECT_TRUE(wave.Play());
    const int64_t took = MsSince(start);
    // The limit lies 50 below the 300 given to WaveFile, which leaves room for timer and sink
    // inaccuracy.
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
    EXPECT_FALSE(SoundOutput::Instance().Playing());
}

TEST_F(WavePlayTest, AsynchronousPlayReturnsAtOnceAndEnds)
{
    TPlayerWave wave;
    wave.WaveName = shortWave;
    wave.Async = true;
    // The count belongs to the shared player and carries on across tests, so only its growth from
    // here on means anything.
    const int ended = SoundOutput::Instance().EndCount();
    const auto start = Clock::now();
    EXPECT_TRUE(wave.Play());
    EXPECT_LT(MsSince(start), 200);
    EXPECT_TRUE(SoundOutput::Instance().Playing());
    EXPECT_TRUE(SpinUntil([&] { return SoundOutput::Instance().EndCount() > ended; }, 3000));
    EXPECT_GE(MsSince(start), 250);
}

// The long sound must be playing before the click starts, or nothing would be cut off.
TEST_F(WavePlayTest, NewSoundCutsOffThePlayingOne)
{
    TPlayerWave start, click;
    start.WaveName = longWave;
    start.Async = true;
    click.WaveName = shortWave;
    click.Async = true;
    const int ended = SoundOutput::Instance().EndCount();
    ASSERT_TRUE(start.Play());
    ASSERT_TRUE(SpinUntil([] { return SoundOutput::Instance().Playing(); }, 2000));
    const auto begun = Clock::now();
    ASSERT_TRUE(click.Play());
    EXPECT_TRUE(SpinUntil([&] { return SoundOutput::Instance().EndCount() > ended; }, 2000));
    // The long wave is made with 3000 and the click with 300, so an end within 1500 can only
    // belong to the click.
    EXPECT_LT(MsSince(begun), 1500) << "the end that came was the click's";
    // Had the cut-off itself raised the count, the wait above would have ended with the click
    // still sounding, and this would fail.
    EXPECT_FALSE(SoundOutput::Instance().Playing());
}

TEST_F(WavePlayTest, LoopRepeatsUntilAnotherSound)
{
    TPlayerWave loop;
    loop.WaveName = shortWave;
    loop.Loop = true;
    const int ended = SoundOutput::Instance().EndCount();
    const auto start = Clock::now();
    ASSERT_TRUE(loop.Play());
    EXPECT_LT(MsSince(start), 200) << "a looped sound never blocks";
    // Each pass of the loop counts as an end. Two of them show that it repeated, and the player
    // must still be playing afterwards.
    EXPECT_TRUE(SpinUntil([&] { return SoundOutput::Instance().EndCount() >= ended + 2; }, 4000));
    EXPECT_TRUE(SoundOutput::Instance().Playing());
    SoundOutput::Instance().Stop();
    EXPECT_FALSE(SoundOutput::Instance().Playing());
}

TEST_F(WavePlayTest, MissingOrBrokenFilesAreSkipped)
{
    for (const bool async : { false, true }) {
        TPlayerWave wave;
        wave.Async = async;
        // An empty name, a file that is not there and a folder: each is refused at once in both
        // modes.
        for (const std::string& name : { std::string(), m_dir.path().string() + "/none.wav", m_dir.path().string() }) {
            wave.WaveName = name;
            EXPECT_FALSE(wave.Play()) << name;
        }
        wave.WaveName = broken;
        const auto start = Clock::now();
        const bool accepted = wave.Play();
        // An asynchronous Play may answer either way for the broken file. What counts there is
        // that it returns soon and the player does not stay busy.
        if (!async) {
            EXPECT_FALSE(accepted);
        }
        EXPECT_LT(MsSince(start), 2000);
        EXPECT_TRUE(SpinUntil([] { return !SoundOutput::Instance().Playing(); }, 2000)) << "async " << async;
    }
}

TEST_F(WavePlayTest, NamesGoThroughTheResolverAndOtherSourcesAreRefused)
{
    TPlayerWave wave;
    // Backslashes and different letter case must still lead to Sounds/click.wav.
    wave.WaveName = m_dir.path().string() + "\\SOUNDS\\Click.WAV";
    EXPECT_TRUE(wave.Play());
    // The name stays the one that just played, so the refusal can only come from the source.
    wave.WhereWave = TWhereWave::wwInResource;
    EXPECT_FALSE(wave.Play());
}

}
}
