// The scrambled container over real files, and the plain file below it.

#include "file/cCryptFile.h"
#include "file/cRealFile.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::cCryptFile;
using Engine::cRealFile;
using Engine::iFile;

namespace {

// Checks a container that puts the four bytes "SECF" before its payload and XORs the payload with
// key bytes chosen by their place in it. Most tests write through store(), open the file again
// with open() and read it with readAll(), while raw bytes on disk are read with readWholeFile().
// Each open() starts at the payload's beginning over a new real file, so a container has to be
// destroyed before its raw bytes are compared. Files without the marker must pass through
// unchanged.
class CryptFileTest : public ::testing::Test {
protected:
    TempFolders folders;

    std::string path(const std::string& name) const { return folders.root() + "/" + name; }

    // The container owns the real file through the unique_ptr, so destroying the result closes
    // both. With the default disposition a missing file makes the cRealFile constructor throw.
    std::unique_ptr<cCryptFile> open(const std::string& name, int disposition = iFile::eOpenExisting) const
    {
        return std::make_unique<cCryptFile>(
            std::make_unique<cRealFile>(path(name), iFile::eRead | iFile::eWrite, disposition));
    }

    // Writes the text into a new file through the container.
    void store(const std::string& name, const std::string& text) const
    {
        auto file = open(name, iFile::eCreateAlways);
        ASSERT_EQ(file->write(text.data(), text.size()), text.size());
    }

    static std::string readAll(iFile& file, size_t count)
    {
        std::string out(count, '\0');
        // Shrinks to the bytes really read: asking for 100 of a 3-byte payload gives a string of
        // 3.
        out.resize(file.read(out.data(), count));
        return out;
    }
};

} // namespace

TEST_F(CryptFileTest, WrittenTextIsMarkedScrambledAndReadsBack)
{
    store("abc.dat", "abc");
    const std::string stored = readWholeFile(path("abc.dat"));
    ASSERT_EQ(stored.size(), 7u);
    EXPECT_EQ(stored.substr(0, 4), "SECF");
    // The key index counts from the payload, not the file: the 'a' at stored offset 4 goes with
    // kKey[0].
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<uint8_t>(stored[4 + i]), static_cast<uint8_t>("abc"[i] ^ cCryptFile::kKey[i])) << i;

    auto file = open("abc.dat");
    EXPECT_TRUE(file->isEncrypted());
    EXPECT_EQ(file->getSize(), 3u);
    EXPECT_EQ(readAll(*file, 100), "abc");
    EXPECT_EQ(file->read(nullptr, 0), 0u);
}

TEST_F(CryptFileTest, MarkerAloneIsAnEmptyPayload)
{
    writeWholeFile(path("marker.dat"), "SECF");
    auto file = open("marker.dat");
    EXPECT_TRUE(file->isEncrypted());
    EXPECT_EQ(file->getSize(), 0u);
    char c = 0;
    EXPECT_EQ(file->read(&c, 1), 0u);
}

TEST_F(CryptFileTest, ReadsInPiecesEqualOneRead)
{
    const std::string payload = "0123456789";
    store("ten.dat", payload);
    // Each split adds up to 10. With 3, 3, 4 the second read has to go on at key index 3 and the
    // third at 6.
    const std::vector<std::vector<size_t>> splits = {{10}, {3, 3, 4}, {1, 9}, {4, 4, 2}, {7, 3}, {1, 1, 1, 1, 6}};
    for (const auto& split : splits) {
        auto file = open("ten.dat");
        std::string got;
        for (size_t piece : split)
            got += readAll(*file, piece);
        EXPECT_EQ(got, payload) << split.size() << " pieces";
    }
}

TEST_F(CryptFileTest, AppendingAtTheEndContinuesTheKey)
{
    store("six.dat", "abcdef");
    {
        auto file = open("six.dat");
        // Seeking counts the marker: 4 + 6 = 10, while getSize() would give 6.
        EXPECT_EQ(file->seek(0, 2), 10);
        EXPECT_EQ(file->write("wxyz", 4), 4u);
    }
    store("whole.dat", "abcdefwxyz");
    // Equal raw files prove that "wxyz" took key places 6 to 9 and that no second marker was
    // written.
    EXPECT_EQ(readWholeFile(path("six.dat")), readWholeFile(path("whole.dat")));

    auto file = open("six.dat");
    EXPECT_EQ(file->getSize(), 10u);
    EXPECT_EQ(readAll(*file, 10), "abcdefwxyz");
    // Positions are those of the stored file, marker included.
    EXPECT_EQ(file->seek(7, 0), 7);
    // Stored position 7 less the 4 marker bytes is payload index 3, the 'd'.
    EXPECT_EQ(readAll(*file, 3), "def");
}

