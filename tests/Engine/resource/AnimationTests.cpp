// Animation files through the resource manager: tracks and keys in file
// order, and the reader's errors.

#include "Engine/resource/MeshFileWriter.h"

#include "file/cFileManager.h"
#include "resource/cAnimation.h"
#include "resource/cResourceManager.h"
#include "support/ResourceFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Engine::cAnimation;
using Engine::cString;
using meshtest::Bytes;

namespace {

// A key whose matrix element i is base + i.
void key(Bytes& b, float base, uint32_t value)
{
    for (int i = 0; i < 16; ++i)
        b.f32(base + static_cast<float>(i));
    // A key takes 16 × 4 + 4 = 68 bytes, the figure used for the offsets in the damaged-file test.
    b.u32(value);
}

// Two tracks: three keys (value -5), then one key (value 9).
Bytes twoTracks()
{
    Bytes b;
    // The header is 12 bytes: signature, number of tracks and one float.
    b.sig().u32(2).f32(2.5f);
    // A track starts with 8 bytes, its key count and its value. The value is signed, and -5 is
    // stored as its 32-bit two's complement pattern.
    b.u32(3).u32(static_cast<uint32_t>(-5));
    key(b, 0, 10);
    key(b, 100, 11);
    key(b, 200, 12);
    // A signature closes the keys of each track, including the last; the reader checks it before
    // going on.
    b.sig();
    b.u32(1).u32(9);
    key(b, 300, 13);
    b.sig();
    return b;
}

class AnimationTest : public ResourceFixture {
protected:
    void put(const std::string& name, const Bytes& bytes) const { putDocument(name, bytes.str()); }
    // The tests call this after putting their files, and before asking the manager for an
    // animation.
    void start()
    {
        startStores();
        cAnimation::registerWithResourceManager();
    }
};

} // namespace

TEST_F(AnimationTest, TracksAndKeysKeepTheFileOrder)
{
    put("anims/walk.anim", twoTracks());
    start();
    // The request differs from the stored name in case and still finds it. The lower-case request
    // below gives the same object, so case plays no part in sharing.
    cAnimation* animation = manager->getAnimation("Anims/Walk.anim");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getType(), Engine::iResource::RT_ANIMATION);
    EXPECT_EQ(manager->getAnimation("anims/walk.anim"), animation);
    // Each successful getAnimation call counts as one use, even when the object was already
    // loaded.
    EXPECT_EQ(animation->getUseCount(), 2);

    EXPECT_EQ(animation->getHeaderValue(), 2.5f);
    // Not read from the file, which holds no such value: this is the state of an animation right
    // after loading.
    EXPECT_EQ(animation->getCurrentValue(), -1.0f);
    const auto& tracks = animation->getTracks();
    ASSERT_EQ(tracks.size(), 2u);
    // One matrix and one flag are prepared for each track, with the flags false.
    EXPECT_EQ(animation->getTrackMatrices().size(), 2u);
    EXPECT_EQ(animation->getTrackFlags(), (std::vector<bool> {false, false}));

    EXPECT_EQ(tracks[0].value, -5);
    ASSERT_EQ(tracks[0].keys.size(), 3u);
    std::vector<uint32_t> values;
    for (const cAnimation::sKey& k : tracks[0].keys)
        values.push_back(k.value);
    EXPECT_EQ(values, (std::vector<uint32_t> {10, 11, 12}));
    // Element i is base + i, so the second key starts at 100, the last ends at 200 + 15 = 215, and
    // element 7 of the second track's key is 307.
    EXPECT_EQ(std::next(tracks[0].keys.begin())->matrix.m[0], 100.0f);
    EXPECT_EQ(tracks[0].keys.back().matrix.m[15], 215.0f);

    EXPECT_EQ(tracks[1].value, 9);
    ASSERT_EQ(tracks[1].keys.size(), 1u);
    EXPECT_EQ(tracks[1].keys.front().matrix.m[7], 307.0f);
    EXPECT_EQ(tracks[1].keys.front().value, 13u);
}

TEST_F(AnimationTest, OneTrackWithoutKeysIsTwentyFourBytes)
{
    Bytes b;
    // Six fields of four bytes: signature, track count, float, key count 0, value 4 and the
    // closing signature. The signature is needed even without keys.
    b.sig().u32(1).f32(0.5f).u32(0).u32(4).sig();
    ASSERT_EQ(b.size(), 24u);
    put("anims/still.anim", b);
    start();
    cAnimation* animation = manager->getAnimation("anims/still.anim");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->getTracks().size(), 1u);
    EXPECT_TRUE(animation->getTracks()[0].keys.empty());
    EXPECT_EQ(animation->getTracks()[0].value, 4);
}

TEST_F(AnimationTest, DamagedFilesThrowTheReadersErrors)
{
    const Bytes good = twoTracks();
    const size_t firstClose = 12 + 8 + 3 * 68;  // the signature closing track 0
    // Overwrites four bytes of a copy, leaving the good file intact for the next case.
    auto changed = [&good](size_t offset, uint32_t value) {
        Bytes b = good;
        std::memcpy(&b.str()[offset], &value, sizeof value);
        return b;
    };
    auto cut = [&good](size_t size) {
        Bytes b = good;
        b.str().resize(size);
        return b;
    };
    // Both errors are thrown as plain C strings, which the "cstr:" prefix shows; an engine text
    // would give "text:" and fail the comparison.
    const char* const invalid = "cstr:Invalid resource format";
    const char* const end = "cstr:Unexpected end of source";
    struct sCase {
        const char* name;
        Bytes file;
        const char* error;
    };
    // An empty file fails as a bad signature, not as an early end. Huge counts must end as a short
    // file: 0x40000000 keys of 68 bytes are 17 × 2^32, which wraps to 0 in 32 bits and could pass
    // a careless size check. The "keycut" file stops inside the second key.
    const std::vector<sCase> cases {
        {"empty", cut(0), invalid},
        {"badsig", changed(0, 0), invalid},
        {"header", cut(8), end},
        {"hugetracks", changed(4, 0xFFFFFFFFu), end},
        {"threetracks", changed(4, 3), end},
        {"hugekeys", changed(12, 0x40000000u), end},
        {"keycut", cut(12 + 8 + 100), end},
        {"tracksig", changed(firstClose, 1), invalid},
        {"lastsigdropped", cut(good.size() - 4), end},
    };
    for (const sCase& c : cases)
        put(std::string("anims/") + c.name + ".anim", c.file);
    start();

    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("anims/") + c.name + ".anim";
        EXPECT_EQ(meshtest::thrownBy<cString>([&] { manager->getAnimation(name); }), c.error);
        // A failed load leaves nothing under the name, so a later request cannot be handed a
        // half-read animation.
        EXPECT_EQ(manager->findResource(name), nullptr);
    }
    // A file that cannot be opened reads as zero bytes.
    EXPECT_EQ(meshtest::thrownBy<cString>([&] { manager->getAnimation("anims/none.anim"); }), invalid);
}
