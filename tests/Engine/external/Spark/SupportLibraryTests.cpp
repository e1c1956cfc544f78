// The particle kit's support layer: strings, files, archives, file manager,
// log, block allocator and mathematics.

#include "external/Spark/Base/CBlockChain.h"
#include "external/Spark/Base/CException.h"
#include "external/Spark/Base/SparkCounters.h"
#include "external/Spark/Base/SparkMath.h"
#include "external/Spark/FileManager/CAbstractFile.h"
#include "external/Spark/FileManager/CArchive.h"
#include "external/Spark/FileManager/CFile.h"
#include "external/Spark/FileManager/CFileManager.h"
#include "external/Spark/Log/CLog.h"
#include "external/Spark/StringClass/CStringBase.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Engine::CArchive;
using Engine::CException;
using Engine::CFile;
using Engine::CFileManager;
using Engine::CInFile;
using Engine::CMemoryFile;
using Engine::CStdioFile;
using Engine::CStringBase;

namespace {

// Returns a copy, which stays valid when the file later grows and replaces its buffer. GetSize
// can't be called on a const object, hence the cast.
std::vector<uint8_t> bytesOf(const CMemoryFile& file)
{
    return std::vector<uint8_t>(file.GetData(), file.GetData() + const_cast<CMemoryFile&>(file).GetSize());
}

// Turns the outcome into a string so that a test can compare message and absence of an exception
// in the same way. Exceptions other than CException pass through.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CException& e) {
        return e.GetMessage();
    }
    return "(no exception)";
}

} // namespace

// --- string ---

TEST(SparkString, EmptyStringsShareTheStaticBuffer)
{
    // The cast picks the constructor from characters; a null pointer must give an empty string
    // like "" does.
    CStringBase a, b(""), c(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData(), c.GetData());
    // A count of -1 marks the static buffer as not counted. Copying or dropping empty strings must
    // leave it alone, or it would come to look like an ordinary shared buffer.
    EXPECT_EQ(a.GetRefCount(), -1);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_STREQ(a.c_str(), "");

    CStringBase d("x");
    // Emptying goes back to the static buffer instead of keeping an allocation of length 0.
    d.Empty();
    EXPECT_EQ(d.GetData(), a.GetData());
    // Copies of the empty string leave its count alone.
    CStringBase e(a);
    e = b;
    EXPECT_EQ(a.GetRefCount(), -1);
}

TEST(SparkString, CopiesShareUntilOneIsWritten)
{
    CStringBase original("hello");
    EXPECT_EQ(original.GetCapacity(), 5); // exactly the length
    CStringBase copy(original);
    EXPECT_EQ(copy.GetData(), original.GetData());
    EXPECT_EQ(original.GetRefCount(), 2);

    // Asking for a writable buffer separates the copy first: it receives its own characters and
    // the original's count falls from 2 to 1. Without that step the 'j' would turn both strings
    // into "jello".
    char* chars = copy.GetBuffer(5);
    chars[0] = 'j';
    copy.ReleaseBuffer();
    EXPECT_STREQ(copy.c_str(), "jello");
    EXPECT_STREQ(original.c_str(), "hello");
    EXPECT_NE(copy.GetData(), original.GetData());
    EXPECT_EQ(original.GetRefCount(), 1);
    EXPECT_EQ(copy.GetRefCount(), 1);
}

TEST(SparkString, AssignmentReusesAnUnsharedBufferLargeEnough)
{
    CStringBase s("abcdefgh");
    // Kept for its address: if the assignment reuses the buffer, c_str() returns the same pointer
    // again.
    const char* before = s.c_str();
    // Three characters fit into a buffer of eight that nobody else holds, so the memory stays and
    // the capacity remains 8.
    s = "xyz";
    EXPECT_EQ(s.c_str(), before);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_STREQ(s.c_str(), "xyz");

    // A shared buffer is never written: the other holder keeps its text.
    CStringBase other(s);
    s = "q";
    EXPECT_STREQ(other.c_str(), "xyz");
    EXPECT_STREQ(s.c_str(), "q");

    // Too small: a new buffer of exactly the length.
    s = "a much longer text";
    EXPECT_EQ(s.GetCapacity(), 18);

    // Assigning a piece of its own text.
    s = s.c_str() + 2;
    // The source pointed two characters into the buffer being assigned. Its 16 characters fit the
    // capacity of 18, so the buffer may be reused while source and target overlap; the copy has to
    // cope with that.
    EXPECT_STREQ(s.c_str(), "much longer text");
}