TEST_F(CryptFileTest, RewritingFromTheStartKeepsTheFileMarked)
{
    store("re.dat", "old content");
    {
        auto file = open("re.dat");
        // Without a seek the write starts after the marker, so 3 bytes replace "old" and "
        // content" stays.
        EXPECT_EQ(file->write("new", 3), 3u);
    }
    auto file = open("re.dat");
    EXPECT_EQ(readAll(*file, 100), "new content");
}

TEST_F(CryptFileTest, PlainFilesPassThroughAndStayPlain)
{
    // Some are too short for a marker, one is a byte off it, and the last holds a NUL, so it has
    // to give its length.
    const std::vector<std::string> contents = {"hello world", "ab", "SEC", "SECG and more", std::string("\0\1\2\3\4", 5)};
    for (const auto& content : contents) {
        writeWholeFile(path("plain.txt"), content);
        {
            auto file = open("plain.txt");
            EXPECT_FALSE(file->isEncrypted()) << content;
            EXPECT_EQ(file->getSize(), content.size()) << content;
            EXPECT_EQ(readAll(*file, 100), content) << content;
            EXPECT_EQ(file->write("++", 2), 2u);   // at the end
            file->seek(0, 0);
            EXPECT_EQ(file->write("#", 1), 1u);    // at the start
        }
        std::string expected = content + "++";
        // For "ab" the file goes from "ab" to "ab++" to "#b++".
        expected[0] = '#';
        EXPECT_EQ(readWholeFile(path("plain.txt")), expected) << content;
    }
}

TEST_F(CryptFileTest, EmptyFileStaysEmptyWithoutWrites)
{
    {
        auto file = open("empty.dat", iFile::eCreateAlways);
        // A write of no bytes must not put down the marker, or the file would come back as four
        // bytes.
        EXPECT_EQ(file->write("x", 0), 0u);
    }
    EXPECT_EQ(readWholeFile(path("empty.dat")), "");
    auto file = open("empty.dat");
    EXPECT_FALSE(file->isEncrypted());
    EXPECT_EQ(file->getSize(), 0u);
}

TEST_F(CryptFileTest, ClosedContainerDoesNothing)
{
    store("c.dat", "data");
    auto file = open("c.dat");
    file->close();
    char buffer[4];
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_EQ(file->seek(0, 2), 0);
    EXPECT_EQ(file->read(buffer, 4), 0u);
    EXPECT_EQ(file->write("x", 1), 0u);
    EXPECT_FALSE(file->isEncrypted());
    EXPECT_EQ(readWholeFile(path("c.dat")).size(), 8u);
}

TEST_F(CryptFileTest, RealFileOpenFailureAndSeekRules)
{
    const std::string missing = path("nope/missing.bin");
    try {
        cRealFile file(missing, iFile::eRead, iFile::eOpenExisting);
        FAIL() << "no exception";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Can't open file \"" + missing + "\".");
    }

    writeWholeFile(path("r.bin"), "0123456789");
    cRealFile file(path("r.bin"), iFile::eRead, iFile::eOpenExisting);
    EXPECT_EQ(file.seek(4, 0), 4);
    EXPECT_EQ(file.getSize(), 10u);
    EXPECT_EQ(file.seek(0, 1), 4);   // getSize keeps the position
    EXPECT_EQ(file.seek(3, 7), 3);   // an unknown origin counts from the start
    EXPECT_EQ(file.seek(-2, 2), 8);
    EXPECT_EQ(file.seek(-100, 1), 8);   // before the start: the position stays
    EXPECT_EQ(file.write("x", 1), 0u);  // opened for reading only
    file.close();
    EXPECT_EQ(file.getSize(), 0u);
    EXPECT_EQ(file.seek(1, 0), 0);
}

TEST_F(CryptFileTest, ScrambledBytesAreWhatOneWriteIntoANewFileStores)
{
    std::string big;
    // 31 is odd, so the products run through all 256 byte values before repeating.
    for (int i = 0; i < 10000; ++i)
        big += static_cast<char>(i * 31);
    for (const std::string& text : {std::string(), std::string("abc"), std::string("abcdefghi"), big}) {
        if (text.empty()) {
            // Nothing is written before the close, so scrambled() of an empty text must be empty
            // too, without a marker.
            delete open("empty.dat", iFile::eCreateAlways).release();
        } else {
            store("one.dat", text);
        }
        const std::string stored = readWholeFile(path(text.empty() ? "empty.dat" : "one.dat"));
        EXPECT_EQ(cCryptFile::scrambled(text.data(), text.size()), stored) << text.size();
    }
}
