// Profile snapshots: the image layout, the hash check of a download and the
// restore, which writes only the current profile's file and keeps the old
// one when anything fails.

#include "tgn/Crypto.h"
#include "tgn/cSavedProfile.h"

#include "iFile.h"
#include "support/LogCapture.h"
#include "support/ResourceFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using tgn::cSavedProfile;

namespace {

// Copies the characters one for one and adds no terminator, so the lengths stored in an expected
// image equal the text's size.
std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A download answer for the compressed bytes (hash computed unless given).
rapidjson::Document answerFor(const std::vector<uint8_t>& compressed, std::string hash = std::string(),
                              std::string data = std::string())
{
    // An empty argument means "not given": the hash is then computed over the compressed bytes, so
    // a damaged payload still carries a matching hash and has to be refused by a later check.
    if (hash.empty())
        hash = tgn::crypto::sha1Hex(compressed.data(), compressed.size(), false);
    if (data.empty())
        data = tgn::crypto::base64Encode(compressed.data(), compressed.size());
    rapidjson::Document document(rapidjson::kObjectType);
    // The strings are copied into the document's own allocator because hash and data are gone once
    // the function returns.
    document.AddMember("profile_hash", rapidjson::Value(hash.c_str(), document.GetAllocator()),
                       document.GetAllocator());
    document.AddMember("profile_data", rapidjson::Value(data.c_str(), document.GetAllocator()),
                       document.GetAllocator());
    return document;
}

// The tests that only pack and unpack need nothing from the base class. Those that read or restore
// real files first call putDocument and then startStores, and look at the result through
// readThrough.
class SavedProfile : public ResourceFixture {
protected:
    std::string readThrough(const std::string& name)
    {
        // Reads through the engine's file layer, as the restore's users would. A failed open gives
        // a marker text that equals no expected content, so the comparison fails instead of a null
        // file being used.
        const std::unique_ptr<Engine::iFile> file(files->open(Engine::cString(name)));
        if (!file)
            return "<missing>";
        std::string text(file->getSize(), '\0');
        // Cuts the text to the number of bytes really read, so a short read doesn't leave zero
        // bytes at the end.
        text.resize(file->read(&text[0], text.size()));
        file->close();
        return text;
    }

    LogCapture log;
};

} // namespace

TEST_F(SavedProfile, ImageHoldsTheVersionThenNameAndDataLengthsLittleEndian)
{
    const cSavedProfile one({{"0123456789", bytes("abc")}});
    // The version byte 1, then the name length 10 as four bytes with the lowest first: 0a 00 00
    // 00.
    std::vector<uint8_t> expected = {0x01, 0x0a, 0, 0, 0};
    const std::string name = "0123456789";
    expected.insert(expected.end(), name.begin(), name.end());
    // The data length 3 in the same four-byte form, followed by the letters a, b and c.
    for (uint8_t b : {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63})
        expected.push_back(b);
    EXPECT_EQ(one.image(), expected);

    const auto packed = one.pack();
    EXPECT_EQ(tgn::decompressImage(packed.second), expected);
    // The hash covers the compressed bytes, not the image, so a download can be checked before
    // anything is decompressed.
    EXPECT_EQ(packed.first, tgn::crypto::sha1Hex(packed.second.data(), packed.second.size(), false));
    EXPECT_EQ(packed.first.find_first_of("ABCDEF"), std::string::npos) << "lower-case hash";
    ASSERT_GE(packed.second.size(), 2u);
    EXPECT_EQ(packed.second[0], 0x78) << "a zlib stream";
    EXPECT_EQ(packed.second[1], 0xda) << "at level 9";

    // The element type is spelled out because the constructor also takes file names and a download
    // answer, and bare braces would not say which is meant.
    const cSavedProfile none(std::vector<cSavedProfile::File>{});
    EXPECT_EQ(none.image(), std::vector<uint8_t>{1});
    // No files still make a valid snapshot: the one version byte goes through pack and back, and
    // the file list is empty.
    const cSavedProfile back(answerFor(none.pack().second));
    EXPECT_TRUE(back.isValid());
    EXPECT_TRUE(back.files().empty());
}