TEST(SparkString, ConcatenationCapacityIsTheNextPowerOfTwoMinusOne)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t capacity;
    };
    const Case cases[] = {
        {"abc", "defgh", 15}, // 8 characters
        {"abc", "def", 7},    // 6
        {"abcd", "efg", 15},  // 7 does not exceed 7
        {"a", "", 7},
        {"0123456789abcdef", "", 31},
    };
    // The capacity is the smallest of 7, 15, 31 and so on that is greater than the joined length.
    // One character gives 7, seven already give 15, and sixteen give 31.
    for (const Case& c : cases) {
        CStringBase joined = CStringBase(c.a) + CStringBase(c.b);
        EXPECT_EQ(joined.GetCapacity(), c.capacity) << c.a << "+" << c.b;
        EXPECT_EQ(std::string(joined.c_str()), std::string(c.a) + c.b);
    }
    CStringBase withChar = CStringBase("abcdef") + 'g';
    EXPECT_STREQ(withChar.c_str(), "abcdefg");
    EXPECT_EQ(withChar.GetCapacity(), 15);
    EXPECT_TRUE((CStringBase() + CStringBase()).IsEmpty());

    CStringBase grow("ab");
    // Appending a string to itself: the source is the very buffer that may be replaced to make
    // room, so its characters must be copied before it is given up.
    grow += grow;
    grow += "cd";
    EXPECT_STREQ(grow.c_str(), "ababcd");
}

TEST(SparkString, ReleaseBufferSetsTheLengthAndRefusesMoreThanTheCapacity)
{
    CStringBase s;
    char* chars = s.GetBuffer(10);
    // Ten characters without a terminator. ReleaseBuffer(4) sets the length and ends the text
    // after "0123"; the characters behind it no longer count.
    std::memcpy(chars, "0123456789", 10);
    s.ReleaseBuffer(4);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_STREQ(s.c_str(), "0123");

    chars = s.GetBuffer(10);
    std::strcpy(chars, "abcdef");
    s.ReleaseBuffer(); // the C-string length
    EXPECT_EQ(s.GetLength(), 6);

    // The capture is set up before the call that should log. The failed check writes its condition
    // to the log and execution goes on, so the lines below can look at the result.
    LogCapture log;
    s.ReleaseBuffer(s.GetCapacity() + 5);
    EXPECT_TRUE(log.contains("nNewChars <= GetData()->m_nMaxChars")) << log.text();
    // The length is cut down to the capacity. The terminator then sits at index GetCapacity(), so
    // a buffer holds one character more than its capacity says.
    EXPECT_EQ(s.GetLength(), s.GetCapacity());
    EXPECT_EQ(s.c_str()[s.GetLength()], 0);
}

TEST(SparkString, FormatWritesTextsOfAnyLength)
{
    CStringBase s;
    s.FormatStatic("%d-%s", 42, "x");
    EXPECT_STREQ(s.c_str(), "42-x");

    std::string longText(1000, 'q');
    s.FormatStatic("<%s>", longText.c_str());
    // 1000 characters and the two brackets.
    EXPECT_EQ(s.GetLength(), 1002);
    EXPECT_EQ(std::string(s.c_str()), "<" + longText + ">");

    // The arguments may be the string's own text.
    s = "ab";
    // Both arguments point into the text about to be replaced, so the result has to be complete
    // before the old buffer is overwritten or let go.
    s.FormatStatic("%s%s", s.c_str(), s.c_str());
    EXPECT_STREQ(s.c_str(), "abab");
}

// --- memory file ---

