// The sound manager over a scripted device: the pool of 24 sources,
// fire-and-forget sounds, volumes from the settings, pausing, the audio
// session's interruptions, and sounds whose resource goes away.

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"

#include "logic/cSettings.h"
#include "sound/cMusicPlayer.h"
#include "sound/cSoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::cAudioSession;
using Engine::cSound;
using Engine::cSoundManager;
using Engine::cSoundResource;

namespace {

// Most tests call start(). Those that need certain settings in place first create the settings
// themselves and then call startManager().
class SoundManagerTest : public ::testing::Test {
protected:
    soundtest::PackedFiles files;
    LogCapture log;
    std::unique_ptr<Engine::cSettings> settings;
    // Shared with the device that the manager owns, so it can still be read after the manager is
    // gone.
    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    // Owned by the manager: valid from startManager() until the manager is reset.
    cAudioSession* session = nullptr;
    std::unique_ptr<cSoundManager> sounds;

    // Adds the sound here because files have to be in the pack before start() runs.
    SoundManagerTest()
    {
        soundtest::WavSpec beep;
        beep.samples = soundtest::pcmRamp(2000);
        files.add("sounds/beep.wav", soundtest::makeWav(beep));
    }
    ~SoundManagerTest() override
    {
        // The manager writes its volumes back to the settings when it is destroyed, so it has to
        // go first.
        sounds.reset();
        settings.reset();
    }

    void start(bool otherAudio = false)
    {
        files.start();
        // Must exist before the manager, which reads its volumes from the settings while it is
        // being built.
        settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
        startManager(otherAudio);
    }
    void startManager(bool otherAudio = false)
    {
        auto ownSession = std::make_unique<cAudioSession>(otherAudio);
        // Taken before the move below, which leaves ownSession empty.
        session = ownSession.get();
        sounds = std::make_unique<cSoundManager>(std::make_unique<scripted::Device>(audio), std::move(ownSession));
    }

    cSoundResource* beep() { return files.resources()->getSound("sounds/beep.wav"); }
};

} // namespace

TEST_F(SoundManagerTest, OpensTheDeviceWithAPoolOf24Sources)
{
    start();
    ASSERT_TRUE(sounds->isInitialized());
    EXPECT_TRUE(audio->open);
    EXPECT_EQ(sounds->getSourceCount(), 24u);
    // The pool is filled when the device opens, not as sounds need sources.
    EXPECT_EQ(audio->sources.size(), 24u);
    EXPECT_EQ(session->getCategory(), cAudioSession::eSoloAmbientSound);
    EXPECT_TRUE(session->isActive());
    EXPECT_TRUE(sounds->isMusicEnabled());
    // One manager at a time: building a second one while the first lives throws a plain string.
    // Tests that build several must reset the old one first.
    EXPECT_THROW({ cSoundManager second(std::make_unique<scripted::Device>(audio), nullptr); }, const char*);

    // Destroying the manager has to delete its sources and close the device; the shared state
    // still shows both.
    sounds.reset();
    EXPECT_FALSE(audio->open);
    EXPECT_TRUE(audio->sources.empty());
}

TEST_F(SoundManagerTest, ThePoolHoldsAsManySourcesAsCanBeMade)
{
    // Set before start(), because the manager makes its sources while it is built. The sixth
    // request returns null, and the manager makes do with five.
    audio->sourceLimit = 5;
    start();
    EXPECT_EQ(sounds->getSourceCount(), 5u);
}

