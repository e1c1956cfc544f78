// The edition's world list, the bundle configuration readers and the world
// tables built from both.

#include "src/StateFixture.h"
#include "system/cXmlHolder.h"

#include "iXML.h"

namespace {

using namespace state_test;

// Checks how the edition's type and lite flag pick a list of worlds, how the world tables are
// filled from that list, and how the bundle configuration answers for missing keys and files. The
// first fixture makes a state and can then read the list again for another edition; the tests look
// at the result through the shared cGameConfig::m_this. The second fixture changes the device and
// the bundle file instead. Files have to be written before makeState() or
// reloadBundlePropertyLists(), since the tests expect those calls to pick them up.
class GameConfig : public StateFixture {
protected:
    // A configuration read for that edition over the state's.
    void reread(cGameState& state, int type, bool lite)
    {
        // Both fields are set before the new object is built, because the constructor gets the
        // edition from the state. The result of new is dropped: the tests find the object through
        // m_this.
        state.m_editionType = type;
        state.m_lite = lite;
        delete cGameConfig::m_this;
        new cGameConfig(&state);
    }
};

TEST_F(GameConfig, TheEditionChoosesTheSection)
{
    cGameState& state = makeState();
    // Numbers and caps run side by side, one pair for each world; a cap of -1 means none. Empty
    // lists expect a world count of 0, and the inner loop is then skipped.
    const struct {
        int type;
        bool lite;
        std::vector<uint32_t> numbers;
        std::vector<int32_t> caps;
    } cases[] = {
        {-1, false, {100, 200}, {-1, -1}},
        {-1, true, {100, 200}, {3, 0}},
        {2, false, {100, 200, 300}, {5, 2, 4}},
        {2, true, {}, {}},   // no "Lite" in that edition
        {7, false, {}, {}},  // no such edition
    };
    for (const auto& c : cases) {
        reread(state, c.type, c.lite);
        const cGameConfig& config = *cGameConfig::m_this;
        // The count is checked first because an index past the end answers for the last world, so
        // a list that is too short could otherwise pass for a longer one.
        ASSERT_EQ(config.getWorldCount(), c.numbers.size()) << c.type << c.lite;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_EQ(config.getWorldNumber(static_cast<uint32_t>(i)), c.numbers[i]);
            EXPECT_EQ(config.getMissionCount(static_cast<uint32_t>(i)), c.caps[i]);
        }
    }
}

TEST_F(GameConfig, IndicesPastTheEndAnswerForTheLastWorld)
{
    cGameState& state = makeState();
    reread(state, 2, false);
    const cGameConfig& config = *cGameConfig::m_this;
    // Edition 2 has three worlds, so index 7 answers as index 2 does: number 300, cap 4.
    EXPECT_EQ(config.getWorldNumber(7), 300u);
    EXPECT_EQ(config.getMissionCount(7), 4);
    EXPECT_FALSE(config.isComingSoon(7));
    EXPECT_TRUE(config.isComingSoon(1));
    // With no section there is no last world to fall back on, and even index 0 gives 0, 0 and
    // false.
    reread(state, 7, false);
    EXPECT_EQ(cGameConfig::m_this->getWorldNumber(0), 0u);
    EXPECT_EQ(cGameConfig::m_this->getMissionCount(0), 0);
    EXPECT_FALSE(cGameConfig::m_this->isComingSoon(0));
}

TEST_F(GameConfig, AFileWithoutItsSectionIsAnErrorNotAnAbort)
{
    folders.writeDocumentsFile("game/game_configs.xml", "<game_configs><android/></game_configs>");
    cGameState* state = nullptr;
    EXPECT_NO_THROW(state = &makeState());
    EXPECT_TRUE(log.contains("(EE) Config section is invalid. See game/game_configs.xml"));
    EXPECT_EQ(state->getWorldCount(), 0);
    EXPECT_EQ(cWorld::getWorldCount(), 0);
}

TEST_F(GameConfig, AWorldWithoutAttributesTakesNothingFromTheOneBefore)
{
    // The section for type -1 is named "Type-1". Its second entry is bare: values carried over
    // from the first would show up at index 1 as 100, 4 and true.
    folders.writeDocumentsFile("game/game_configs.xml",
                               "<c><ios><Type-1><Full><w world_number=\"100\" mission_count=\"4\" "
                               "is_coming_soon=\"1\"/><w/></Full></Type-1></ios></c>");
    makeState();
    EXPECT_EQ(cGameConfig::m_this->getWorldNumber(1), 0u);
    EXPECT_EQ(cGameConfig::m_this->getMissionCount(1), 0);
    EXPECT_FALSE(cGameConfig::m_this->isComingSoon(1));
}

