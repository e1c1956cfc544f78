// The hero tower record: its text form, its block in a real (scrambled)
// file, the tree branches, and damaged lengths in a file.

#include "state/cHeroTowerProperties.h"
#include "support/LogCapture.h"
#include "support/ResourceFixture.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Checks the hero tower record as text and as a block in a file, which is a 32-bit length followed
// by that text. The text holds kind, experience, tree level, level and path, parted by spaces. In
// the path the character at each position is the branch chosen at that level, and a slash marks a
// level without a choice. The file tests need startStores() first and close a written file before
// they open it for reading. Damaged lengths must leave the record as it was.
TEST(HeroTowerText, TheDefaultRecordAndAPathRoundTrip)
{
    cHeroTowerProperties empty;
    EXPECT_EQ(empty.toString(), "-1 0 0 0 ");
    cHeroTowerProperties parsed(2, 5.0f, 3, 1);
    parsed.fromString("-1 0 0 0 ");
    EXPECT_EQ(parsed, empty);

    cHeroTowerProperties hero(3, 12.5f, 4, 2);
    hero.setBranch(0, 1);
    hero.setBranch(3, 0);
    EXPECT_EQ(hero.m_path, "1//0");
    cHeroTowerProperties back;
    back.fromString(hero.toString().c_str());
    EXPECT_EQ(back, hero);

    // Null changes nothing; a cut text keeps what it does not reach.
    back.fromString(nullptr);
    EXPECT_EQ(back, hero);
    cHeroTowerProperties cut(1, 2.0f, 3, 1);
    cut.fromString("0 7.5");
    EXPECT_EQ(cut.m_kind, 0);
    EXPECT_FLOAT_EQ(cut.m_experience, 7.5f);
    EXPECT_EQ(cut.m_treeLevel, 3);
    EXPECT_EQ(cut.m_level, 1);
}

TEST(HeroTowerText, BranchesAlongThePath)
{
    cHeroTowerProperties hero;
    // Levels 0 and 1 have no choice yet and are filled with slashes, so the 1 lands at position 2.
    hero.setBranch(2, 1);
    EXPECT_EQ(hero.m_path, "//1");
    const struct {
        int level;
        // A slash, a level past the end and a negative level all give -1.
        int branch;
    } cases[] = {{0, -1}, {1, -1}, {2, 1}, {3, -1}, {5, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(hero.getBranch(c.level), c.branch) << "level " << c.level;
    // The slash at position 0 is replaced in place, so the path stays three characters long and
    // level 2 keeps its branch.
    hero.setBranch(0, 0);
    EXPECT_EQ(hero.getBranch(0), 0);
    EXPECT_EQ(hero.m_path, "0/1");
}

class HeroTowerFile : public ResourceFixture {
protected:
    void SetUp() override { startStores(); }

    void write(const std::string& bytes)
    {
        // The bytes go through the store, so the damage is in what load() reads after decoding.
        // The file closes when the pointer goes out of scope, before the test opens it.
        std::unique_ptr<Engine::iFile> file(files->create("hero.bin", true));
        ASSERT_TRUE(file);
        ASSERT_EQ(file->write(bytes.data(), bytes.size()), bytes.size());
    }

    static std::string lengthBytes(int32_t length)
    {
        // Copies the number's four bytes in the machine's own order.
        return std::string(reinterpret_cast<const char*>(&length), sizeof length);
    }
};

TEST_F(HeroTowerFile, ARecordSurvivesItsFile)
{
    cHeroTowerProperties hero(1, 40.25f, 2, 2);
    hero.setBranch(1, 1);
    {
        std::unique_ptr<Engine::iFile> file(files->create("hero.bin", true));
        hero.save(file.get());
        // A second record right behind the first shows that load() takes exactly its own bytes and
        // leaves the file at the next block.
        cHeroTowerProperties().save(file.get());
    }
    std::unique_ptr<Engine::iFile> file(files->open("hero.bin"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isEncrypted());
    cHeroTowerProperties first;
    first.load(file.get());
    // Starts out filled, so that reading the default record has to overwrite each field.
    cHeroTowerProperties second(3, 1, 1, 1);
    second.load(file.get());
    EXPECT_EQ(first, hero);
    EXPECT_EQ(second, cHeroTowerProperties());
    // A null file does nothing either way.
    hero.save(nullptr);
    hero.load(nullptr);
}

TEST_F(HeroTowerFile, DamagedLengthsLeaveTheRecordAlone)
{
    const std::string text = "2 3 1 0 1";
    // The text has 9 bytes, so a length of 10 reaches past the end. The two-byte case is shorter
    // than the length itself and gives its size because the literal contains a zero byte.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"-7", lengthBytes(-7) + text},
        {"2^31-1", lengthBytes(INT32_MAX) + text},
        {"beyond the bytes", lengthBytes(static_cast<int32_t>(text.size()) + 1) + text},
        {"above the limit", lengthBytes(cHeroTowerProperties::kMaxTextLength + 1) + std::string(2000, '1')},
        {"no length", std::string("\x01\x00", 2)},
        {"-1: no text", lengthBytes(-1) + text},
    };
    for (const auto& c : cases) {
        write(c.bytes);
        std::unique_ptr<Engine::iFile> file(files->open("hero.bin"));
        ASSERT_TRUE(file) << c.what;
        // Differs from the text in kind, experience and level, so even a partly applied read would
        // show.
        cHeroTowerProperties hero(0, 9.0f, 1, 1);
        const cHeroTowerProperties before = hero;
        hero.load(file.get());
        EXPECT_EQ(hero, before) << c.what;
    }
    // The exact length is read.
    write(lengthBytes(static_cast<int32_t>(text.size())) + text);
    std::unique_ptr<Engine::iFile> file(files->open("hero.bin"));
    cHeroTowerProperties hero;
    hero.load(file.get());
    cHeroTowerProperties expected(2, 3, 1, 0);
    expected.m_path = "1";
    EXPECT_EQ(hero, expected);
}

} // namespace
