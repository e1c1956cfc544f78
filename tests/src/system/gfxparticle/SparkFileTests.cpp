// The kit's byte source over the engine's file manager: reads, seeks and
// the position on a loose file and on a pack entry, opening and closing.
#include "system/gfxparticle/cSparkFile.h"

#include "Engine/file/PackWriter.h"
#include "support/LogCapture.h"
#include "support/ResourceFixture.h"

#include <string>

namespace {

// Each byte is the hex digit of its own offset, so the bytes a read returns show where it began:
// "678" can only come from offset 6.
const std::string kContent = "0123456789abcdef";

class SparkFileTest : public ResourceFixture {
protected:
    // The loose files and the pack are written before startStores, because the manager lists files
    // when it starts.
    void SetUp() override
    {
        putDocument("fx/loose.bin", kContent);
        putDocument("fx/other.bin", "XYZ");
        ASSERT_TRUE(packtest::writePack(folders.bundle() + "/effects.pack", {{"fx/packed.bin", kContent}}));
        startStores();
    }
};

} // namespace

TEST_F(SparkFileTest, ReadsSeeksAndTellsOnLooseFilesAndPackEntries)
{
    enum eOp { kRead, kSeek };
    struct sStep {
        eOp op;
        int32_t a, b;          // read: count; seek: offset, origin
        int32_t result;
        int32_t tell;
        const char* bytes;     // what a read gives
    };
    // The rows run in order on one open file, so each starts where the last one ended. Seeking -4
    // from origin 2 (the end) in 16 bytes lands on 12, and asking for 10 there gives only the 4
    // bytes left.
    const sStep steps[] = {
        {kRead, 4, 0, 4, 4, "0123"},
        {kSeek, 2, 1, 0, 6, nullptr},
        {kRead, 3, 0, 3, 9, "678"},
        {kSeek, -4, 2, 0, 12, nullptr},
        {kRead, 10, 0, 4, 16, "cdef"},
        {kRead, 1, 0, 0, 16, ""},
        {kSeek, 3, 7, 0, 3, nullptr},  // an unknown origin counts from the start
        {kRead, 2, 0, 2, 5, "34"},
        {kSeek, 1, 0, 0, 1, nullptr},  // backwards
        {kRead, 1, 0, 1, 2, "1"},
        {kRead, 0, 0, 0, 2, ""},
        {kRead, -5, 0, 0, 2, ""},
    };
    // The second name differs in case from the pack entry, so opening it also checks that the
    // lookup ignores case.
    for (const char* name : {"fx/loose.bin", "FX/Packed.bin"}) {
        SCOPED_TRACE(name);
        cSparkFile file(name);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Tell(), 0);
        int index = 0;
        for (const sStep& s : steps) {
            SCOPED_TRACE(index++);
            if (s.op == kRead) {
                // Zero filling ends the string after the longest read, and leaves it empty when
                // nothing is read.
                char buffer[32] = {};
                EXPECT_EQ(file.Read(buffer, s.a), s.result);
                EXPECT_EQ(std::string(buffer), s.bytes);
            } else {
                EXPECT_EQ(file.Seek(s.a, s.b), s.result);
            }
            EXPECT_EQ(file.Tell(), s.tell);
        }
        // A null buffer reads nothing and leaves the position at 2, where the last row put it.
        EXPECT_EQ(file.Read(nullptr, 4), 0);
        EXPECT_EQ(file.Tell(), 2);
    }
}

TEST_F(SparkFileTest, OpeningReplacesTheFileAndStartsAtZero)
{
    cSparkFile file;
    EXPECT_FALSE(file.IsOpen());
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.Write("ab", 2), 0);
    // A seek without a file fails with -1, since 0 means success.
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Tell(), 0);

    ASSERT_TRUE(file.Open("fx/loose.bin"));
    EXPECT_EQ(file.Read(buffer, 5), 5);
    ASSERT_TRUE(file.Open("fx/other.bin"));
    // The 5 bytes read from the first file must not carry over: offset 5 is past the end of this
    // 3-byte file.
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "XYZ");

    {
        LogCapture log;
        // A failed open also drops the file that was open before it.
        EXPECT_FALSE(file.Open("fx/missing.bin"));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Tell(), 0);
        EXPECT_TRUE(log.contains("fx/missing.bin")) << log.text();
    }
    // A file is opened again so that the null name has one to close.
    ASSERT_TRUE(file.Open("fx/loose.bin"));
    EXPECT_FALSE(file.Open(nullptr));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 4), 0);

    // A file listed when the manager started but gone from the disk since.
    ASSERT_EQ(std::remove((folders.documents() + "/fx/other.bin").c_str()), 0);
    LogCapture log;
    EXPECT_FALSE(file.Open("fx/other.bin"));
    EXPECT_TRUE(log.contains("(EE) cSparkFile: 'fx/other.bin' cannot be opened")) << log.text();
}

TEST(SparkFileWithoutFiles, OpensNothingWithoutAFileManager)
{
    // Plain TEST starts no stores, and this check stops the test if an earlier one left a manager
    // behind.
    ASSERT_EQ(Engine::iFileManager::m_this, nullptr);
    LogCapture log;
    cSparkFile file("fx/loose.bin");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(log.contains("(EE) cSparkFile: no file manager")) << log.text();
}
