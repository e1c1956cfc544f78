// The resume file of a level in progress: its path, header, block order,
// damage and failed writes, over real scrambled files.

#include "src/StateFixture.h"
#include "state/cResumeGame.h"
#include "game/cGame.h"
#include "iFile.h"

#include <filesystem>
#include <vector>

namespace {

using namespace state_test;

// A block that writes and reads one tagged int32 and records the order.
class cTagBlock : public iSerializable {
public:
    // Keeps a reference to the order list, so the list has to outlive the block. Blocks given the
    // same list show their order relative to each other.
    cTagBlock(int32_t tag, std::vector<int32_t>& order) : m_tag(tag), m_order(order) {}
    void save(Engine::iFile* file) override
    {
        m_order.push_back(m_tag);
        file->write(&m_tag, sizeof m_tag);
    }
    void load(Engine::iFile* file) override
    {
        // Starts at 0, so that a read that delivers nothing records a defined value that matches
        // no tag in these tests.
        int32_t value = 0;
        file->read(&value, sizeof value);
        // Loading records the tag in the same list as saving, so a load followed by a rewrite
        // shows up as the tag twice.
        m_order.push_back(m_tag);
        m_read.push_back(value);
    }
    std::vector<int32_t> m_read;

private:
    int32_t m_tag;
    std::vector<int32_t>& m_order;
};

class cFakeGame : public cGame {
public:
    // The level has tag 1, and the panels made in withPanels() have 2 and 3.
    explicit cFakeGame(std::vector<int32_t>& order) : m_level(1, order) {}
    void save(Engine::iFile* file) override { m_level.save(file); }
    void load(Engine::iFile* file) override { m_level.load(file); }
    cTagBlock m_level;
};

class ResumeGame : public StateFixture {
protected:
    ResumeGame()
    {
        // Written in the constructor, so that both files are in place before SetUp() makes the
        // state.
        folders.writeDocumentsFile("sys/constants.xml", "<constants><game profiles=\"Profiles\"/></constants>");
        // The current user's ID, 42, is the number in the resume file's name.
        folders.writeDocumentsFile("profiles/profiles.xml",
                                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Profiles NextID=\"43\" "
                                   "CurrentUser=\"user\" NowPlaying=\"0\" >\n<Profile Name=\"user\" ID=\"42\" />\n"
                                   "</Profiles>");
    }

    void SetUp() override
    {
        StateFixture::SetUp();
        cGameState& state = makeState();
        // World 1 and mission 3 of the state give the 200 and 3 that the tests expect in a written
        // header.
        state.m_lastWorld = 1;
        state.m_lastMission = 3;
        game = std::make_unique<cFakeGame>(order);
        // A plain pointer; the fixture keeps ownership, and TearDown() clears it before the game
        // is destroyed.
        cApp::m_game = game.get();
    }

    void TearDown() override
    {
        cApp::m_game = nullptr;
        // The flag is static and would otherwise carry over into the next test.
        cApp::m_prizeBoxFlag = false;
        game.reset();
        StateFixture::TearDown();
    }

    // Without this call the game has just its level block, and a saved file ends after tag 1.
    void withPanels()
    {
        statistic = std::make_unique<cTagBlock>(2, order);
        bar = std::make_unique<cTagBlock>(3, order);
        game->m_statistic = statistic.get();
        game->m_towersBar = bar.get();
    }

    // The file as the program reads it (unscrambled).
    std::vector<int32_t> contents()
    {
        std::unique_ptr<Engine::iFile> file(files->open(getResumeGamePath()));
        std::vector<int32_t> values;
        if (!file)
            return values;
        int32_t value = 0;
        // Ends at the first incomplete value, so one to three stray bytes at the end do not show.
        // A file that cannot be opened gives an empty list.
        while (file->read(&value, sizeof value) == sizeof value)
            values.push_back(value);
        return values;
    }

    // Writes through the engine's file layer, so the program can read the result like a file of
    // its own. dropBytes cuts the end and must not exceed the size: six values are 24 bytes, and
    // dropping 2 leaves half of the last one.
    void writeRaw(const std::vector<int32_t>& values, size_t dropBytes = 0)
    {
        std::unique_ptr<Engine::iFile> file(files->create(getResumeGamePath(), true));
        std::string bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(int32_t));
        bytes.resize(bytes.size() - dropBytes);
        file->write(bytes.data(), bytes.size());
    }

    std::string disk(const std::string& name) const { return folders.documents() + "/" + name; }

    // Declared before the blocks that refer to it, and so destroyed after them.
    std::vector<int32_t> order;
    std::unique_ptr<cFakeGame> game;
    std::unique_ptr<cTagBlock> statistic;
    std::unique_ptr<cTagBlock> bar;
};

TEST_F(ResumeGame, ThePathIsTheProfilesFolderAndTheEightDigitId)
{
    // The folder comes from the constants file, where it is spelled "Profiles"; the path has it in
    // lower case.
    EXPECT_EQ(getResumeGamePath(), "profiles/00000042.save");
}

TEST_F(ResumeGame, BlocksFollowTheHeaderInTheirOrder)
{
    withPanels();
    ASSERT_TRUE(saveResumeGame());
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
    // The format version, the world and the mission, followed by the tags of level, statistic and
    // bar.
    EXPECT_EQ(contents(), (std::vector<int32_t>{11200, 200, 3, 1, 2, 3}));
    EXPECT_TRUE(hasResumeGame());
    EXPECT_FALSE(std::filesystem::exists(disk("profiles/00000042.save.tmp")));

    order.clear();
    ASSERT_TRUE(loadResumeGame());
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));   // read, then written again
    EXPECT_EQ(statistic->m_read, (std::vector<int32_t>{2}));
    EXPECT_EQ(g_resumeFileVersion, kResumeFileVersion);

    // Without its statistic panel the level writes no statistic block.
    game->m_statistic = nullptr;
    ASSERT_TRUE(saveResumeGame());
    // The bar's tag follows the level's directly; no filler marks the absent panel.
    EXPECT_EQ(contents(), (std::vector<int32_t>{11200, 200, 3, 1, 3}));
}