TEST_F(SavedProfile, DownloadRoundTripsAndRefusesBadHashesAndData)
{
    // The second file is long enough that decompression can't finish in one small output buffer,
    // and it follows a short one, so the order and both lengths are checked.
    const cSavedProfile original({{"profiles/1.xml", bytes("<props a=\"1\"/>")}, {"b", bytes(std::string(300000, 'x'))}});
    const auto packed = original.pack();
    const cSavedProfile back(answerFor(packed.second));
    ASSERT_TRUE(back.isValid());
    ASSERT_EQ(back.files().size(), 2u);
    EXPECT_EQ(back.version(), 1);
    EXPECT_EQ(back.files()[0]->name(), "profiles/1.xml");
    EXPECT_EQ(back.files()[0]->data(), bytes("<props a=\"1\"/>"));
    EXPECT_EQ(back.files()[1]->data().size(), 300000u) << "more than one output chunk";

    // The digits are the same and only the case differs, so a refusal shows that the hash is
    // compared as exact text.
    std::string upper = packed.first;
    for (char& c : upper)
        c = static_cast<char>(toupper(c));
    std::string broken = tgn::crypto::base64Encode(packed.second.data(), packed.second.size());
    // The break sits after two whole Base64 groups. A decoder that stops there yields 6 bytes,
    // which no longer match the correct hash passed along with them.
    broken.insert(8, "\n");
    // An image whose second entry claims more data than there is.
    std::vector<uint8_t> truncated = cSavedProfile({{"a", bytes("1")}}).image();
    // A second entry with name length 1, the name "b", data length 0xffff = 65535 and a single
    // data byte. The first entry is sound, so the reader must check each length against what is
    // left.
    for (uint8_t b : {0x01, 0x00, 0x00, 0x00, 0x62, 0xff, 0xff, 0x00, 0x00, 0x01})
        truncated.push_back(b);
    // answerFor computes a correct hash for these bytes, so the refusal has to come from
    // decompression and not from the hash check.
    const std::vector<uint8_t> notZlib = bytes("plain text, no stream");

    // A rapidjson document can be moved but not copied, hence a plain array: an initializer list
    // for a vector would need copies.
    struct Case {
        const char* name;
        rapidjson::Document answer;
    };
    Case cases[] = {
        {"upper-case hash", answerFor(packed.second, upper)},
        {"line break in the data", answerFor(packed.second, packed.first, broken)},
        {"entry past the end", answerFor(tgn::compressImage(truncated))},
        {"not a zlib stream", answerFor(notZlib)},
        {"members missing", rapidjson::Document(rapidjson::kObjectType)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cSavedProfile(c.answer).isValid());
    }
    EXPECT_TRUE(log.contains("invalid profile received"));
}

TEST_F(SavedProfile, TheEmptySnapshotIsNineFixedBytesAndComesBackValid)
{
    // The bytes, the hash and the Base64 text are literals, so a change that keeps pack and its
    // reader consistent with each other still fails here if the stored form differs.
    const std::vector<uint8_t> expected = {0x78, 0xda, 0x63, 0x04, 0x00, 0x00, 0x02, 0x00, 0x02};
    const auto packed = cSavedProfile(std::vector<cSavedProfile::File>{}).pack();
    EXPECT_EQ(packed.second, expected);
    EXPECT_EQ(packed.first, "52d74057dabcea3f184d331d30797b4b9c1f3be4");
    EXPECT_EQ(tgn::crypto::base64Encode(expected.data(), expected.size()), "eNpjBAAAAgAC");
    // Both texts are given, so the empty byte vector is never encoded or hashed.
    const cSavedProfile back(answerFor({}, "52d74057dabcea3f184d331d30797b4b9c1f3be4", "eNpjBAAAAgAC"));
    EXPECT_TRUE(back.isValid());
    EXPECT_TRUE(back.files().empty());
    EXPECT_EQ(back.version(), 1);
}

