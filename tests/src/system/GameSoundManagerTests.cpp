// The game's named sounds: reading "game/soundmanager.xml", variants in turn,
// cooldowns, instance limits, kill, fire-and-forget sounds, the uses of the
// variant resources and the committed file of data/.

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"

#include "sound/cSoundManager.h"
#include "system/cGameSoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using Engine::cSound;
using Engine::cSoundManager;

namespace {

// Runs the game's named sounds on a scripted device. A test adds its files, calls start() or
// startWith(), plays through game, then checks the outcome in sounds and in audio, the state it
// shares with the device.
class GameSoundTest : public ::testing::Test {
protected:
    soundtest::PackedFiles files;
    LogCapture log;
    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    std::unique_ptr<cSoundManager> sounds;
    std::unique_ptr<cGameSoundManager> game;

    GameSoundTest()
    {
        for (const char* name : {"a", "b", "c", "d"}) {
            soundtest::WavSpec spec;
            spec.samples = soundtest::pcmRamp(200) + name + name;   // a different sound each
            files.add(std::string("sounds/") + name + ".wav", soundtest::makeWav(spec));
        }
    }
    ~GameSoundTest() override
    {
        // The game's manager stops its live instances as it goes, so it is destroyed while the
        // sound manager still exists.
        game.reset();
        sounds.reset();
    }

    // Takes only the sound elements and wraps them in the document. The parameter hides the member
    // of the same name, which startWith() fills.
    void start(const std::string& sounds)
    {
        files.add(cGameSoundManager::kFileName, "<soundmanager><sounds>" + sounds + "</sounds></soundmanager>");
        startWith();
    }
    void startWith()
    {
        // Order matters: the game's manager is given no arguments and reads its file while being
        // built, so the file services and the sound manager have to be up before it.
        files.start();
        this->sounds = std::make_unique<cSoundManager>(std::make_unique<scripted::Device>(audio),
                                                       std::make_unique<Engine::cAudioSession>(false));
        game = std::make_unique<cGameSoundManager>();
    }

    // The sound file a live instance plays.
    static std::string fileOf(const cGameSoundManager::Instance& instance)
    {
        const std::shared_ptr<cSound> sound = instance.lock();
        return sound && sound->getResource() ? sound->getResource()->getName() : "<none>";
    }
    // Ends every sound playing on the scripted device.
    void finishAll()
    {
        // Ends the sounds on the device side only. The managers notice at their next updates, so
        // tests call sounds->update() and then game->update() after this.
        for (scripted::Source* source : audio->sources)
            source->finish();
    }
};

} // namespace