TEST_F(SoundManagerTest, The25thLoopedSoundIsRefusedUntilOneStops)
{
    start();
    // Keeps the sounds alive: destroying one gives its source back, and the pool would never fill
    // up.
    std::vector<std::unique_ptr<cSound>> playing;
    for (int i = 0; i < 24; ++i) {
        // The second argument loops the sound, the third starts it at once. Sound number i gets
        // source number i, which the index checks below rely on.
        playing.push_back(sounds->createSound(beep(), true, true));
        ASSERT_TRUE(playing.back());
        ASSERT_TRUE(sounds->isPlaying(playing.back().get())) << i;
    }
    EXPECT_EQ(audio->playingCount(), 24u);
    for (const scripted::Source* source : audio->sources)
        EXPECT_TRUE(source->looped);

    // Without the third argument the sound is made but not started, so making it succeeds even
    // when the pool is full.
    std::unique_ptr<cSound> extra = sounds->createSound(beep(), true);
    EXPECT_FALSE(sounds->play(extra.get()));
    EXPECT_FALSE(sounds->isPlaying(extra.get()));
    sounds->update(0.016f);
    EXPECT_FALSE(sounds->isPlaying(extra.get()));   // not queued either

    // Frees source 7, the only free one now, so the refused sound must land exactly there.
    sounds->stop(playing[7].get());
    EXPECT_FALSE(sounds->isPlaying(playing[7].get()));
    EXPECT_TRUE(sounds->play(extra.get()));
    EXPECT_TRUE(sounds->isPlaying(extra.get()));
    EXPECT_EQ(audio->sources[7]->buffer, beep()->getBuffer());
    EXPECT_TRUE(audio->sources[7]->playing);

    // Deleting a sound frees its source as well.
    playing[3].reset();
    EXPECT_FALSE(audio->sources[3]->playing);
    EXPECT_EQ(audio->sources[3]->buffer, nullptr);
    // Made by name this time. It needs source 3, which the deleted sound has just given back.
    std::unique_ptr<cSound> another = sounds->createSound("sounds/beep.wav", false);
    EXPECT_TRUE(another->play());
    EXPECT_TRUE(audio->sources[3]->playing);
}

TEST_F(SoundManagerTest, PlayingAPlayingSoundRestartsItsOwnSource)
{
    start();
    std::unique_ptr<cSound> sound = sounds->createSound(beep(), false, true);
    // The first sound played takes the first source of the pool.
    scripted::Source* source = audio->sources[0];
    ASSERT_EQ(source->plays, 1);
    EXPECT_TRUE(sound->play());
    // The same source was started again; a second source in use would show in the playing count
    // below.
    EXPECT_EQ(source->plays, 2);
    EXPECT_EQ(audio->playingCount(), 1u);
}

TEST_F(SoundManagerTest, FireAndForgetSoundsAreDeletedByTheUpdateAfterTheyStop)
{
    start();
    cSoundResource* resource = beep();
    // Remembered before any sound is made, so the last check can tell whether the deleted sounds
    // gave back their uses.
    const int uses = resource->getUseCount();
    sounds->playOnce(resource);
    sounds->playOnce("sounds/beep.wav");
    ASSERT_EQ(sounds->getFireAndForgetCount(), 2u);
    EXPECT_FALSE(audio->sources[0]->looped);

    // Both sources still play, so this update must leave both sounds alone.
    sounds->update(0.016f);
    EXPECT_EQ(sounds->getFireAndForgetCount(), 2u);
    // Ending the source does not delete the sound by itself; the next update notices it, deletes
    // the sound and detaches the buffer.
    audio->sources[0]->finish();
    sounds->update(0.016f);
    EXPECT_EQ(sounds->getFireAndForgetCount(), 1u);
    EXPECT_EQ(audio->sources[0]->buffer, nullptr);
    audio->sources[1]->finish();
    sounds->update(0.016f);
    EXPECT_EQ(sounds->getFireAndForgetCount(), 0u);
    EXPECT_EQ(resource->getUseCount(), uses);   // every use taken was given back
}

TEST_F(SoundManagerTest, FireAndForgetWithoutAFreeSourceIsDroppedAtOnce)
{
    start();
    std::vector<std::unique_ptr<cSound>> playing;
    // Looped sounds do not end by themselves, so the pool stays full.
    for (int i = 0; i < 24; ++i)
        playing.push_back(sounds->createSound(beep(), true, true));
    sounds->playOnce(beep());
    // Zero without an update in between: a sound that found no source is not kept for later.
    EXPECT_EQ(sounds->getFireAndForgetCount(), 0u);
}

TEST_F(SoundManagerTest, SoundsNeedAResourceWithABuffer)
{
    start();
    // The cast picks the overload that takes a resource, not a name.
    EXPECT_EQ(sounds->createSound(static_cast<cSoundResource*>(nullptr), false), nullptr);
    EXPECT_EQ(sounds->createSound("sounds/none.wav", false), nullptr);
    EXPECT_FALSE(sounds->play(nullptr));
    EXPECT_FALSE(sounds->isPlaying(nullptr));
    // Nothing to check beyond getting through: stopping no sound must be harmless.
    sounds->stop(nullptr);
    sounds->playOnce("sounds/none.wav");
    sounds->playOnce("");
    sounds->playOnce(static_cast<cSoundResource*>(nullptr));
    EXPECT_EQ(sounds->getFireAndForgetCount(), 0u);
    EXPECT_EQ(audio->playingCount(), 0u);

    // A name taken by another kind of resource is refused, not thrown.
    files.resources()->getXML("sys/constants.xml");
    // The name now belongs to the XML resource loaded above. Both calls have to end quietly, with
    // a warning in the log and no sound.
    EXPECT_EQ(sounds->createSound("sys/constants.xml", false), nullptr);
    sounds->playOnce("sys/constants.xml");
    EXPECT_TRUE(log.contains("(WW) SOUND: 'sys/constants.xml': Wrong resource type."));
}

