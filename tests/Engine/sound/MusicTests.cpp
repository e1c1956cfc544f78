// Streamed music: the buffer plan, the decoder's loop back to the first
// packet, the lookup of the track with its warning line, priming, the refill
// on the music thread, pause, volume and enable, and the real OpenAL stream.

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"

#include "AudioSystem/OpenAL/cAudioDeviceAL.h"
#include "Platform.h"
#include "sound/cMusicDecoder.h"
#include "sound/cMusicPlayer.h"
#include "sound/cSoundManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Engine::cMusicDecoder;
using Engine::cSoundManager;

namespace {

// Waits up to five seconds for the condition.
bool eventually(const std::function<bool()>& condition)
{
    // The condition is tested before the deadline on every pass, so it runs at least once, and a
    // result that turns true during the last sleep still counts. It may run many times, so
    // whatever it changes is repeated on each poll.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The bytes are the same whatever the name, so "menu", "menu.aac" and "menu.m4a" differ in name
// alone and a lookup test sees nothing but the order of the names.
std::string menuPath(const TempFolders& folders, const std::string& name)
{
    return writeWholeFile(folders.bundle() + "/" + name, soundtest::dataFile("bundle/menu.m4a"));
}

} // namespace

TEST(MusicBufferPlan, HalfASecondOfPacketsBetween16And128KB)
{
    struct Case {
        uint32_t maxPacket;
        double rate;
        uint32_t framesPerPacket;
        uint32_t size;
        uint32_t packets;
    };
    // The packet count comes from the final buffer size, not from the half second. In the first
    // row 44100 / 2 / 1024 gives 21 packets, 21 * 600 = 12600 bytes is raised to 16384, and 16384
    // / 600 rounds down to 27. In the fourth row 23 * 300 = 6900 is raised likewise, and 16384 /
    // 300 gives 54.
    const Case cases[] = {
        {600, 44100, 1024, 0x4000, 27},       // 21 packets of 600 bytes: raised to 16 KB
        {2000, 44100, 1024, 42000, 21},       // 21 packets of 2000 bytes
        {10000, 44100, 1024, 0x20000, 13},    // 210000 bytes: lowered to 128 KB
        {300, 48000, 1024, 0x4000, 54},
        {100, 44100, 0, 0x20000, 1310},       // no frames per packet: 128 KB at least
        {200000, 44100, 0, 200000, 1},        // one packet larger than 128 KB
        {0, 44100, 1024, 0x4000, 0x4000},     // an unknown packet size counts as 1 byte
    };
    for (const Case& c : cases) {
        const Engine::sMusicBufferPlan plan = Engine::planMusicBuffers(c.maxPacket, c.rate, c.framesPerPacket);
        EXPECT_EQ(plan.bufferSize, c.size) << c.maxPacket << " " << c.framesPerPacket;
        EXPECT_EQ(plan.packetsPerBuffer, c.packets) << c.maxPacket << " " << c.framesPerPacket;
    }
}

TEST(MusicDecoder, ReadsTheTrackAndLoopsBackToItsFirstPacket)
{
    TempFolders folders;
    const std::string path = menuPath(folders, "menu.m4a");
    cMusicDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_EQ(decoder.getSampleRate(), 44100);
    EXPECT_EQ(decoder.getChannels(), 2);
    EXPECT_EQ(decoder.getFramesPerPacket(), 1024u);
    EXPECT_GT(decoder.getMaxPacketSize(), 0u);
    ASSERT_GT(decoder.getPacketCount(), 100);

    std::vector<int16_t> first;
    // These samples are kept apart from the rest so that they can be compared with the same ten
    // packets after the rewind.
    ASSERT_EQ(decoder.readPackets(10, first), 10u);
    ASSERT_FALSE(first.empty());
    std::vector<int16_t> rest;
    uint32_t packets = 10;
    // readPackets has to append to the vector: the frame count below adds up everything read by
    // this loop, not just its last call. A result of 0 marks the end of the track.
    while (const uint32_t got = decoder.readPackets(10, rest))
        packets += got;
    EXPECT_EQ(packets, decoder.getPacketCount());
    EXPECT_EQ(decoder.getNextPacket(), decoder.getPacketCount());
    // About the four seconds the track lasts, in stereo frames.
    const size_t frames = (first.size() + rest.size()) / 2;
    // Four seconds are 176400 frames; the tolerance of 2048 is two packets of 1024 frames.
    EXPECT_NEAR(static_cast<double>(frames), 4.0 * 44100, 2048);
    // At the end the decoder keeps returning 0 and does not wrap by itself. Looping needs an
    // explicit rewind.
    EXPECT_EQ(decoder.readPackets(10, rest), 0u);

    ASSERT_TRUE(decoder.rewind());
    EXPECT_EQ(decoder.getNextPacket(), 0);
    std::vector<int16_t> again;
    ASSERT_EQ(decoder.readPackets(10, again), 10u);
    // The samples must match exactly, so nothing the decoder carried over from the end of the
    // track may leak into its first packets.
    EXPECT_EQ(again, first);
}

TEST(MusicDecoder, RefusesFilesThatAreNotAacMusic)
{
    TempFolders folders;
    LogCapture log;
    // Names and contents are mixed on purpose: Ogg data under an .m4a name shows that the contents
    // decide, and the track cut to 300 bytes starts like a real one but cannot be played.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"text.m4a", "no music here"},
        {"sound.m4a", soundtest::dataFile("pack/sounds/coin.ogg")},
        {"sound.wav", soundtest::dataFile("pack/sounds/shot.wav")},
        {"cut.m4a", soundtest::dataFile("bundle/menu.m4a").substr(0, 300)},
    };
    for (const auto& file : files) {
        cMusicDecoder decoder;
        EXPECT_FALSE(decoder.open(writeWholeFile(folders.bundle() + "/" + file.first, file.second))) << file.first;
        EXPECT_FALSE(decoder.isOpen());
    }
    // One decoder takes both calls, so the second open runs on an object whose first open has
    // already failed.
    cMusicDecoder decoder;
    EXPECT_FALSE(decoder.open(folders.bundle() + "/missing.m4a"));
    EXPECT_FALSE(decoder.open("http://127.0.0.1:9/menu.m4a"));
}

