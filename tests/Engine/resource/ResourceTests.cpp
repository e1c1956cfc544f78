// The resource base: use count and removal from the resource manager.

#include "cResource.h"
#include "iResourceManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class SoundStub : public Engine::cResource {
public:
    using cResource::cResource;
    eResourceType getType() const override { return RT_SOUND; }
};

uintptr_t addressOf(const Engine::iResource* resource)
{
    return reinterpret_cast<uintptr_t>(resource);
}

// Records the addresses of the resources it is told to forget.
class RecordingManager : public Engine::iResourceManager {
public:
    void forget(Engine::iResource* resource) override { forgotten.push_back(addressOf(resource)); }
    void forget(const Engine::cString&) override {}
    Engine::iXML* getXML(const Engine::cString&) override { return nullptr; }
    std::vector<uintptr_t> forgotten;
};

} // namespace

TEST(Resource, NewResourceHasOneUser)
{
    SoundStub r("sounds/click.ogg");
    EXPECT_EQ(r.getType(), Engine::iResource::RT_SOUND);
    EXPECT_EQ(r.getName(), "sounds/click.ogg");
    EXPECT_TRUE(r.isUsed());
    EXPECT_TRUE(r.release());
    EXPECT_FALSE(r.isUsed());
}

TEST(Resource, EachAddRefNeedsOneRelease)
{
    SoundStub r("a.wav");
    EXPECT_EQ(r.addRef(), &r);
    r.addRef();
    EXPECT_FALSE(r.release());
    EXPECT_FALSE(r.release());
    EXPECT_TRUE(r.isUsed());
    EXPECT_TRUE(r.release());
    EXPECT_FALSE(r.isUsed());
}

TEST(Resource, ReleaseWithoutUsersIsRefused)
{
    LogCapture log;
    SoundStub r("a.wav");
    ASSERT_TRUE(r.release());
    EXPECT_FALSE(r.release());  // the holder must not delete it again
    EXPECT_FALSE(r.release());
    EXPECT_EQ(log.count("Assert Message"), 2) << log.text();
    // The count stayed at 0: one new use makes it the last user again.
    r.addRef();
    EXPECT_TRUE(r.isUsed());
    EXPECT_TRUE(r.release());
}

TEST(Resource, DestructorTellsTheManagerToForgetIt)
{
    RecordingManager manager;
    auto* a = new SoundStub("a.wav");
    auto* b = new SoundStub("");
    const std::vector<uintptr_t> expected{addressOf(b), addressOf(a)};
    delete b;
    delete a;
    EXPECT_EQ(manager.forgotten, expected);
}

TEST(Resource, AsksTheManagerThatExistsWhenItDies)
{
    ASSERT_EQ(Engine::iResourceManager::m_this, nullptr);
    delete new SoundStub("a.wav");  // no manager: deleted without any lookup

    Engine::iResource* r = nullptr;
    {
        RecordingManager first;
        r = new SoundStub("b.wav");
    }
    RecordingManager second;
    const std::vector<uintptr_t> expected{addressOf(r)};
    delete r;  // must not reach the manager that was gone
    EXPECT_EQ(second.forgotten, expected);
}