TEST_F(SoundManagerTest, VolumesComeFromTheSettingsLimitedToOneAndGoBack)
{
    files.start();
    settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
    struct Case {
        float stored;
        float volume;
    };
    // Below 0 becomes 0 and above 1 becomes 1; values inside the range stay as they are.
    const Case cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        settings->setFloat("Sound", "Sound", c.stored);
        settings->setFloat("Sound", "Music", c.stored);
        // Built after the values are stored, since they are read at this moment.
        startManager();
        EXPECT_FLOAT_EQ(sounds->getSoundVolume(), c.volume) << c.stored;
        EXPECT_FLOAT_EQ(sounds->getMusicVolume(), c.volume) << c.stored;
        // This writes the volumes back, and it also makes room for the next round's manager.
        sounds.reset();
        // Lies outside the range of volumes, so a value that was not read cannot pass for a right
        // one.
        float back = -7;
        EXPECT_TRUE(settings->getFloat("Sound", "Sound", back));
        // The limited value replaces the stored one: 1.5 in the settings has become 1.0.
        EXPECT_FLOAT_EQ(back, c.volume);
        EXPECT_TRUE(settings->getFloat("Sound", "Music", back));
        EXPECT_FLOAT_EQ(back, c.volume);
    }
}

TEST_F(SoundManagerTest, MissingVolumesAreOne)
{
    // The settings file used here holds no volumes, so the defaults apply.
    start();
    EXPECT_FLOAT_EQ(sounds->getSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(sounds->getMusicVolume(), 1.0f);
}

TEST_F(SoundManagerTest, SourceGainIsSoundGainTimesSoundVolume)
{
    files.start();
    settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
    // Limited to 1.0 on reading. The source gain is then 0.5 * 1.0 = 0.5; with the raw value it
    // would be 0.75.
    settings->setFloat("Sound", "Sound", 1.5f);
    startManager();
    std::unique_ptr<cSound> sound = sounds->createSound(beep(), false);
    sound->setGain(0.5f);
    sound->setPitch(1.25f);
    ASSERT_TRUE(sound->play());
    scripted::Source* source = audio->sources[0];
    EXPECT_FLOAT_EQ(source->gain, 0.5f);
    EXPECT_FLOAT_EQ(source->pitch, 1.25f);

    sounds->setSoundVolume(0.5f);
    sound->setPitch(0.75f);
    // The update carries changed gain and pitch over to a source that is already playing. The gain
    // becomes 0.5 * 0.5 = 0.25.
    sounds->update(0.016f);
    EXPECT_FLOAT_EQ(source->gain, 0.25f);
    EXPECT_FLOAT_EQ(source->pitch, 0.75f);
}

TEST_F(SoundManagerTest, AVolumeOutsideTheRangeFailsTheAssertionAndIsLimited)
{
    start();
    const std::vector<std::pair<float, float>> cases = {{2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        // Emptied each time, so a message from the round before cannot satisfy the check.
        log.clear();
        sounds->setSoundVolume(c.first);
        EXPECT_TRUE(log.contains("Assert Message('(0.0f<=volume) && (volume<=1.0f)')")) << c.first;
        // The failed assertion does not stop the call: 2.0 is still taken as 1.0 and -1.0 as 0.0.
        EXPECT_FLOAT_EQ(sounds->getSoundVolume(), c.second);
        sounds->setMusicVolume(c.first);
        EXPECT_FLOAT_EQ(sounds->getMusicVolume(), c.second);
    }
    log.clear();
    sounds->setSoundVolume(0.4f);
    EXPECT_FALSE(log.contains("Assert"));
    EXPECT_FLOAT_EQ(sounds->getSoundVolume(), 0.4f);
}

TEST_F(SoundManagerTest, WhilePausedFinishedSoundsKeepTheirSourcesUntilResumedAndUpdated)
{
    start();
    std::unique_ptr<cSound> first = sounds->createSound(beep(), false, true);
    std::unique_ptr<cSound> second = sounds->createSound(beep(), true, true);
    scripted::Source* a = audio->sources[0];
    scripted::Source* b = audio->sources[1];

    sounds->setPaused(true);
    EXPECT_TRUE(sounds->isPaused());
    EXPECT_TRUE(a->paused);
    EXPECT_TRUE(b->paused);
    // Pausing twice must not pause the sources again, so the count stays at 1.
    sounds->setPaused(true);
    EXPECT_EQ(a->pauses, 1);

    // Clears the paused mark too, which is how resuming can tell this source from one that was cut
    // off in the middle.
    a->finish();   // it ends while paused
    sounds->update(0.016f);
    // Updates do not collect ended sounds during a pause, so the first sound still holds its
    // source.
    EXPECT_TRUE(sounds->isPlaying(first.get()));

    sounds->setPaused(false);
    EXPECT_TRUE(b->playing);
    EXPECT_FALSE(a->playing);   // an ended sound does not start over
    // Resuming alone does not release the source either; the next update does.
    EXPECT_TRUE(sounds->isPlaying(first.get()));
    sounds->update(0.016f);
    EXPECT_FALSE(sounds->isPlaying(first.get()));
    EXPECT_TRUE(sounds->isPlaying(second.get()));
}

TEST_F(SoundManagerTest, InterruptionSuspendsTheDeviceAndItsEndResumes)
{
    start();
    std::unique_ptr<cSound> sound = sounds->createSound(beep(), true, true);
    // The manager learns of this through its session and suspends the whole device, without
    // pausing source by source.
    session->beginInterruption();
    EXPECT_TRUE(audio->suspended);
    EXPECT_FALSE(session->isActive());
    EXPECT_TRUE(sounds->isMusicPaused());
    sounds->update(0.016f);   // no context: the sources are not looked at
    EXPECT_TRUE(sounds->isPlaying(sound.get()));
    // A repeated start of the same interruption must not suspend the device again, or suspends and
    // resumes would no longer match.
    session->beginInterruption();
    EXPECT_EQ(audio->suspends, 1);

    session->endInterruption();
    EXPECT_FALSE(audio->suspended);
    EXPECT_EQ(audio->resumes, 1);
    EXPECT_TRUE(session->isActive());
    // The category is chosen anew when an interruption ends. It is the same here because no other
    // audio has started meanwhile.
    EXPECT_EQ(session->getCategory(), cAudioSession::eSoloAmbientSound);
    EXPECT_FALSE(sounds->isMusicPaused());
    EXPECT_TRUE(sounds->isMusicEnabled());
    EXPECT_TRUE(sounds->isPlaying(sound.get()));
}

TEST_F(SoundManagerTest, APauseDuringAnInterruptionHoldsAfterIt)
{
    start();
    std::unique_ptr<cSound> sound = sounds->createSound(beep(), true, true);
    session->beginInterruption();
    // The device is suspended at this point, yet the pause has to be remembered and still apply
    // once it resumes.
    sounds->setPaused(true);
    sounds->setMusicPaused(false);   // the music stays paused while interrupted
    EXPECT_TRUE(sounds->isMusicPaused());
    session->endInterruption();
    EXPECT_TRUE(audio->sources[0]->paused);
    // The interruption is over, but the pause of the whole game still holds the music, even though
    // setMusicPaused(false) was called.
    EXPECT_TRUE(sounds->isMusicPaused());
    // With the interruption gone as well, nothing holds the sounds or the music any longer.
    sounds->setPaused(false);
    EXPECT_TRUE(audio->sources[0]->playing);
    EXPECT_FALSE(sounds->isMusicPaused());
}

TEST_F(SoundManagerTest, OtherAudioPlayingKeepsTheMusicOffAndItsEndSwitchesItOn)
{
    // With other audio playing the session uses the ambient category, and the game leaves its own
    // music off.
    start(true);
    EXPECT_EQ(session->getCategory(), cAudioSession::eAmbientSound);
    EXPECT_FALSE(sounds->isMusicEnabled());

    session->beginInterruption();
    // Changed during the interruption, because its end is when the manager looks at this flag
    // again.
    session->setOtherAudioPlaying(false);
    session->endInterruption();
    EXPECT_EQ(session->getCategory(), cAudioSession::eSoloAmbientSound);
    EXPECT_TRUE(sounds->isMusicEnabled());

    // The same the other way round: audio started elsewhere during an interruption switches the
    // music off.
    session->beginInterruption();
    session->setOtherAudioPlaying(true);
    session->endInterruption();
    EXPECT_EQ(session->getCategory(), cAudioSession::eAmbientSound);
    EXPECT_FALSE(sounds->isMusicEnabled());
}

TEST_F(SoundManagerTest, WithoutADeviceEveryOperationDoesNothing)
{
    // Has to be set before start(), which opens the device.
    audio->openFails = true;
    start();
    EXPECT_FALSE(sounds->isInitialized());
    EXPECT_TRUE(log.contains("(WW) SOUND: no audio device, sound is off"));
    EXPECT_EQ(sounds->getSourceCount(), 0u);
    EXPECT_EQ(sounds->createSound("sounds/beep.wav", false), nullptr);
    // Resources made meanwhile have no buffer.
    EXPECT_EQ(beep()->getBuffer(), nullptr);
    sounds->playOnce("sounds/beep.wav");
    EXPECT_EQ(sounds->getFireAndForgetCount(), 0u);
    sounds->playMusic("menu");
    // The request is dropped, so no name is kept to be played later.
    EXPECT_TRUE(sounds->getMusicName().empty());
    sounds->setPaused(true);
    sounds->update(0.016f);
    session->beginInterruption();
    session->endInterruption();
    // The session still reports the interruption, but a device that never opened must not be
    // suspended.
    EXPECT_EQ(audio->suspends, 0);
    sounds.reset();
    float volume = -1;
    EXPECT_FALSE(settings->getFloat("Sound", "Sound", volume));   // nothing written back
}

TEST_F(SoundManagerTest, ASoundWhoseResourceIsDeletedStopsAndForgetsIt)
{
    start();
    cSoundResource* resource = beep();
    std::unique_ptr<cSound> sound = sounds->createSound(resource, false, true);
    ASSERT_TRUE(sounds->isPlaying(sound.get()));

    // The resource manager has to let go of the resource first, because the test deletes it by
    // hand.
    files.resources()->forget(resource);
    delete resource;
    // Deleting the resource reaches its sounds: they stop, detach their source and drop the
    // pointer, so a later play() fails instead of using freed memory.
    EXPECT_EQ(sound->getResource(), nullptr);
    EXPECT_FALSE(sounds->isPlaying(sound.get()));
    EXPECT_EQ(audio->sources[0]->buffer, nullptr);
    EXPECT_FALSE(sound->play());
    sound.reset();   // gives back no use of the deleted resource
}

TEST_F(SoundManagerTest, UnloadStopsTheSoundsAndReloadDecodesAgain)
{
    start();
    cSoundResource* resource = beep();
    std::unique_ptr<cSound> sound = sounds->createSound(resource, false, true);
    // The sound has to leave the source before the buffer goes, or the source would point at a
    // deleted buffer. Unlike deletion, unloading keeps the sound tied to its resource.
    resource->unload();
    EXPECT_EQ(resource->getBuffer(), nullptr);
    EXPECT_FALSE(sounds->isPlaying(sound.get()));
    EXPECT_EQ(audio->sources[0]->buffer, nullptr);
    resource->reload();
    ASSERT_NE(resource->getBuffer(), nullptr);
    // The same sound object plays again, now from the newly made buffer.
    EXPECT_TRUE(sound->play());
}

TEST_F(SoundManagerTest, ClosingTheDeviceDropsEveryBuffer)
{
    start();
    cSoundResource* resource = beep();
    std::unique_ptr<cSound> sound = sounds->createSound(resource, false, true);
    // Makes sure there is a buffer to drop, or the check after the reset would prove nothing.
    ASSERT_FALSE(audio->buffers.empty());
    // The buffers are held by the resources, which live on. They must still go with the device,
    // since they cannot be used without it.
    sounds.reset();
    EXPECT_TRUE(audio->buffers.empty());
    EXPECT_EQ(resource->getBuffer(), nullptr);
    EXPECT_FALSE(sound->play());   // no manager: nothing happens
    // A sound may outlive its manager, so its destructor must cope without one.
    sound.reset();
}