// ---- the music of the sound manager -----------------------------------------------------

class MusicTest : public ::testing::Test {
protected:
    soundtest::PackedFiles files;
    LogCapture log;
    // Shared between the scripted device and the test, which is how a test can inspect and drive
    // the stream that the manager creates.
    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    // Borrowed: the manager owns the session, so this pointer is valid only from start() until
    // TearDown destroys the manager.
    Engine::cAudioSession* session = nullptr;
    std::unique_ptr<cSoundManager> sounds;

    void start(bool otherAudio = false)
    {
        files.start();
        auto own = std::make_unique<Engine::cAudioSession>(otherAudio);
        // The pointer must be taken before the move below empties own. The session object itself
        // stays where it is, so the pointer remains good.
        session = own.get();
        sounds = std::make_unique<cSoundManager>(std::make_unique<scripted::Device>(audio), std::move(own));
    }
    void TearDown() override { sounds.reset(); }

    const std::string& bundle() const { return files.folders().bundle(); }
    // Ask again after each stop, disable or new track instead of keeping the pointer: the state
    // holds null while there is no stream.
    scripted::Stream* stream() const { return audio->stream; }
};

TEST_F(MusicTest, TheTrackIsLookedUpByNameThenAacThenM4a)
{
    struct Case {
        std::vector<std::string> files;
        const char* opened;
    };
    // The rows with one file show that each name is found; the rows with two files fix which name
    // wins.
    const Case cases[] = {
        {{"menu.m4a"}, "menu.m4a"},
        {{"menu.aac"}, "menu.aac"},
        {{"menu"}, "menu"},
        {{"menu.aac", "menu.m4a"}, "menu.aac"},
        {{"menu", "menu.m4a"}, "menu"},
    };
    start();
    for (const Case& c : cases) {
        for (const std::string& name : c.files)
            menuPath(files.folders(), name);
        log.clear();
        sounds->playMusic("menu");
        EXPECT_EQ(sounds->getMusicName(), "menu");
        EXPECT_EQ(sounds->getMusic().getPath(), bundle() + "/" + c.opened);
        EXPECT_FALSE(log.contains("Can't load music"));
        sounds->stopMusic();
        // Each row must see only its own files. A "menu" left over from the third row would be
        // found before the "menu.aac" of the fourth.
        for (const std::string& name : c.files)
            std::remove((bundle() + "/" + name).c_str());
    }
}