TEST_F(GameConfig, TheWorldTablesTakeTheConfiguredNumbers)
{
    edition(2, false);
    makeState();
    ASSERT_EQ(cWorld::getWorldCount(), 3);
    EXPECT_EQ(cWorld::getWorldNumber(0), 100u);
    // Indices are held to the list at both ends: 9 reads as 2 and -3 as 0. The search by number
    // does not do this and gives -1 for the unknown 600.
    EXPECT_EQ(cWorld::getWorldNumber(9), 300u);
    EXPECT_EQ(cWorld::getWorldNumber(-3), 100u);
    EXPECT_EQ(cWorld::getWorldIndex(200), 1);
    EXPECT_EQ(cWorld::getWorldIndex(600), -1);
    EXPECT_EQ(cWorld::getHolidayWorld(1), 3);
    EXPECT_EQ(cWorld::getWeatherName(1), "snow");
    EXPECT_EQ(cWorld::getWeatherName(0), "");
    // Unlike the numbers, a weather name past the end is empty and not the last world's.
    EXPECT_EQ(cWorld::getWeatherName(3), "");

    {
        const cXmlHolder worlds{Engine::cString("game/worlds.xml")};
        const Engine::iXML* second = cWorld::getWorldXml(worlds.get(), 1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Engine::cString(second->getAttribute("path")), "game/w200.xml");
        EXPECT_EQ(cWorld::getWorldXml(nullptr, 1), nullptr);
    }

    // A new state builds the tables again, one weather entry per world.
    edition(-1, false);
    makeState();
    EXPECT_EQ(cWorld::getWorldCount(), 2);
    // Two, not five: the names of the three worlds before are dropped, not added to.
    EXPECT_EQ(cWorld::m_weatherNames.size(), 2u);
}

class ConfigReaders : public StateFixture {
protected:
    void TearDown() override
    {
        // The device outlives the test, so the one from before is put back, and detected again,
        // before the base class tears down.
        Platform::setDevice(m_device);
        Platform::detectDevice();
        StateFixture::TearDown();
    }
    void device(const char* name)
    {
        Platform::sDeviceInfo info;
        // An ASSERT leaves only this helper, and needs it to return void.
        ASSERT_TRUE(Platform::findDevicePreset(name, info));
        Platform::setDevice(info);
        Platform::detectDevice();
    }
    // Taken while the fixture is constructed, before a test body can change the device.
    Platform::sDeviceInfo m_device = Platform::getDevice();
};

TEST_F(ConfigReaders, NumbersFlagsAndTextsOfTheBundleConfiguration)
{
    // "Link" has a "_hd" partner that the tablet takes; "Only" has none, so the tablet falls back
    // to the plain key.
    folders.writeBundlePlist("config", "<key>Type</key><integer>4</integer><key>IsLite</key><true/>"
                                       "<key>Link</key><string>phone</string><key>Link_hd</key><string>tablet</string>"
                                       "<key>Only</key><string>plain</string>");
    Platform::reloadBundlePropertyLists();
    EXPECT_EQ(cGameState::getConfigInt("Type"), 4);
    EXPECT_EQ(cGameState::getConfigInt("Missing"), 0);
    EXPECT_TRUE(cGameState::getConfigBool("IsLite"));
    EXPECT_FALSE(cGameState::getConfigBool("Missing"));

    std::string text;
    device("iphone5");
    cGameState::getConfigString(text, "Link");
    EXPECT_EQ(text, "phone");
    device("ipad");
    cGameState::getConfigString(text, "Link");
    EXPECT_EQ(text, "tablet");
    cGameState::getConfigString(text, "Only");
    EXPECT_EQ(text, "plain");
    // The text still holds "plain" here, so a missing key has to clear it.
    cGameState::getConfigString(text, "Missing");
    EXPECT_EQ(text, "");
}

TEST_F(ConfigReaders, WithoutTheFileTheEditionHasNoCaps)
{
    std::remove((folders.bundle() + "/config.plist").c_str());
    Platform::reloadBundlePropertyLists();
    // With no file the number is -1, whereas a key missing from a present file reads as 0.
    EXPECT_EQ(cGameState::getConfigInt("Type"), -1);
    EXPECT_FALSE(cGameState::getConfigBool("IsLite"));
    cGameState& state = makeState();
    EXPECT_EQ(state.m_editionType, -1);
    EXPECT_FALSE(state.m_lite);
    EXPECT_EQ(state.getWorldCount(), 2);

    // A file without "Type" means no caps too.
    dropState();
    folders.writeBundlePlist("config", "<key>IsLite</key><true/>");
    Platform::reloadBundlePropertyLists();
    cGameState& lite = makeState();
    // getConfigInt() alone would give 0 for the missing key; the state has to tell absent from 0
    // and settle on -1.
    EXPECT_EQ(lite.m_editionType, -1);
    EXPECT_TRUE(lite.m_lite);
}

} // namespace
