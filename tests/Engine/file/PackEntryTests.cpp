// Pack entries opened through the mounted packs' handles: several entries of
// one pack open at once, packs replaced or deleted after mounting, and the
// handles given back on close.

#include "PackFixture.h"

#include "Platform.h"
#include "file/cFileManager.h"
#include "file/cPack.h"
#include "iXML.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Engine::cFileManager;
using Engine::cPack;
using Engine::cString;
using Engine::FilePtr;

namespace {

using packtest::kConstants;
using packtest::readAll;

// Bytes that deflate cannot shrink, so that an entry spans many reads of the pack.
std::string noise(size_t size, uint32_t seed)
{
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1u;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

size_t openDescriptors()
{
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class PackEntryTest : public packtest::PackFolderTest {
protected:
    // The text thrown by opening the name; empty when it opened.
    std::string failure(const cString& name)
    {
        try {
            FilePtr file(fm->open(name));
            return file ? std::string() : "<null>";
        } catch (const cString& text) {
            EXPECT_EQ(Engine::getLastError(), text);
            return text;
        }
    }
};

// Entries of noise of varied sizes, named e0.bin, e1.bin, ...
std::vector<packtest::Entry> noiseEntries(size_t count, uint32_t seed)
{
    std::vector<packtest::Entry> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back({"e" + std::to_string(i) + ".bin", noise(9000 + 7919 * i, seed + static_cast<uint32_t>(i))});
    return entries;
}

} // namespace

// ---- entries open at the same time ---------------------------------------------------

TEST_F(PackEntryTest, EntriesOpenAtOnceReadInterleaved)
{
    struct Case {
        size_t open;
        size_t chunk;
    };
    const Case cases[] = {
        {2, 1},
        {2, 4096},
        {cPack::kPoolSize, 333},
        {cPack::kPoolSize + 3, 5000},
        {3 * cPack::kPoolSize, 17000},
    };
    const auto entries = noiseEntries(3 * cPack::kPoolSize, 7);
    std::vector<packtest::Entry> all = entries;
    all.push_back(kConstants);
    bundlePack("a.pack", all);
    mount();

    for (const auto& c : cases) {
        SCOPED_TRACE("open " + std::to_string(c.open) + ", chunk " + std::to_string(c.chunk));
        std::vector<FilePtr> files;
        std::vector<std::string> got(c.open);
        for (size_t i = 0; i < c.open; ++i) {
            files.emplace_back(fm->open(entries[i].name));
            ASSERT_TRUE(files.back());
            ASSERT_EQ(files.back()->getSize(), entries[i].content.size());
        }
        // Round robin, a chunk from each in turn, until all are at their end.
        std::vector<char> buffer(c.chunk);
        for (bool more = true; more;) {
            more = false;
            for (size_t i = 0; i < c.open; ++i) {
                const size_t n = files[i]->read(buffer.data(), buffer.size());
                got[i].append(buffer.data(), n);
                more = more || n > 0;
            }
        }
        for (size_t i = 0; i < c.open; ++i)
            EXPECT_TRUE(got[i] == entries[i].content) << entries[i].name << ": " << got[i].size() << " bytes";

        // Going back in one entry while the others stay open.
        for (size_t i = 0; i < c.open; i += 2) {
            std::string head(1000, '\0');
            ASSERT_EQ(files[i]->seek(0, 0), 0);
            head.resize(files[i]->read(head.data(), head.size()));
            EXPECT_EQ(head, entries[i].content.substr(0, 1000)) << entries[i].name;
            std::string tail(100, '\0');
            ASSERT_EQ(files[i]->seek(-100, 2), static_cast<int64_t>(entries[i].content.size() - 100));
            tail.resize(files[i]->read(tail.data(), tail.size()));
            EXPECT_EQ(tail, entries[i].content.substr(entries[i].content.size() - 100)) << entries[i].name;
        }
    }
}

TEST_F(PackEntryTest, EntryKeptOpenWhileManyOthersOpenAndClose)
{
    const auto entries = noiseEntries(cPack::kPoolSize + 2, 11);
    const std::string kept = noise(60000, 99);
    std::vector<packtest::Entry> all = entries;
    all.push_back({"kept.bin", kept});
    all.push_back(kConstants);
    bundlePack("a.pack", all);
    mount();

    FilePtr held(fm->open("kept.bin"));
    ASSERT_TRUE(held);
    std::string got;
    std::vector<char> buffer(997);
    for (int round = 0; round < 300; ++round) {
        // From one to more entries than the pool keeps, open together.
        const size_t together = 1 + static_cast<size_t>(round) % (cPack::kPoolSize + 2);
        std::vector<FilePtr> others;
        for (size_t i = 0; i < together; ++i)
            others.emplace_back(fm->open(entries[(static_cast<size_t>(round) + i) % entries.size()].name));
        for (size_t i = 0; i < together; ++i) {
            const auto& expected = entries[(static_cast<size_t>(round) + i) % entries.size()].content;
            ASSERT_TRUE(readAll(*others[i]) == expected) << "round " << round << ", entry " << i;
        }
        got.append(buffer.data(), held->read(buffer.data(), buffer.size() / 5));
    }
    for (size_t n; (n = held->read(buffer.data(), buffer.size())) > 0;)
        got.append(buffer.data(), n);
    EXPECT_TRUE(got == kept) << got.size() << " bytes of " << kept.size();
}

// ---- packs changed after mounting -------------------------------------------------------

TEST_F(PackEntryTest, ReplacedWritableFolderPackGivesTheNewBytesOrFailsCleanly)
{
    enum class eHow { eRenamedOver, eRewrittenInPlace };
    struct Case {
        const char* label;
        eHow how;
        // The new pack's bytes, from the replacement entries.
        std::string (*bytes)(const std::string& validPack);
        std::vector<packtest::Entry> entries;
        // Expected content of "a.txt", or the start of the failure text.
        std::string content;
        std::string failurePrefix;
        std::string logLine;
    };
    const std::string newA = noise(12345, 3);
    const auto whole = [](const std::string& pack) { return pack; };
    // Not the old pack's size: a rewrite in place within the file system's
    // time granularity keeps the times, and only the size tells.
    const auto garbage = [](const std::string& pack) { return std::string(pack.size() + 1, 'x'); };
    const auto halved = [](const std::string& pack) { return pack.substr(0, pack.size() / 2); };
    const std::vector<Case> cases = {
        {"renamed over", eHow::eRenamedOver, whole, {{"pad.txt", "moves a.txt"}, {"a.txt", newA}}, newA, "", "read again"},
        {"rewritten in place", eHow::eRewrittenInPlace, whole, {{"pad.txt", "xx"}, {"a.txt", newA}}, newA, "",
         "read again"},
        {"without the entry", eHow::eRenamedOver, whole, {{"b.txt", "b"}}, "", "Cant't find file 'a.txt' in the '",
         "read again"},
        {"not a pack", eHow::eRewrittenInPlace, garbage, {{"a.txt", newA}}, "", "Cant't open pack file '",
         "can't be read"},
        {"cut in half", eHow::eRenamedOver, halved, {{"a.txt", newA}}, "", "Cant't open pack file '", "can't be read"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fm.reset();
        const std::string pack = commonPack("c.pack", {{"a.txt", "old a"}, {"b.txt", "old b"}});
        bundlePack("a.pack", {kConstants, {"a.txt", "bundle a"}});
        mount();
        ASSERT_EQ(read("a.txt"), "old a");   // a handle of the old pack in the pool
        FilePtr held(fm->open("b.txt"));     // and one lent out

        const std::string scratch = folders.root() + "/scratch.pack";
        ASSERT_TRUE(packtest::writePack(scratch, c.entries));
        const std::string bytes = c.bytes(readWholeFile(scratch));
        if (c.how == eHow::eRenamedOver) {
            writeWholeFile(scratch, bytes);
            fs::rename(scratch, pack);
        } else {
            writeWholeFile(pack, bytes);
        }

        log.clear();
        if (c.failurePrefix.empty()) {
            EXPECT_TRUE(read("a.txt") == c.content);
        } else {
            const std::string text = failure("a.txt");
            EXPECT_EQ(text.substr(0, c.failurePrefix.size()), c.failurePrefix) << text;
            EXPECT_NE(text.find(pack), std::string::npos) << text;
            EXPECT_EQ(failure("a.txt"), text);   // the same again, logged once
        }
        EXPECT_EQ(log.count("(WW) Pack " + pack + " has changed since it was mounted") +
                      log.count("(EE) Pack " + pack + " has changed since it was mounted"),
                  1)
            << log.text();
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();
        // The names stay those mounted: a name new in the pack is not found.
        EXPECT_FALSE(fm->exists("pad.txt"));
        // The entry lent out before still reads the file it was opened on,
        // when that file is still there.
        if (c.how == eHow::eRenamedOver) {
            EXPECT_EQ(readAll(*held), "old b");
        }
        held.reset();

        // A good pack put back is read again.
        ASSERT_TRUE(packtest::writePack(pack, {{"a.txt", "back again"}}));
        EXPECT_EQ(read("a.txt"), "back again");
    }
}

TEST_F(PackEntryTest, DeletedPackFailsCleanlyWithALogLineAndComesBackWhenPutBack)
{
    const std::string kept = noise(30000, 5);
    for (const bool inBundle : {true, false}) {
        SCOPED_TRACE(inBundle ? "bundle pack" : "writable-folder pack");
        fm.reset();
        fs::remove_all(folders.bundle());
        fs::remove_all(common());
        const std::vector<packtest::Entry> entries = {{"a.txt", "a"}, {"kept.bin", kept}};
        bundlePack("a.pack", {kConstants});
        const std::string pack = inBundle ? bundlePack("z.pack", entries) : commonPack("c.pack", entries);
        mount();

        ASSERT_EQ(read("a.txt"), "a");
        FilePtr held(fm->open("kept.bin"));
        ASSERT_TRUE(held);
        std::string head(100, '\0');
        ASSERT_EQ(held->read(head.data(), head.size()), head.size());

        ASSERT_TRUE(fs::remove(pack));
        log.clear();
        const std::string expected = "Cant't open pack file '" + pack + "'";
        EXPECT_EQ(failure("a.txt"), expected);
        EXPECT_EQ(failure("kept.bin"), expected);
        EXPECT_EQ(log.count("(EE) Pack " + pack + " is gone since it was mounted"), 1) << log.text();

        // An entry opened before still reads to its end.
        EXPECT_TRUE(head + readAll(*held) == kept);
        held.reset();

        ASSERT_TRUE(packtest::writePack(pack, {{"a.txt", "new a"}}));
        EXPECT_EQ(read("a.txt"), "new a");
        EXPECT_EQ(failure("kept.bin"), "Cant't find file 'kept.bin' in the '" + pack + "' pack.");
    }
}

// ---- handles --------------------------------------------------------------------------------

TEST_F(PackEntryTest, ClosedEntriesGiveTheirHandlesBack)
{
    const auto entries = noiseEntries(2 * cPack::kPoolSize, 13);
    std::vector<packtest::Entry> all = entries;
    all.push_back(kConstants);
    bundlePack("a.pack", all);
    commonPack("c.pack", {{"c.txt", "c"}});
    // An entry of a compression method the reader does not know (LZMA, 14).
    const std::string odd = common() + "odd.pack";
    ASSERT_TRUE(packtest::writeRawEntryPack(odd, "odd.bin", 0, "data", 4, 0));
    std::string bytes = readWholeFile(odd);
    bytes[8] = 14;
    bytes[bytes.find("PK\x01\x02") + 10] = 14;
    writeWholeFile(odd, bytes);

    const size_t before = openDescriptors();
    mount();
    // Mounting keeps no pack open; the handle that read the constants stays idle.
    EXPECT_EQ(openDescriptors(), before + 1);

    for (size_t round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The idle handles of the two small packs, once they have been used.
        const size_t others = round > 0 ? 2 : 0;
        // More entries open together than the pool keeps.
        std::vector<FilePtr> files;
        for (const auto& e : entries)
            files.emplace_back(fm->open(e.name));
        ASSERT_EQ(openDescriptors(), before + others + entries.size());
        files.clear();
        ASSERT_EQ(openDescriptors(), before + others + cPack::kPoolSize);

        ASSERT_EQ(read("c.txt"), "c");
        ASSERT_TRUE(read(entries[round % entries.size()].name) == entries[round % entries.size()].content);
        // A failed open gives its handle back too.
        ASSERT_EQ(failure("odd.bin"), "Cant't open file 'odd.bin' in the '" + odd + "' pack.");
        ASSERT_EQ(openDescriptors(), before + 2 + cPack::kPoolSize);
    }

    // An entry may outlive the file manager; its handle goes with it.
    FilePtr outliving(fm->open(entries[0].name));
    fm.reset();
    EXPECT_EQ(openDescriptors(), before + 1);
    EXPECT_TRUE(readAll(*outliving) == entries[0].content);
    outliving.reset();
    EXPECT_EQ(openDescriptors(), before);
}