TEST_F(MusicTest, AFileThatIsNoMusicGivesWayToTheNextName)
{
    // The bare name exists and is tried first, so finding a file is not enough: the lookup goes on
    // until one opens as music.
    writeWholeFile(bundle() + "/menu", "no music");
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->playMusic("menu");
    EXPECT_EQ(sounds->getMusic().getPath(), bundle() + "/menu.m4a");
}

TEST_F(MusicTest, AMissingTrackLogsTheWarningLine)
{
    start();
    sounds->playMusic("menu");
    EXPECT_TRUE(log.contains("(WW) Can't load music " + bundle() + "/menu.{aac,m4a}")) << log.text();
    EXPECT_FALSE(sounds->getMusic().isOpen());
    EXPECT_EQ(stream(), nullptr);
    // The requested name is remembered even though no file was opened for it.
    EXPECT_EQ(sounds->getMusicName(), "menu");
}

TEST_F(MusicTest, NamesLeavingTheBundleAreRefused)
{
    // A playable track really exists outside the bundle, so "../outside" is refused for its name
    // and not because there is nothing to load.
    writeWholeFile(files.folders().root() + "/outside.m4a", soundtest::dataFile("bundle/menu.m4a"));
    start();
    for (const char* name : {"../outside", "/etc/passwd", "sub/../../outside", "a\\b"}) {
        log.clear();
        sounds->playMusic(name);
        EXPECT_TRUE(log.contains("(WW) SOUND: music name")) << name;
        EXPECT_FALSE(sounds->getMusic().isOpen()) << name;
    }
}

TEST_F(MusicTest, ATrackIsPrimedWithThreeBlocksAndPlaysAtTheMusicVolume)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->setMusicVolume(0.3f);   // before any music: used by the next track
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    // There is no waiting here: the three blocks have to be queued by the time playMusic returns,
    // before the music thread has any part in it.
    EXPECT_EQ(stream()->getQueuedCount(), 3);
    EXPECT_TRUE(stream()->isPlaying());
    EXPECT_FLOAT_EQ(stream()->getGain(), 0.3f);
    EXPECT_EQ(stream()->frequency(), 44100);
    EXPECT_EQ(stream()->channels(), 2);

    // Each block holds the packets of the plan, 1024 frames each.
    const Engine::sMusicBufferPlan plan = sounds->getMusic().getPlan();
    EXPECT_GE(plan.bufferSize, 0x4000u);
    EXPECT_LE(plan.bufferSize, 0x20000u);
    const auto blocks = stream()->blocks();
    ASSERT_EQ(blocks.size(), 3u);
    // Sizes are in samples, two per stereo frame, and the first block may be up to one packet
    // short. With a plan of 27 packets it holds between 26 * 2048 = 53248 and 27 * 2048 = 55296
    // samples.
    EXPECT_LE(blocks[0].size(), plan.packetsPerBuffer * 1024u * 2u);
    EXPECT_GE(blocks[0].size(), (plan.packetsPerBuffer - 1) * 1024u * 2u);

    sounds->setMusicVolume(0.6f);
    EXPECT_FLOAT_EQ(stream()->getGain(), 0.6f);
}

TEST_F(MusicTest, PlayedBlocksAreRefilledOnTheMusicThreadAndTheTrackLoops)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    Engine::cMusicPlayer& music = sounds->getMusic();

    stream()->markPlayed(2);
    // The refill count includes the three priming blocks, so two played blocks make 3 + 2 = 5. The
    // music thread does the work, hence the polling for both values.
    ASSERT_TRUE(eventually([&] { return music.getRefillCount() == 5 && stream()->getQueuedCount() == 3; }));

    // Play on until the track went back to its start at least once.
    ASSERT_TRUE(eventually([&] {
        // The condition itself drives the playback: each poll marks one more block as played,
        // which gives the music thread room for the next one.
        stream()->markPlayed(1);
        return music.getLoopCount() >= 1;
    }));
    const auto blocks = stream()->blocks();
    // The first block after the wrap is the start of the track again, and
    // the one before it was the (shorter) end.
    size_t wrap = 0;
    // blocks() has to keep the blocks already played as well, since the search compares later
    // blocks with the very first. If none repeats, wrap stays 0 and the assertion below fails.
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i] == blocks[0]) {
            wrap = i;
            break;
        }
    ASSERT_GT(wrap, 0u);
    EXPECT_LT(blocks[wrap - 1].size(), blocks[0].size());
}