TEST_F(ResumeGame, OldAndNewHeaders)
{
    // A first value below 10000 is the world itself, in a header of two values without a version.
    // From 10000 on it is the version, and world and mission follow. 9999 and 10000 stand on
    // either side of that limit.
    const struct {
        std::vector<int32_t> file;
        uint32_t version;
        int32_t world;
        int32_t mission;
    } cases[] = {
        {{5, 2, 1}, 0, 5, 2},
        {{9999, 4, 1}, 0, 9999, 4},
        {{10000, 100, 6, 1}, 10000, 100, 6},
        {{11200, 200, 3, 1}, 11200, 200, 3},
    };
    for (const auto& c : cases) {
        writeRaw(c.file);
        // No case expects -1, so an output that was left unset fails the comparison.
        int32_t world = -1;
        int32_t mission = -1;
        ASSERT_TRUE(readResumeGameHeader(world, mission));
        EXPECT_EQ(g_resumeFileVersion, c.version) << c.file[0];
        EXPECT_EQ(world, c.world);
        EXPECT_EQ(mission, c.mission);
        EXPECT_TRUE(isResumeGameFor(c.world, c.mission));
        EXPECT_FALSE(isResumeGameFor(c.world, c.mission + 1));
        EXPECT_FALSE(isResumeGameFor(c.world + 1, c.mission));

        // Loading rewrites the file in the current format.
        ASSERT_TRUE(loadResumeGame()) << c.file[0];
        // Still the version of the file that was read, although the rewrite has already stored
        // 11200.
        EXPECT_EQ(g_resumeFileVersion, c.version);
        // The rewritten header takes world and mission from the game state, which is why 5 and 2
        // from the first case turn into 200 and 3.
        EXPECT_EQ(contents(), (std::vector<int32_t>{11200, 200, 3, 1}));
    }
}

TEST_F(ResumeGame, AMissingFileIsForNoMission)
{
    int32_t world = 0;
    int32_t mission = 0;
    EXPECT_FALSE(hasResumeGame());
    EXPECT_FALSE(readResumeGameHeader(world, mission));
    // Asks for the very values the failed read left behind, 0 and 0; they must not pass for a
    // match.
    EXPECT_FALSE(isResumeGameFor(world, mission));
    EXPECT_FALSE(loadResumeGame());
    EXPECT_TRUE(order.empty());
}

TEST_F(ResumeGame, AShortFileIsDeletedNotRewritten)
{
    withPanels();
    const struct {
        const char* what;
        std::vector<int32_t> file;
        size_t drop;
    } cases[] = {
        {"in the header", {11200, 200}, 0},
        {"in a block", {11200, 200, 3, 1, 2, 3}, 2},
        {"a block missing", {11200, 200, 3, 1, 2}, 0},
    };
    for (const auto& c : cases) {
        // Both records are emptied, so that a message or tag from the previous case cannot satisfy
        // this one.
        log.clear();
        order.clear();
        writeRaw(c.file, c.drop);
        EXPECT_FALSE(loadResumeGame()) << c.what;
        EXPECT_TRUE(log.contains("(EE) Resume file 'profiles/00000042.save' ends early")) << c.what;
        EXPECT_FALSE(hasResumeGame()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(disk("profiles/00000042.save"))) << c.what;
        // Tag 1 appears once, from loading; a rewrite would add a second. The file that breaks off
        // in its header never reaches a block, hence 0.
        EXPECT_EQ(std::count(order.begin(), order.end(), 1), c.file.size() > 2 ? 1 : 0) << "no rewrite: " << c.what;
    }
}

TEST_F(ResumeGame, AFailedWriteKeepsThePreviousFile)
{
    ASSERT_TRUE(saveResumeGame());
    const auto before = contents();
    // Makes a new file differ from the old one; with the same mission, equal contents would prove
    // nothing.
    cApp::m_gameState->m_lastMission = 4;
    // The temporary name is taken by a folder: the file cannot be created.
    std::filesystem::create_directories(disk("profiles/00000042.save.tmp"));
    EXPECT_FALSE(saveResumeGame());
    EXPECT_TRUE(log.contains("(EE) Resume file 'profiles/00000042.save' was not written"));
    EXPECT_EQ(contents(), before);
}

TEST_F(ResumeGame, WithoutALevelNothingIsWritten)
{
    cApp::m_game = nullptr;
    EXPECT_FALSE(saveResumeGame());
    EXPECT_TRUE(log.contains("cGame::get() == nullptr"));
    EXPECT_FALSE(hasResumeGame());
}

TEST_F(ResumeGame, DeletingClearsThePrizeBoxFlag)
{
    ASSERT_TRUE(saveResumeGame());
    // Set after the save, so that it is the deletion that has to clear it.
    cApp::m_prizeBoxFlag = true;
    deleteResumeGame();
    EXPECT_FALSE(cApp::m_prizeBoxFlag);
    EXPECT_FALSE(hasResumeGame());
    EXPECT_FALSE(std::filesystem::exists(disk("profiles/00000042.save")));
}

} // namespace