TEST(SparkMemoryFile, CapacityGrowsTo128ThenDoubles)
{
    struct Case {
        int32_t bytes;
        int32_t capacity;
    };
    // The sizes 128, 256, 512 and 1024 are tried in turn until the data fits: 128 bytes fill the
    // first exactly, 129 need the second, and 513 skip straight to 1024.
    const Case cases[] = {{1, 128}, {128, 128}, {129, 256}, {200, 256}, {513, 1024}};
    for (const Case& c : cases) {
        CMemoryFile file;
        std::vector<uint8_t> data(size_t(c.bytes), 7);
        EXPECT_EQ(file.Write(data.data(), c.bytes), c.bytes);
        EXPECT_EQ(file.GetCapacity(), c.capacity) << c.bytes;
        EXPECT_EQ(file.GetSize(), c.bytes);
        EXPECT_EQ(file.Tell(), c.bytes);
    }

    // Growing step by step keeps what was written.
    CMemoryFile file;
    // Single bytes cross the limits at 128 and 256, so the buffer is replaced with data already in
    // it and ends at 512. The values wrap at 256: byte 299 is 43.
    for (int i = 0; i < 300; ++i) {
        uint8_t b = uint8_t(i);
        ASSERT_EQ(file.Write(&b, 1), 1);
    }
    EXPECT_EQ(file.GetCapacity(), 512);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(file.GetData()[i], uint8_t(i));
}

TEST(SparkMemoryFile, SeekOriginsAndReadsAtTheEnd)
{
    CMemoryFile file;
    file.Write("0123456789", 10);
    // Origin 0 counts from the start, 1 from the current position, 2 stands for the end. The calls
    // build on one another: 3, then 3 + 2 = 5.
    EXPECT_EQ(file.Seek(3, 0), 3);
    EXPECT_EQ(file.Seek(2, 1), 5);
    EXPECT_EQ(file.Seek(-4, 2), 10); // the end; the offset is not added
    EXPECT_EQ(file.Seek(7, 9), 10);  // unknown origin: unchanged
    EXPECT_EQ(file.Seek(-20, 1), 0); // never before the start

    char buffer[16] = {};
    file.Seek(6, 0);
    // Four bytes are left after position 6. A short read returns the number delivered; at the end
    // that number is 0.
    EXPECT_EQ(file.Read(buffer, 16), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Read(buffer, 16), 0);

    // Writing past the end fills the gap with zeros.
    file.Seek(12, 0);
    file.Write("x", 1);
    // Position 12 was beyond the ten bytes present, so the write makes the size 13 and bytes 10
    // and 11 form the gap.
    EXPECT_EQ(file.GetSize(), 13);
    EXPECT_EQ(file.GetData()[10], 0);
    EXPECT_EQ(file.GetData()[11], 0);
    EXPECT_EQ(file.GetData()[12], 'x');
}

TEST(SparkMemoryFile, CallerMemoryIsReadButNeverWritten)
{
    const char source[] = "abcdef";
    // Wraps the array without taking it over; the length 6 leaves out the terminator.
    CMemoryFile file(source, 6);
    EXPECT_FALSE(file.OwnsData());
    EXPECT_EQ(file.GetSize(), 6);
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");

    file.Seek(1, 0);
    // The first write makes the file copy the data into memory of its own. The source keeps its
    // text, and the copy keeps the bytes around the two that changed.
    EXPECT_EQ(file.Write("XY", 2), 2);
    EXPECT_STREQ(source, "abcdef");
    EXPECT_TRUE(file.OwnsData());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), 6), "aXYdef");
}

// --- windows over real files ---

class SparkFileTest : public ::testing::Test {
protected:
    TempFolders folders;
    std::string hundredPath;

    void SetUp() override
    {
        std::string content;
        // Each byte holds its own offset, so a value read in the tests below tells directly where
        // in the file it came from.
        for (int i = 0; i < 100; ++i)
            content.push_back(char(i));
        hundredPath = writeWholeFile(folders.root() + "/spark/hundred.bin", content);
    }

    void TearDown() override
    {
        // The manager is a single object that outlives the test. Without this reset, the base
        // directory of a deleted folder, or the disabled state, would carry over into the tests
        // that follow.
        CFileManager::GetSingleton().SetBaseDirectory("");
        CFileManager::GetSingleton().SetEnabled(true);
    }
};

