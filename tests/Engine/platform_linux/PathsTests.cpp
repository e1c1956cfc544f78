/*
 * Checks the values the platform layer takes from its surroundings: stored identifiers, the
 * default folders and the preferred language. Identifiers live in a text file in the documents
 * folder, so the tests change that folder or the file's text and ask again. The folder and
 * language tests set environment variables for the length of a block through ScopedEnv, so neither
 * the machine's settings nor the previous case influence the answer.
 */
#include "PlatformFixture.h"

#include <regex>
#include <sys/stat.h>

namespace {

class PathsTest : public PlatformFixture {
protected:
    std::string idsFile() const { return m_folders->documents() + "/identifiers.txt"; }
};

// A path that does not exist and one that is a plain file both give false.
bool isFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Upper case only. The 4 that opens the third group marks the version, and the 8, 9, A or B that
// opens the fourth marks the variant.
const std::regex kUuidV4("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");

TEST_F(PathsTest, IdentifiersAreMadeOnceAndStoredInTheDocumentsFolder)
{
    const std::string device = Platform::getDeviceId();
    const std::string vendor = Platform::getVendorId();
    const std::string advertising = Platform::getAdvertisingId();
    EXPECT_TRUE(std::regex_match(vendor, kUuidV4)) << vendor;
    EXPECT_TRUE(std::regex_match(advertising, kUuidV4)) << advertising;
    EXPECT_NE(vendor, advertising);
    // The device id is the vendor id, not a third identifier.
    EXPECT_EQ(device, vendor);
    EXPECT_EQ(Platform::getDeviceId(), device);
    EXPECT_FALSE(m_log->contains("uniqueDeviceIdentifier")) << m_log->text();

    const std::string stored = readWholeFile(idsFile());
    EXPECT_NE(stored.find(vendor), std::string::npos) << stored;
    EXPECT_NE(stored.find(advertising), std::string::npos) << stored;

    // Another documents folder has its own identifiers; coming back reads the stored ones.
    TempFolders other;
    // Building the second TempFolders is enough to switch the documents folder, so a new
    // identifier is made there. After the switch back the first one returns, which rules out a
    // value merely remembered from the last call.
    EXPECT_NE(Platform::getDeviceId(), device);
    Platform::setDocumentsPath(m_folders->documents());
    EXPECT_EQ(Platform::getDeviceId(), device);
}

TEST_F(PathsTest, StoredIdentifiersAreReadAndBrokenOnesReplaced)
{
    // One line is well formed and one is not. The vendor id must come back unchanged, while the
    // advertising id is made anew and written to the file.
    writeWholeFile(idsFile(), "vendor=0A1B2C3D-0000-4000-8000-00000000ABCD\nadvertising=not-a-uuid\n");
    EXPECT_EQ(Platform::getVendorId(), "0A1B2C3D-0000-4000-8000-00000000ABCD");
    const std::string advertising = Platform::getAdvertisingId();
    EXPECT_TRUE(std::regex_match(advertising, kUuidV4)) << advertising;
    EXPECT_NE(readWholeFile(idsFile()).find("advertising=" + advertising), std::string::npos);

    // A vendor id holding "00000000" is still answered, with the log line.
    EXPECT_EQ(Platform::getDeviceId(), "0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_TRUE(m_log->contains("[Platform::getDeviceId] can't find uniqueDeviceIdentifier method"));
}

TEST_F(PathsTest, DefaultFolders)
{
    Platform::setResourcePath("");
    EXPECT_EQ(Platform::getResourcePath(), BRICKGUARD_BUNDLE_DIR);
    // Put back before the folder checks, because the Info list written further down goes into the
    // temporary bundle and has to be read from there.
    Platform::setResourcePath(m_folders->bundle());

    // An empty path asks for the default, which is worked out from the environment.
    Platform::setDocumentsPath("");
    {
        ScopedEnv xdg("XDG_DATA_HOME", (m_folders->root() + "/xdg").c_str());
        // The bundle has no Info list yet, so the folder takes the built-in identifier. Asking for
        // the path also creates the folder.
        const std::string expected = m_folders->root() + "/xdg/com.brickguard.game/Documents";
        EXPECT_EQ(Platform::getDocumentsPath(), expected);
        EXPECT_TRUE(isFolder(expected));
        EXPECT_EQ(Platform::getLogsPath(), expected);
    }
    {
        // A relative XDG_DATA_HOME is passed over and .local/share under HOME is used. The
        // identifier in the Info list now names the folder.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", (m_folders->root() + "/home").c_str());
        m_folders->writeBundlePlist("Info", "<key>CFBundleIdentifier</key><string>org.example.id</string>");
        const std::string expected = m_folders->root() + "/home/.local/share/org.example.id/Documents";
        EXPECT_EQ(Platform::getDocumentsPath(), expected);
        EXPECT_TRUE(isFolder(expected));
    }

    // None of the parent folders exist, so the whole chain has to be created.
    const std::string set = m_folders->root() + "/made/on/first/use";
    Platform::setDocumentsPath(set);
    EXPECT_EQ(Platform::getDocumentsPath(), set);
    EXPECT_TRUE(isFolder(set));
}

TEST_F(PathsTest, PreferredLanguageFromTheEnvironment)
{
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // The variables are tried in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. Unset and empty
    // ones are skipped, as are C and POSIX, with or without an encoding: POSIX, C.UTF-8 and
    // es_ES@euro give "es". Of the value found only the language is used, in lower case, so
    // "fr:en" gives "fr" and "EN_us" gives "en". If none is left the answer is "en".
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
        {"fr:en", "de_DE.UTF-8", nullptr, nullptr, "fr"},
        {"", "ru_RU", "ja_JP", "de", "ru"},
        {nullptr, "C", "pt_BR.UTF-8", nullptr, "pt"},
        {nullptr, "POSIX", "C.UTF-8", "es_ES@euro", "es"},
        {nullptr, nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {"EN_us", nullptr, nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        // All four are set or removed in each round, so nothing from the machine's own environment
        // remains.
        ScopedEnv a("LANGUAGE", c.language), b("LC_ALL", c.all), d("LC_MESSAGES", c.messages), e("LANG", c.lang);
        EXPECT_EQ(Platform::getPreferredLanguage(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-") << " "
            << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

} // namespace