TEST_F(MusicTest, AStarvedStreamIsStartedAgain)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    const int plays = stream()->plays();
    // The stream is stopped directly, behind the manager's back, so the manager still counts the
    // track as playing and the music thread has to restart it.
    stream()->stop();   // the voice ran dry
    EXPECT_TRUE(eventually([&] { return stream()->plays() > plays && stream()->isPlaying(); }));
}

TEST_F(MusicTest, PausingTwicePausesOnce)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    sounds->setMusicPaused(true);
    sounds->setMusicPaused(true);
    EXPECT_EQ(stream()->pauses(), 1);
    EXPECT_FALSE(stream()->isPlaying());
    // Nothing is refilled while paused.
    stream()->markPlayed(1);
    // Five refill intervals give the thread ample time to act if it ignored the pause. The count
    // must still be the 3 of the priming.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * Engine::cMusicPlayer::kRefillIntervalMs));
    EXPECT_EQ(sounds->getMusic().getRefillCount(), 3u);
    const int plays = stream()->plays();
    sounds->setMusicPaused(false);
    EXPECT_EQ(stream()->plays(), plays + 1);
    EXPECT_TRUE(stream()->isPlaying());
}

TEST_F(MusicTest, ANewTrackOfAPausedManagerStaysPaused)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    // The pause comes before there is any track, so it has to be remembered and applied to the
    // stream that playMusic creates.
    sounds->setPaused(true);
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    EXPECT_FALSE(stream()->isPlaying());
    EXPECT_TRUE(sounds->isMusicPaused());
    sounds->setPaused(false);
    EXPECT_TRUE(stream()->isPlaying());
}

TEST_F(MusicTest, DisablingStopsTheTrackAndEnablingStartsItAgain)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    sounds->setMusicEnabled(false);
    // Disabling removes the stream instead of pausing it. Only the name survives, and enabling
    // starts the track again from that.
    EXPECT_EQ(stream(), nullptr);
    EXPECT_EQ(sounds->getMusicName(), "menu");
    // Disabling a second time must not lose the remembered name, or the enabling that follows
    // would have nothing to start.
    sounds->setMusicEnabled(false);
    sounds->setMusicEnabled(true);
    ASSERT_NE(stream(), nullptr);
    EXPECT_TRUE(stream()->isPlaying());
    sounds->stopMusic();
    EXPECT_EQ(stream(), nullptr);
}

TEST_F(MusicTest, WithOtherAudioPlayingTheTrackWaitsForTheMusicToBeEnabled)
{
    menuPath(files.folders(), "menu.m4a");
    start(true);
    sounds->playMusic("menu");
    EXPECT_EQ(stream(), nullptr);
    session->beginInterruption();
    // The flag changes while the interruption lasts, and its end then starts the waiting track
    // without another playMusic call.
    session->setOtherAudioPlaying(false);
    session->endInterruption();
    ASSERT_NE(stream(), nullptr);
    EXPECT_TRUE(stream()->isPlaying());
}

TEST_F(MusicTest, AnInterruptionPausesTheTrackAndItsEndResumesIt)
{
    menuPath(files.folders(), "menu.m4a");
    start();
    sounds->playMusic("menu");
    ASSERT_NE(stream(), nullptr);
    session->beginInterruption();
    EXPECT_FALSE(stream()->isPlaying());
    session->endInterruption();
    EXPECT_TRUE(stream()->isPlaying());
}

// ---- through OpenAL -----------------------------------------------------------------------

TEST(MusicOpenAL, TheStreamIsRefilledAsItPlays)
{
    soundtest::PackedFiles files;
    menuPath(files.folders(), "menu.m4a");
    files.start();
    cSoundManager sounds(std::make_unique<Engine::cAudioDeviceAL>(), std::make_unique<Engine::cAudioSession>(false));
    // Without a usable output device the refills would never come, so the test is skipped instead
    // of failing after the wait.
    if (!sounds.isInitialized())
        GTEST_SKIP() << "no OpenAL device (ALSOFT_DRIVERS=null gives one)";
    sounds.playMusic("menu");
    ASSERT_TRUE(sounds.getMusic().isOpen());
    // The output plays in real time; a block lasts well under a second.
    EXPECT_TRUE(eventually([&] { return sounds.getMusic().getRefillCount() > 3; }));
    // Stopping is done from the paused state, so closing the track must not depend on the stream
    // still playing.
    sounds.setMusicPaused(true);
    sounds.stopMusic();
    EXPECT_FALSE(sounds.getMusic().isOpen());
}