TEST_F(GameSoundTest, ReadsEveryNamedSoundWithItsVariants)
{
    // The filename attribute becomes variant 0 and the v children follow in order, so "hit" has
    // three variants. The element called "other" shows that the tag name does not matter.
    start(R"(<sound name="hit" filename="sounds/a.wav" random="1" timeout="0.25" max_count="3">
               <v filename="sounds/b.wav"/><v filename="sounds/c.wav"/></sound>
             <other name="Hit" filename="sounds/d.wav"/>
             <sound name="bare"/>)");
    EXPECT_TRUE(game->hasSound("hit"));
    EXPECT_TRUE(game->hasSound("Hit"));   // names are case-sensitive
    EXPECT_FALSE(game->hasSound("HIT"));
    const cGameSound* hit = game->find("hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->isRandom());
    EXPECT_FLOAT_EQ(hit->getTimeout(), 0.25f);
    EXPECT_EQ(hit->getMaxCount(), 3u);
    ASSERT_EQ(hit->getVariantCount(), 3u);
    EXPECT_EQ(hit->getVariant(0)->getName(), "sounds/a.wav");
    EXPECT_EQ(hit->getVariant(2)->getName(), "sounds/c.wav");

    // Absent attributes: no cooldown, no limit, one variant without audio.
    const cGameSound* bare = game->find("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->isRandom());
    EXPECT_FLOAT_EQ(bare->getTimeout(), 0.0f);
    EXPECT_EQ(bare->getMaxCount(), 0u);
    ASSERT_EQ(bare->getVariantCount(), 1u);
    ASSERT_NE(bare->getVariant(0), nullptr);
    EXPECT_EQ(bare->getVariant(0)->getBuffer(), nullptr);
    game->play("bare");
    // A variant without audio data starts nothing, not even a fire-and-forget sound.
    EXPECT_EQ(sounds->getFireAndForgetCount(), 0u);
}

TEST_F(GameSoundTest, TheFirstDefinitionOfANameWins)
{
    start(R"(<sound name="hit" filename="sounds/a.wav"/><sound name="hit" filename="sounds/b.wav"/>)");
    EXPECT_TRUE(log.contains("(WW) Sound name 'hit' already loaded."));
    EXPECT_EQ(game->find("hit")->getVariant(0)->getName(), "sounds/a.wav");
}

TEST_F(GameSoundTest, WithoutTheFileOrItsSoundsElementNoNameIsKnown)
{
    startWith();
    EXPECT_FALSE(game->hasSound("hit"));
    // Both managers are taken down before the files stop, so that the second start reads a changed
    // set of files.
    game.reset();
    sounds.reset();
    files.stop();
    // Here the sound sits directly under the root, without the sounds element around it, and is
    // ignored.
    files.add(cGameSoundManager::kFileName, R"(<soundmanager><sound name="hit" filename="sounds/a.wav"/></soundmanager>)");
    startWith();
    EXPECT_FALSE(game->hasSound("hit"));
}

TEST_F(GameSoundTest, AnUnknownNameIsLoggedAndPlaysNothing)
{
    start(R"(<sound name="hit" filename="sounds/a.wav"/>)");
    EXPECT_TRUE(game->play("miss").expired());
    EXPECT_TRUE(log.contains("(WW) Sound name 'miss' not found."));
    EXPECT_EQ(audio->playingCount(), 0u);
}

TEST_F(GameSoundTest, ACooldownRefusesPlaysUntilUpdatesHaveUsedItUp)
{
    // With no max_count, play() returns no instance, so the fire-and-forget count shows whether a
    // play was accepted.
    start(R"(<sound name="hit" filename="sounds/a.wav" timeout="0.5"/>)");
    game->play("hit");
    EXPECT_EQ(sounds->getFireAndForgetCount(), 1u);
    game->update(0.3f);
    game->play("hit");
    EXPECT_EQ(sounds->getFireAndForgetCount(), 1u);   // refused
    game->update(0.1f);
    // A refused play must not restart the cooldown: 0.2 s were left at the first refusal, 0.1 s
    // are left here, and the next update uses them up.
    game->play("hit");
    EXPECT_EQ(sounds->getFireAndForgetCount(), 1u);
    game->update(0.1f);   // 0.5 s in all
    game->play("hit");
    EXPECT_EQ(sounds->getFireAndForgetCount(), 2u);
}

TEST_F(GameSoundTest, TheInstanceLimitHoldsUntilAFinishedOneIsForgotten)
{
    start(R"(<sound name="hit" filename="sounds/a.wav" max_count="2"/>)");
    const auto first = game->play("hit");
    const auto second = game->play("hit");
    const auto third = game->play("hit");
    EXPECT_FALSE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_TRUE(third.expired());
    EXPECT_EQ(audio->playingCount(), 2u);

    audio->sources[0]->finish();
    EXPECT_TRUE(game->play("hit").expired());   // not forgotten before the updates
    // The sound manager deletes the finished sound first; the game's manager can then drop the
    // expired entry and free its place.
    sounds->update(0.016f);
    game->update(0.016f);
    EXPECT_TRUE(first.expired());   // deleted: the reference says so
    EXPECT_FALSE(second.expired());
    const auto again = game->play("hit");
    EXPECT_FALSE(again.expired());
    // The second sound and the new one; the finished one is no longer counted.
    EXPECT_EQ(game->find("hit")->getInstanceCount(), 2u);
}

TEST_F(GameSoundTest, VariantsPlayInTurnAndARefusedPlayStillAdvances)
{
    // The limit of 100 is never reached. It is there because only a limited sound hands back the
    // instance that fileOf() needs.
    start(R"(<sound name="step" filename="sounds/a.wav" max_count="100">
               <v filename="sounds/b.wav"/><v filename="sounds/c.wav"/><v filename="sounds/d.wav"/></sound>
             <sound name="slow" filename="sounds/a.wav" max_count="100" timeout="0.1">
               <v filename="sounds/b.wav"/><v filename="sounds/c.wav"/><v filename="sounds/d.wav"/></sound>)");
    std::vector<std::string> played;
    for (int i = 0; i < 5; ++i)
        played.push_back(fileOf(game->play("step")));
    // Four variants and five plays, so the turn wraps round to a.
    EXPECT_EQ(played, (std::vector<std::string> {"sounds/a.wav", "sounds/b.wav", "sounds/c.wav", "sounds/d.wav",
                                                  "sounds/a.wav"}));

    EXPECT_EQ(fileOf(game->play("slow")), "sounds/a.wav");
    EXPECT_EQ(fileOf(game->play("slow")), "<none>");   // cooling down, takes b's turn
    game->update(0.2f);
    EXPECT_EQ(fileOf(game->play("slow")), "sounds/c.wav");
}

TEST_F(GameSoundTest, RandomVariantsStayAmongTheVariants)
{
    start(R"(<sound name="hit" filename="sounds/a.wav" random="1" max_count="1000">
               <v filename="sounds/b.wav"/></sound>)");
    std::set<std::string> seen;
    // If both variants are equally likely, all 40 plays pick the same one with a chance of 2 in
    // 2^40.
    for (int i = 0; i < 40; ++i)
        seen.insert(fileOf(game->play("hit")));
    EXPECT_EQ(seen, (std::set<std::string> {"sounds/a.wav", "sounds/b.wav"}));
}

TEST_F(GameSoundTest, WithoutALimitTheCallerNeverGetsAnInstance)
{
    start(R"(<sound name="loop" filename="sounds/a.wav"/>)");
    // kill() needs a reference and the caller gets none here, so a looped sound could not be ended
    // by name or instance.
    EXPECT_TRUE(game->play("loop", true).expired());
    ASSERT_EQ(sounds->getFireAndForgetCount(), 1u);
    EXPECT_FALSE(audio->sources[0]->looped);   // the looped request is not used
}

TEST_F(GameSoundTest, KillStopsALiveInstanceAndLogsAMissingOne)
{
    start(R"(<sound name="hum" filename="sounds/a.wav" max_count="1"/>)");
    const auto hum = game->play("hum", true);
    ASSERT_FALSE(hum.expired());
    EXPECT_TRUE(audio->sources[0]->looped);
    // Takes effect at once: the checks below pass without any update in between.
    game->kill(hum);
    EXPECT_TRUE(hum.expired());
    EXPECT_FALSE(audio->sources[0]->playing);
    EXPECT_FALSE(log.contains("Kill sound failed"));

    // Finished and forgotten, then killed: only the warning.
    const auto short1 = game->play("hum");
    finishAll();
    sounds->update(0.016f);
    game->update(0.016f);
    // The updates have deleted the sound, so the reference is expired and there is nothing to
    // stop.
    game->kill(short1);
    EXPECT_TRUE(log.contains("(WW) Kill sound failed: sound not found."));
}

TEST_F(GameSoundTest, KillStopsAnInstanceTheCallerStillHolds)
{
    start(R"(<sound name="hum" filename="sounds/a.wav" max_count="1"/>)");
    const auto hum = game->play("hum", true);
    // The extra owner keeps the sound alive after the kill, so expiry proves nothing here and
    // isPlaying() is asked instead.
    const std::shared_ptr<cSound> held = hum.lock();
    game->kill(hum);
    EXPECT_FALSE(sounds->isPlaying(held.get()));
    EXPECT_FALSE(game->play("hum").expired());   // the limit no longer counts it
}

TEST_F(GameSoundTest, AnUninitialisedSoundManagerFillsTheLimitWithEmptyEntries)
{
    // Set before start(), since the sound manager is built on the device there.
    audio->openFails = true;
    start(R"(<sound name="hum" filename="sounds/a.wav" max_count="1"/>)");
    EXPECT_TRUE(game->play("hum").expired());
    // The empty reference is stored all the same and takes the only place until update() drops it.
    EXPECT_EQ(game->find("hum")->getInstanceCount(), 1u);
    game->update(0.016f);
    EXPECT_EQ(game->find("hum")->getInstanceCount(), 0u);
}

TEST_F(GameSoundTest, TheVariantUsesAreGivenBackAndTheInstancesStopped)
{
    start(R"(<sound name="a1" filename="sounds/a.wav" max_count="2"/><sound name="a2" filename="sounds/a.wav"/>)");
    // This lookup adds a use of its own, which stays after the game's manager has gone.
    Engine::cSoundResource* a = files.resources()->getSound("sounds/a.wav");
    const int uses = a->getUseCount();   // the two names' and ours
    const auto live = game->play("a1", true);
    EXPECT_EQ(a->getUseCount(), uses + 1);
    game.reset();
    EXPECT_TRUE(live.expired());
    EXPECT_EQ(audio->playingCount(), 0u);
    // By the existing count, uses is 3 and the live instance makes it 4. The reset gives back the
    // instance's use and one for each name, leaving 1.
    EXPECT_EQ(a->getUseCount(), uses - 2);
}

TEST_F(GameSoundTest, TheCommittedSoundsLoadAndPlay)
{
    files.add(cGameSoundManager::kFileName, soundtest::dataFile("pack/game/soundmanager.xml"));
    for (const char* name : {"click.wav", "shot.wav", "coin.ogg", "build_tower.ogg"})
        files.add(std::string("sounds/") + name, soundtest::dataFile(std::string("pack/sounds/") + name));
    startWith();
    // "reward" has no file of its own among the four added, so its variants have to come from
    // those.
    for (const char* name : {"click", "shot", "coin", "build_tower", "reward"}) {
        const cGameSound* sound = game->find(name);
        ASSERT_NE(sound, nullptr) << name;
        for (size_t i = 0; i < sound->getVariantCount(); ++i)
            EXPECT_NE(sound->getVariant(i)->getBuffer(), nullptr) << name << " " << i;
        game->play(name);
    }
    // One sound for each of the five names, all still playing as nothing has finished them.
    EXPECT_EQ(audio->playingCount(), 5u);
    // A duplicate or unknown name would have logged a warning.
    EXPECT_FALSE(log.contains("(WW)")) << log.text();
}
