// Errno names and the atomic replacement of a file on disk.

#include "FileHelpers.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

// Checks two helpers: one turns an errno value into its symbol's name, or into the plain number
// when it has none to give, and the other replaces a file by way of a temporary named path +
// ".tmp". The atomic tests share one destination, so their writes to it meet the same temporary
// name, and they check the returned errno, the replaced flag, the old content and what is left on
// disk.
TEST(ErrnoName, NamesTheSymbolOrGivesTheNumber)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "ENOSPC"}, {EACCES, "EACCES"},       {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"},
        {EROFS, "EROFS"},   {ECONNRESET, "ECONNRESET"}, {0, "0"},           {98765, "98765"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Engine::errnoName(c.first), c.second) << c.first;
}

class AtomicWriteTest : public ::testing::Test {
protected:
    TempFolders folders;
    std::string path() const { return folders.documents() + "/save.dat"; }
    std::string temp() const { return path() + ".tmp"; }

    int write(const std::string& content, bool* replaced = nullptr) const
    {
        return Engine::writeFileAtomically(path(), content.data(), content.size(), 0600, replaced);
    }
};

TEST_F(AtomicWriteTest, ReplacesTheFileAndLeavesNoTemporary)
{
    bool replaced = false;
    EXPECT_EQ(write("first", &replaced), 0);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(readWholeFile(path()), "first");

    // A temporary a killed writer left behind, longer than the new content.
    writeWholeFile(temp(), std::string(1000, 'x'));
    // The 1000 old bytes must be cut off, or the result would be "second" followed by 994 x's.
    EXPECT_EQ(write("second"), 0);
    EXPECT_EQ(readWholeFile(path()), "second");
    EXPECT_FALSE(fs::exists(temp()));

    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(write(""), 0);   // empty content is a file of no bytes
    EXPECT_TRUE(fs::exists(path()));
    EXPECT_EQ(fs::file_size(path()), 0u);
}

TEST_F(AtomicWriteTest, FailureGivesTheErrnoAndKeepsTheOldFile)
{
    ASSERT_EQ(write("old"), 0);
    const std::string docs = folders.documents();
    // Tests run as root, which ignores permission bits: the failures come
    // from what stands in the way instead.
    struct Case {
        const char* what;
        std::string target;
        std::string folderInTheWay;   // made before the write
        int error;
    };
    // The first folder blocks opening the temporary; the second lets the temporary be written and
    // blocks the rename, so cleaning up matters there.
    const std::vector<Case> cases = {
        {"the temporary name is a folder", path(), temp() + "/x", EISDIR},
        {"the destination is a folder", docs + "/folder", docs + "/folder/inside", EISDIR},
        {"a folder of the path is a regular file", path() + "/below", "", ENOTDIR},
    };
    for (const Case& c : cases) {
        if (!c.folderInTheWay.empty())
            fs::create_directories(c.folderInTheWay);
        // Starts as true, so the false below has to come from the call itself.
        bool replaced = true;
        EXPECT_EQ(Engine::writeFileAtomically(c.target, "new", 3, 0600, &replaced), c.error) << c.what;
        EXPECT_FALSE(replaced) << c.what;
        EXPECT_EQ(readWholeFile(path()), "old") << c.what;
        if (!c.folderInTheWay.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folderInTheWay)) << c.what;
        }
        // Skipped for the first case, where the name with .tmp is the blocking folder and must
        // still exist.
        if (c.target != path()) {
            EXPECT_FALSE(fs::exists(c.target + ".tmp")) << c.what;   // removed again
        }
    }
}
