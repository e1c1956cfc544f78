// The worlds' data documents over the built bundle's pack and a documents
// folder: a copy in the documents folder that does not parse is passed over
// for the packed file, once, with one warning; a good copy still wins.

#include "src/ProgramRun.h"
#include "game/world/cWorld.h"
#include "support/LogCapture.h"
#include "resource/cResourceManager.h"

namespace {

using namespace program_test;

const char* const kMissions = "game/missions/world_100.xml";

class WorldDocuments : public ::testing::Test {
protected:
    void SetUp() override { profile_test::clearProfileMaps(); }
    void TearDown() override { profile_test::clearProfileMaps(); }

    // The number of missions the document holds; -1 for none.
    static int missionCount()
    {
        const auto document = cWorld::openDocument(kMissions);
        return document ? static_cast<int>(document->getChildCount()) : -1;
    }

    TempFolders m_folders;
};

TEST_F(WorldDocuments, AMissionOverrideThatDoesNotParseIsSkippedForThePackedFile)
{
    const std::string packed = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/" + kMissions);
    ASSERT_FALSE(packed.empty());
    const struct {
        const char* what;
        std::string text;
    } damages[] = {
        {"cut", packed.substr(0, packed.size() / 2)},
        {"empty", ""},
        {"not xml", "\x01\x02 garbage"},
        {"binary form cut", std::string(">") + std::string(5, '\0')},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        const std::string override = m_folders.documents() + "/brickguard/" + kMissions;
        writeWholeFile(override, damage.text);
        const ProfileFolders folders(m_folders.documents());
        Engine::cFileManager files("", "pack");
        Engine::cResourceManager resources;
        Engine::cConstants constants("sys/constants.xml");
        ASSERT_TRUE(files.isCommon(kMissions));

        LogCapture log;
        const int count = missionCount();
        EXPECT_GT(count, 0) << "the packed file's missions";
        EXPECT_EQ(log.count("(WW)"), 1) << log.text();
        EXPECT_EQ(log.count("(EE)"), 0) << log.text();
        EXPECT_TRUE(log.contains("(WW) cWorld: '" + files.getCommonPath() + kMissions +
                                 "' does not parse and is skipped; the packed '" + kMissions + "' is used"))
            << log.text();
        // From now on the name opens the packed file, without another warning.
        EXPECT_FALSE(files.isCommon(kMissions));
        EXPECT_EQ(missionCount(), count);
        EXPECT_EQ(log.count("(WW)"), 1) << log.text();
    }
}

TEST_F(WorldDocuments, AGoodOverrideWinsAndAMissingFileGivesNone)
{
    writeWholeFile(m_folders.documents() + "/brickguard/" + kMissions,
                   "<missions><mission/><mission/></missions>");
    const ProfileFolders folders(m_folders.documents());
    Engine::cFileManager files("", "pack");
    Engine::cResourceManager resources;
    Engine::cConstants constants("sys/constants.xml");
    LogCapture log;
    EXPECT_EQ(missionCount(), 2);
    EXPECT_TRUE(files.isCommon(kMissions));
    EXPECT_EQ(cWorld::openDocument("game/missions/world_999.xml"), nullptr);
    EXPECT_EQ(log.count("(WW)"), 0) << log.text();
}

} // namespace
