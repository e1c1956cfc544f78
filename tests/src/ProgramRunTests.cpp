// The edited bundle copy of the program runs: its edits, its links and its
// folder's lifetime.

#include "ProgramRun.h"

#include <gtest/gtest-spi.h>

using namespace program_test;

namespace {

// Copies a small bundle made of links and plain files through BundleCopy and compares the edited
// config.plist with the expected text character by character. The fixture writes the source
// folder; one test then checks a copy that works and what is left once it is destroyed, the other
// the failures of edits that find no place. The text below holds two Session keys with the same
// value, so an edit that picks the wrong section shows up in the comparison.
const char* const kConfig = "<plist>\n<dict>\n"
                            "\t<key>Social</key>\n\t<dict>\n"
                            "\t\t<key>Session</key>\n\t\t<string>none</string>\n\t</dict>\n"
                            "\t<key>Tweet</key>\n\t<dict>\n"
                            "\t\t<key>Session</key>\n\t\t<string>none</string>\n\t</dict>\n"
                            "\t<key>Type</key>\n\t<integer>-1</integer>\n"
                            "</dict>\n</plist>\n";

// EXPECT_FATAL_FAILURE runs its statement apart from the test: the bundle
// and the edit it copies.
std::string g_source;
// These are globals because the statement handed to the macro can use neither the test's locals
// nor the fixture's members.
BundleCopy::Edit g_edit;

// A bundle whose config.plist and one more file are links to files outside it.
class BundleCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_source = m_folders.root() + "/source";
        fs::create_directories(m_source + "/sub");
        writeWholeFile(m_folders.root() + "/config.plist", kConfig);
        writeWholeFile(m_folders.root() + "/linked.txt", "linked");
        writeWholeFile(m_source + "/sub/inner.txt", "inner");
        // With config.plist a link, an edit written through a link kept in the copy would change
        // the file outside the bundle.
        fs::create_symlink(m_folders.root() + "/config.plist", m_source + "/config.plist");
        fs::create_symlink(m_folders.root() + "/linked.txt", m_source + "/linked.txt");
        g_source = m_source;
    }

    TempFolders m_folders;
    std::string m_source;
};

TEST_F(BundleCopyTest, EditsApplyInOrderToFilesOfItsOwnAndTheFolderGoesWithIt)
{
    // Declared outside the block so the folder can be looked for after the copy is destroyed.
    std::string path;
    {
        // The first edit changes the Session after Tweet, the second the one under Social, where
        // "$1" must arrive as plain text. Removing the Type pair leaves the tab before it and the
        // newline after it, hence the "\t\n" expected below.
        const BundleCopy copy(
            {BundleCopy::setValue("Session", "<string>none</string>", "<string>cached</string>", "Tweet"),
             BundleCopy::setValue("Session", "<string>none</string>", "<string>$1</string>"),
             BundleCopy::replace(R"(<key>Type</key>\s*<integer>-1</integer>)", ""),
             BundleCopy::addKeys("\t<key>Url</key>\n\t<string>a?b=$2</string>\n")},
            m_source);
        path = copy.path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(readWholeFile(path + "/config.plist"),
                  "<plist>\n<dict>\n"
                  "\t<key>Social</key>\n\t<dict>\n\t\t<key>Session</key>\n\t\t<string>$1</string>\n\t</dict>\n"
                  "\t<key>Tweet</key>\n\t<dict>\n\t\t<key>Session</key>\n\t\t<string>cached</string>\n\t</dict>\n"
                  "\t\n"
                  "\t<key>Url</key>\n\t<string>a?b=$2</string>\n</dict>\n</plist>\n");
        for (const char* name : {"config.plist", "linked.txt", "sub/inner.txt"}) {
            SCOPED_TRACE(name);
            // symlink_status looks at the entry itself; a status that follows links would also
            // accept a link.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path + "/" + name)));
        }
        EXPECT_EQ(readWholeFile(path + "/linked.txt"), "linked");
        EXPECT_EQ(readWholeFile(path + "/sub/inner.txt"), "inner");
        writeWholeFile(path + "/linked.txt", "changed");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readWholeFile(m_folders.root() + "/config.plist"), kConfig);
    EXPECT_EQ(readWholeFile(m_folders.root() + "/linked.txt"), "linked");
}

TEST_F(BundleCopyTest, AnEditThatFindsNoPlaceIsAFatalFailure)
{
    // Type stands after both Session keys, so a search that starts there finds none.
    const std::vector<std::pair<const char*, BundleCopy::Edit>> cases = {
        {"no match", BundleCopy::replace("<key>Missing</key>", "")},
        {"other value", BundleCopy::setValue("Session", "<string>cached</string>", "<string>none</string>")},
        {"no such section", BundleCopy::setValue("Session", "<string>none</string>", "<string>x</string>", "Mail")},
        {"key only before the section",
         BundleCopy::setValue("Session", "<string>none</string>", "<string>x</string>", "Type")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        g_edit = c.second;
        EXPECT_FATAL_FAILURE(BundleCopy({g_edit}, g_source), "config.plist has no match");
    }
    // The source's config.plist links to this file, so the next copy reads a text without a
    // closing dict.
    writeWholeFile(m_folders.root() + "/config.plist", "<plist/>\n");
    g_edit = BundleCopy::addKeys("<key>A</key><true/>");
    EXPECT_FATAL_FAILURE(BundleCopy({g_edit}, g_source), "no </dict>");
}

} // namespace