TEST_F(SparkFileTest, WindowSizeFollowsTheOffsetAndRefusesTooMuch)
{
    FILE* stream = std::fopen(hundredPath.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    CStdioFile base(stream);
    EXPECT_EQ(base.GetSize(), 100);

    // -1 asks for everything after the offset: 100 - 10 = 90 bytes. Positions count from the start
    // of the window, so it begins at 0 although the first byte read is byte 10 of the file.
    CInFile window(&base, 10, -1);
    EXPECT_EQ(window.GetSize(), 90);
    EXPECT_EQ(window.Tell(), 0);
    uint8_t first = 0;
    EXPECT_EQ(window.Read(&first, 1), 1);
    EXPECT_EQ(first, 10);

    // 90 bytes remain after offset 10, and the message gives that number against the 95 asked for.
    EXPECT_EQ(messageOf([&] { CInFile w(&base, 10, 95); }), "CInFile : Requested size is invalid (90 < 95)");
    // An offset beyond the end is refused even without a size.
    EXPECT_EQ(messageOf([&] { CInFile w(&base, 120, -1); }), "CInFile : Requested size is invalid (-20 < -1)");
    // An offset right at the end leaves 0 bytes, which is enough for a window of size 0, so an
    // empty window is accepted.
    EXPECT_EQ(messageOf([&] { CInFile w(&base, 100, 0); }), "(no exception)");
    std::fclose(stream);
}

TEST_F(SparkFileTest, WindowReadsAndSeeksStayInside)
{
    FILE* stream = std::fopen(hundredPath.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    CStdioFile base(stream);
    // Covers bytes 20 to 29 of the file.
    CInFile window(&base, 20, 10);

    uint8_t buffer[32] = {};
    EXPECT_EQ(window.Read(buffer, 32), 10); // clamped to the window
    EXPECT_EQ(buffer[0], 20);
    EXPECT_EQ(buffer[9], 29);
    EXPECT_EQ(window.Read(buffer, 1), 0);

    struct Case {
        int32_t offset, origin, position;
    };
    // The rows run in order on one window, each starting where the last one ended. Position 4 plus
    // 3 gives 7, plus 100 stops at the window's end, 10, and minus 50 stops at 0. The unknown
    // origin 7 leaves the 2 of the row before it.
    const Case cases[] = {
        {4, 0, 4},   {3, 1, 7},   {100, 1, 10}, {-50, 1, 0},
        {-3, 2, 10}, {2, 0, 2},   {5, 7, 2},    {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window.Seek(c.offset, c.origin), c.position) << c.offset << "/" << c.origin;
        EXPECT_EQ(window.Tell(), c.position);
    }
    window.Seek(5, 0);
    EXPECT_EQ(window.Read(buffer, 2), 2);
    // Window position 5 is byte 20 + 5 of the file.
    EXPECT_EQ(buffer[0], 25);
    EXPECT_EQ(window.GetSize(), 10);
    std::fclose(stream);
}

TEST_F(SparkFileTest, FileOpensThroughTheManagerWithBaseDirectory)
{
    CFileManager& manager = CFileManager::GetSingleton();
    manager.SetBaseDirectory(folders.root().c_str());

    CFile file;
    ASSERT_TRUE(file.Open("spark\\hundred.bin")); // backslashes become slashes
    // The name is kept as it was passed in; the base directory and the changed slashes affect the
    // path that is opened, not this string.
    EXPECT_STREQ(file.GetName().c_str(), "spark\\hundred.bin");
    EXPECT_EQ(file.GetSize(), 100);
    uint8_t buffer[8] = {};
    EXPECT_EQ(file.Seek(50, 0), 50);
    EXPECT_EQ(file.Read(buffer, 8), 8);
    EXPECT_EQ(buffer[0], 50);
    EXPECT_EQ(file.Tell(), 58);
    // A file opened through the manager takes no data: the write reports 0 bytes.
    EXPECT_EQ(file.Write(buffer, 8), 0);

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.GetName().IsEmpty());

    // Without a base directory the name is the path.
    manager.SetBaseDirectory("");
    EXPECT_TRUE(file.Open(hundredPath.c_str()));
}

TEST_F(SparkFileTest, ManagerRefusesWhatItCannotOpen)
{
    CFileManager& manager = CFileManager::GetSingleton();
    manager.SetBaseDirectory(folders.root().c_str());
    CFile file;

    EXPECT_FALSE(file.Open("spark/missing.bin"));
    EXPECT_FALSE(file.Open(""));
    // On Linux fopen succeeds on a directory in read mode, so the refusal can't be left to fopen
    // alone.
    EXPECT_FALSE(file.Open("spark")); // a directory
    EXPECT_FALSE(file.IsOpen());

    // Names of 259 characters are accepted, 260 refused (both files exist).
    const std::string folder(100, 'd');
    // 100 characters, the slash and 158 more make 259. The limit counts the name as passed in,
    // since the base directory makes the full path longer still. Splitting it into two parts keeps
    // each below the usual 255 characters for a single file name.
    const std::string name259 = folder + "/" + std::string(158, 'f');
    const std::string name260 = folder + "/" + std::string(159, 'f');
    writeWholeFile(folders.root() + "/" + name259, "x");
    writeWholeFile(folders.root() + "/" + name260, "x");
    EXPECT_TRUE(file.Open(name259.c_str()));
    EXPECT_EQ(file.GetSize(), 1);
    EXPECT_FALSE(file.Open(name260.c_str()));

    manager.SetBaseDirectory(folders.root().c_str());
    // The file exists and opened in another test, so the refusal comes from the switch alone.
    manager.SetEnabled(false);
    EXPECT_FALSE(file.Open("spark/hundred.bin"));

    // A closed file reads nothing.
    LogCapture log;
    uint8_t b = 0;
    // Reading without an open file returns 0 and logs the failed condition; it doesn't throw.
    EXPECT_EQ(file.Read(&b, 1), 0);
    EXPECT_TRUE(log.contains("m_pInFile != NULL"));
}

// --- archive ---

TEST(SparkArchive, StringPrefixByLength)
{
    struct Case {
        int32_t length;
        std::vector<uint8_t> prefix;
    };
    // Up to 254 the length is one byte. From 255 to 0xFFFD the marker 255 comes first, then 16
    // bits: 300 is 0x012C, so 2C 01. From 0xFFFE on, 255 and FF FF announce 32 bits: 70000 is
    // 0x11170, so 70 11 01 00. Both sides of each limit are in the table.
    const Case cases[] = {
        {0, {0}},
        {1, {1}},
        {254, {254}},
        {255, {255, 0xFF, 0x00}},
        {300, {255, 0x2C, 0x01}},
        {0xFFFD, {255, 0xFD, 0xFF}},
        {0xFFFE, {255, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {255, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        // The text is refilled with the repeating alphabet, so characters lost or shifted on the
        // way would show.
        std::string text(size_t(c.length), 'a');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char('a' + i % 26);
        CMemoryFile file;
        CArchive archive(file);
        archive.WriteString(text.c_str(), c.length);
        std::vector<uint8_t> bytes = bytesOf(file);
        ASSERT_EQ(bytes.size(), c.prefix.size() + text.size()) << c.length;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.prefix.size())), c.prefix)
            << c.length;
        EXPECT_EQ(std::string(bytes.begin() + long(c.prefix.size()), bytes.end()), text);

        // The archive reads and writes at the file's own position, which is at the end after
        // writing; without going back there would be nothing to read.
        file.Seek(0, 0);
        CStringBase back = archive.ReadString();
        EXPECT_EQ(back.GetLength(), c.length);
        EXPECT_EQ(std::string(back.c_str()), text);
        // Reading must use up exactly the prefix and the text, or the next value in an archive
        // would be read from the wrong place.
        EXPECT_EQ(file.Tell(), file.GetSize());
    }
}

TEST(SparkArchive, ReadsA16BitLengthAfterTheMarker)
{
    std::vector<uint8_t> bytes = {255, 0x00, 0x01};
    bytes.resize(3 + 256, 'z');
    bytes.push_back(0x2A); // one byte after the string
    // The file reads the vector's memory directly, so the vector must outlive it and must not grow
    // from here on.
    CMemoryFile file(bytes.data(), int32_t(bytes.size()));
    CArchive archive(file);
    CStringBase s = archive.ReadString();
    EXPECT_EQ(s.GetLength(), 256);
    EXPECT_EQ(s.c_str()[256], 0);
    // The byte after the text is still there to be read, so the 16-bit length consumed neither too
    // little nor too much.
    EXPECT_EQ(archive.ReadU8(), 0x2A);
}

TEST(SparkArchive, ShortReadsAndWritesThrowWithTheCounts)
{
    const uint8_t two[] = {1, 2};
    CMemoryFile file(two, 2);
    CArchive archive(file);
    // Four bytes were wanted and two were there. The message is compared in full, spelling
    // included, so changing its wording breaks these tests.
    EXPECT_EQ(messageOf([&] { archive.ReadU32(); }),
              "Archive serialization error: Cannot read 4 bytes, 2 readed");

    // A string longer than what is left is refused before it is allocated.
    const uint8_t huge[] = {255, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    // The length bytes F0 FF FF 7F are 0x7FFFFFF0, or 2147483632, with two characters behind them.
    CMemoryFile hugeFile(huge, sizeof huge);
    CArchive hugeArchive(hugeFile);
    EXPECT_EQ(messageOf([&] { hugeArchive.ReadString(); }),
              "Archive serialization error: Cannot read 2147483632 bytes, 2 readed");

    const uint8_t cut[] = {5, 'a', 'b'};
    CMemoryFile cutFile(cut, sizeof cut);
    CArchive cutArchive(cutFile);
    EXPECT_EQ(messageOf([&] { cutArchive.ReadString(); }),
              "Archive serialization error: Cannot read 5 bytes, 2 readed");

    // A window of 4 bytes takes only 4 of 10.
    CMemoryFile target;
    target.Write("0123456789", 10);
    // The window lies over bytes 2 to 5 of the target.
    CInFile window(&target, 2, 4);
    CArchive writer(window);
    EXPECT_EQ(messageOf([&] { writer.Write("abcdefghij", 10); }),
              "Archive serialization error: Cannot write 10 bytes, 4 writed");
    // The four bytes that fitted remain in the target although the write threw; nothing is rolled
    // back.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.GetData()), 10), "01abcd6789");
}

TEST(SparkArchive, NumbersAreLittleEndian)
{
    CMemoryFile file;
    CArchive archive(file);
    archive.WriteU32(0x04030201);
    archive.WriteI32(-2);
    archive.WriteF32(1.0f);
    archive.WriteU16(0xBEEF);
    archive.WriteU8(9);
    // -2 is 0xFFFFFFFE and 1.0f is 0x3F800000, both with the low byte first. The fifteen bytes
    // follow each other without padding.
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, 0xEF, 0xBE, 9};
    EXPECT_EQ(bytesOf(file), expected);

    file.Seek(0, 0);
    EXPECT_EQ(archive.ReadU32(), 0x04030201u);
    EXPECT_EQ(archive.ReadI32(), -2);
    EXPECT_EQ(archive.ReadF32(), 1.0f);
    EXPECT_EQ(archive.ReadU16(), 0xBEEF);
    // The reads so far took 4 + 4 + 4 + 2 = 14 of 15 bytes. The last one is the 9 written above,
    // and ReadBool8 takes a value other than 1 as true.
    EXPECT_EQ(archive.Remaining(), 1);
    EXPECT_TRUE(archive.ReadBool8());
    EXPECT_EQ(archive.Remaining(), 0);
}

// --- log, counters, block allocator ---

TEST(SparkLog, MessagesReachOnlyAGivenBuffer)
{
    Engine::CLog& log = Engine::CLog::GetSingleton();
    EXPECT_EQ(&log, &Engine::CLog::GetSingleton());
    CStringBase buffer;
    log.SetBuffer(&buffer);
    log.Write("file '%s' %d", "a.spark", 3);
    // The log keeps a pointer to a local string, so it must be detached before the string goes out
    // of scope. Messages without a buffer are dropped.
    log.SetBuffer(nullptr);
    log.Write("dropped");
    // The newline is added by the log; the format string has none.
    EXPECT_STREQ(buffer.c_str(), "file 'a.spark' 3\n");
}

TEST(SparkBlockChain, BlocksChainAtTheHeadAndRefuseEmptySizes)
{
    int32_t counter = 0;
    // Both counter functions return the value after the change.
    EXPECT_EQ(Engine::CounterIncrement(counter), 1);
    EXPECT_EQ(Engine::CounterIncrement(counter), 2);
    EXPECT_EQ(Engine::CounterDecrement(counter), 1);

    Engine::CBlockChain* head = nullptr;
    // Takes a number of elements and the size of one, and makes the new block the head of the list
    // by changing the pointer passed in.
    Engine::CBlockChain* first = Engine::CBlockChain::Create(head, 64, 256);
    ASSERT_NE(first, nullptr);
    Engine::CBlockChain* second = Engine::CBlockChain::Create(head, 2, 8);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(head, second);
    EXPECT_EQ(second->m_pNext, first);
    EXPECT_EQ(first->m_pNext, nullptr);
    // The data follows the block's own header, and it must still be aligned for any ordinary type
    // placed there.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->data()) % alignof(std::max_align_t), 0u);
    // Fills both data areas to their full size, 16384 and 16 bytes, so an allocation that came out
    // too small would be overrun here, where a memory checker can see it.
    std::memset(first->data(), 0xAB, 64 * 256);
    std::memset(second->data(), 0xCD, 16);

    LogCapture log;
    // A count or an element size of 0 gives null and a log entry, and the list keeps its old head.
    EXPECT_EQ(Engine::CBlockChain::Create(head, 0, 8), nullptr);
    EXPECT_EQ(Engine::CBlockChain::Create(head, 8, 0), nullptr);
    EXPECT_TRUE(log.contains("nMax > 0 && cbElement > 0"));
    EXPECT_EQ(head, second);
    // Frees the chain from the head on, so first and second must not be used afterwards.
    head->FreeDataChain();
}

// --- mathematics ---

TEST(SparkMath, MatrixProductUsesTheImpliedFourthRow)
{
    // Three rows of four, row by row. The missing fourth row counts as 0, 0, 0, 1, which is why
    // a's own last column is added to the products there: in row 1, 5*1 + 6*2 + 7*3 + 8 = 46.
    const float a[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const float b[12] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3};
    // Row 0 of a x b: (1*2, 2*3, 3*4, 1*1 + 2*2 + 3*3 + 4).
    const float expected[12] = {2, 6, 12, 18, 10, 18, 28, 46, 18, 30, 44, 74};
    float out[12];
    Engine::MatrixMultiply(out, a, b);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;

    float inPlace[12];
    Engine::MatrixCopy(inPlace, a);
    // Output and first operand are the same array. Writing results straight into it would spoil
    // later ones: out[0] becomes 2, and out[3] still needs the 1 that stood there.
    Engine::MatrixMultiply(inPlace, inPlace, b);
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(inPlace[i], expected[i]) << i;

    const float v[4] = {1, 0.5f, 2, -1};
    // Each element is multiplied by the entry of v that belongs to its column: 6 * 0.5 = 3, 18 *
    // -1 = -18 and, in the last row, 44 * 2 = 88.
    Engine::MatrixScaleRows(inPlace, v);
    EXPECT_FLOAT_EQ(inPlace[1], 3);
    EXPECT_FLOAT_EQ(inPlace[3], -18);
    EXPECT_FLOAT_EQ(inPlace[10], 88);
    // Adds to the last column only: -18 + 1, -46 + 2 and -74 + 3.
    Engine::MatrixTranslate(inPlace, 1, 2, 3);
    EXPECT_FLOAT_EQ(inPlace[3], -17);
    EXPECT_FLOAT_EQ(inPlace[7], -44);
    EXPECT_FLOAT_EQ(inPlace[11], -71);
    Engine::MatrixZero(inPlace);
    for (float x : inPlace)
        EXPECT_EQ(x, 0.0f);
}

TEST(SparkMath, QuaternionRotationTurnsAboutItsAxis)
{
    const float pi = 3.14159265f;
    struct Case {
        float axis[3];
        float from[3];
        float to[3];
    };
    // A quarter turn about each axis.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        float q[4], m[12];
        Engine::QuaternionFromAngleAxis(q, pi / 2, c.axis[0], c.axis[1], c.axis[2]);
        // The scalar part comes first and is the cosine of half the angle, so a quarter turn gives
        // cos(pi / 4).
        EXPECT_NEAR(q[0], std::cos(pi / 4), 1e-6);
        Engine::QuaternionToMatrix(m, q);
        for (int row = 0; row < 3; ++row) {
            // The vector is a column to the right of the matrix. With the transposed matrix the
            // turn would go the other way and the results would change sign.
            float r = m[row * 4] * c.from[0] + m[row * 4 + 1] * c.from[1] + m[row * 4 + 2] * c.from[2];
            EXPECT_NEAR(r, c.to[row], 1e-6) << row;
            // m started out uninitialised, so the conversion has to write the last column as well.
            EXPECT_EQ(m[row * 4 + 3], 0.0f);
        }
    }
}