TEST_F(SavedProfile, ADownloadPastTheLimitsOrOfAnotherVersionIsRefused)
{
    // An image of exactly the largest size, and one byte more.
    auto imageOf = [](size_t total) {
        // Takes off the version byte, the name length, the one-letter name and the data length, 10
        // bytes in all. For a total of 4194304 the data is 4194294 bytes long.
        const size_t data = total - 1 - 4 - 1 - 4;
        return cSavedProfile({{"a", std::vector<uint8_t>(data, 'z')}}).image();
    };
    const auto largest = imageOf(cSavedProfile::kMaxImage);
    ASSERT_EQ(largest.size(), cSavedProfile::kMaxImage);
    // A run of one letter compresses to very little, so only the image limit is in play here.
    const cSavedProfile atLimit(answerFor(tgn::compressImage(largest)));
    EXPECT_TRUE(atLimit.isValid()) << log.text();
    EXPECT_EQ(atLimit.files().size(), 1u);

    // Incompressible bytes: the compressed form passes 1 MiB.
    std::vector<uint8_t> noise(cSavedProfile::kMaxCompressed + 64);
    // A fixed non-zero seed makes the noise the same on each run. With zero, the shifts and xors
    // below would yield zeros for ever, and those compress well.
    uint32_t x = 2463534242u;
    for (uint8_t& b : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    const auto bulky = tgn::compressImage(cSavedProfile({{"n", noise}}).image());
    // Makes sure the noise really passes the compressed limit. Its image is about 1 MiB, well
    // under the 4 MiB image limit, so the case can only meet the compressed one.
    ASSERT_GT(bulky.size(), cSavedProfile::kMaxCompressed);
    std::vector<uint8_t> version2 = cSavedProfile({{"profiles/1.xml", bytes("<p/>")}}).image();
    // The version is the first byte of the image. The rest stays well formed and the hash is
    // computed afterwards, so nothing but the version is wrong.
    version2[0] = 2;

    struct Case {
        const char* name;
        std::vector<uint8_t> compressed;
        const char* line;
    };
    const Case cases[] = {
        {"an image one byte too large", tgn::compressImage(imageOf(cSavedProfile::kMaxImage + 1)),
         "(WW) saved profile: refused, the image is larger than 4194304 bytes"},
        {"more than 1 MiB compressed", bulky, "(WW) saved profile: refused, more than 1048576 compressed bytes"},
        {"version 2", tgn::compressImage(version2), "(WW) saved profile: refused, version 2 is not known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a line from an earlier case could satisfy the check below.
        log.clear();
        const cSavedProfile refused(answerFor(c.compressed));
        EXPECT_FALSE(refused.isValid());
        EXPECT_TRUE(refused.files().empty());
        EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
}

TEST_F(SavedProfile, SnapshotOfFilesIsInvalidWhenOneIsMissing)
{
    putDocument("profiles/1.xml", "<props/>");
    startStores();
    const cSavedProfile present(std::vector<std::string>{"profiles/1.xml"});
    ASSERT_TRUE(present.isValid());
    EXPECT_EQ(present.files()[0]->data(), bytes("<props/>"));
    // The first file exists and can be read, yet one missing file makes the whole snapshot
    // invalid.
    EXPECT_FALSE(cSavedProfile(std::vector<std::string>{"profiles/1.xml", "profiles/2.xml"}).isValid());
}

TEST_F(SavedProfile, RestoreWritesOnlyTheCurrentProfileFile)
{
    putDocument("profiles/1.xml", "old");
    startStores();
    const std::string allowed = "profiles/1.xml";
    struct Case {
        const char* name;
        std::vector<cSavedProfile::File> files;
    };
    // Names are compared as text: "profiles/../profiles/1.xml" leads to the allowed file and is
    // still refused. In "an extra file" the allowed entry comes first, so the list must be checked
    // as a whole before anything is written. An empty snapshot is valid as a download but not for
    // a restore.
    const std::vector<Case> refused = {
        {"another file", {{"profiles/2.xml", bytes("new")}}},
        {"an extra file", {{allowed, bytes("new")}, {"notes.txt", bytes("x")}}},
        {"parent folder", {{"profiles/../profiles/1.xml", bytes("new")}}},
        {"absolute", {{"/tmp/1.xml", bytes("new")}}},
        {"backslash", {{"profiles\\1.xml", bytes("new")}}},
        {"nothing", {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_FALSE(cSavedProfile(c.files).restore(allowed));
        EXPECT_TRUE(log.contains("(WW) saved profile: refused")) << log.text();
        // A refusal must leave the old content alone, not just return false.
        EXPECT_EQ(readThrough(allowed), "old");
        EXPECT_FALSE(files->exists("profiles/2.xml"));
        EXPECT_FALSE(files->exists("notes.txt"));
    }
    EXPECT_TRUE(cSavedProfile({{allowed, bytes("new")}}).restore(allowed));
    EXPECT_EQ(readThrough(allowed), "new");
}

TEST_F(SavedProfile, AFailedWriteKeepsTheOldProfile)
{
    putDocument("profiles/1.xml", "old");
    startStores();
    // The temporary beside the profile cannot be created.
    ASSERT_EQ(mkdir((folders.documents() + "/profiles/1.xml.tmp").c_str(), 0700), 0);
    // A folder already has the temporary's name, so creating the file fails whatever rights the
    // test runs with. The profile itself can still be written, which shows that the restore
    // doesn't fall back to writing it directly.
    EXPECT_FALSE(cSavedProfile({{"profiles/1.xml", bytes("new")}}).restore("profiles/1.xml"));
    EXPECT_TRUE(log.contains("could not be written")) << log.text();
    EXPECT_EQ(readThrough("profiles/1.xml"), "old");
}