namespace {

// The noise itself, from the gradients, for numeric integration.
double noiseAt(double x)
{
    // The offset of 10000 moves the small negative arguments used here to positive cell numbers.
    // It also fixes which gradients belong to which x: 7 lies at the start of cell 10007.
    double cell = std::floor(x + 10000.0);
    double t = x + 10000.0 - cell;
    double s = 3 * t * t - 2 * t * t * t;
    double g0 = Engine::NoiseGradient(int64_t(cell)), g1 = Engine::NoiseGradient(int64_t(cell) + 1);
    // Each gradient gives a line that is zero at its own end of the cell, and s blends from the
    // first to the second. The noise is therefore 0 at both ends. Over a whole cell t(1 - s)
    // integrates to 1/2 - (3/4 - 2/5) = 0.15 and (t - 1)s to -0.15.
    return g0 * t * (1 - s) + g1 * (t - 1) * s;
}

double simpson(double a, double b)
{
    // Simpson's rule needs an even number of steps; inner points then weigh 4 and 2 in turn, the
    // two ends 1.
    const int steps = 20000;
    double h = (b - a) / steps, sum = noiseAt(a) + noiseAt(b);
    for (int i = 1; i < steps; ++i)
        sum += noiseAt(a + i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

} // namespace

TEST(SparkNoise, GeneratorIsTheMinimalStandardOne)
{
    Engine::CNoiseRandom random(548485);
    // 64 bits, because a state close to 2^31 times 16807 doesn't fit into 32.
    int64_t state = 548485;
    for (int i = 0; i < 2000; ++i) {
        state = state * 16807 % 2147483647;
        ASSERT_EQ(random.Next(), state) << i;
    }
}

TEST(SparkNoise, GradientsAreSteppedAndPeriodic)
{
    for (int n = 0; n < 512; ++n) {
        float g = Engine::NoiseGradient(n);
        EXPECT_GE(g, -1.0f);
        EXPECT_LT(g, 1.0f);
        // The gradients are multiples of 1/512. Multiplying by a power of two is exact in a float,
        // so the comparison needs no tolerance.
        EXPECT_EQ(g * 512, std::floor(g * 512)) << n;
        EXPECT_EQ(g, Engine::NoiseGradient(n + 512));
        // n - 512 is negative throughout, so the period has to hold below zero, where a plain % in
        // C++ gives negative remainders.
        EXPECT_EQ(g, Engine::NoiseGradient(n - 512));
    }
    // The first gradient is the first draw's through the permutation; the
    // table is not constant.
    bool varied = false;
    for (int n = 1; n < 512; ++n)
        varied = varied || Engine::NoiseGradient(n) != Engine::NoiseGradient(0);
    EXPECT_TRUE(varied);
}

TEST(SparkNoise, IntegralMatchesTheNoiseItIntegrates)
{
    struct Case {
        float a, b;
    };
    const Case cases[] = {
        {2.1f, 2.8f},    // inside one cell
        {0.3f, 1.6f},    // two neighbouring cells
        {0.3f, 5.7f},    // whole cells between
        {-3.25f, 4.5f},  // across zero
        {100.0f, 101.0f}, // exactly one cell
    };
    for (const Case& c : cases) {
        // The limits are the same float values that NoiseIntegral receives, so rounding 2.1 to a
        // float affects both sides alike.
        double expected = simpson(c.a, c.b);
        EXPECT_NEAR(Engine::NoiseIntegral(c.a, c.b), expected, 1e-4) << c.a << ".." << c.b;
        // Exchanging the limits returns the same value, not its negative as in ordinary calculus;
        // callers can't read a direction from the sign.
        EXPECT_EQ(Engine::NoiseIntegral(c.a, c.b), Engine::NoiseIntegral(c.b, c.a));
    }
    // A whole cell is 0.15 (G(n) - G(n + 1)).
    EXPECT_NEAR(Engine::NoiseIntegral(7.0f, 8.0f),
                0.15 * (Engine::NoiseGradient(10007) - Engine::NoiseGradient(10008)), 1e-6);
    // Equal limits give exactly 0, and so does a limit that is not a number or is infinite, for
    // which no cell number exists.
    EXPECT_EQ(Engine::NoiseIntegral(3.5f, 3.5f), 0.0f);
    EXPECT_EQ(Engine::NoiseIntegral(NAN, 1.0f), 0.0f);
    EXPECT_EQ(Engine::NoiseIntegral(0.0f, INFINITY), 0.0f);
}
