// The one instance of a class, published through its singleton pointer.

#include "cSingleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

struct Service : Engine::cSingleton<Service> {
    int value = 7;
};

// The singleton base is not the first base, so the published pointer needs adjusting.
struct OtherBase {
    virtual ~OtherBase() = default;
    int padding[5] = {};
};

struct ShiftedService : OtherBase, Engine::cSingleton<ShiftedService> {
    explicit ShiftedService(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~ShiftedService() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    int value = 42;
    bool* m_destroyed;
};

// A service whose own constructor fails after the singleton base was built.
struct FailingService : Engine::cSingleton<FailingService> {
    FailingService() { throw std::runtime_error("no device"); }
};

} // namespace

TEST(Singleton, SecondInstanceThrowsAndKeepsTheFirst)
{
    ASSERT_EQ(Service::m_this, nullptr);
    {
        Service first;
        EXPECT_EQ(Service::m_this, &first);

        const char* thrown = nullptr;
        try {
            Service second;
        } catch (const char* text) {
            thrown = text;
        }
        ASSERT_NE(thrown, nullptr);
        EXPECT_STREQ(thrown, "Object already exist.");
        EXPECT_EQ(Service::m_this, &first);
        EXPECT_EQ(Service::m_this->value, 7);
    }
    EXPECT_EQ(Service::m_this, nullptr);

    auto again = std::make_unique<Service>();
    EXPECT_EQ(Service::m_this, again.get());
    again.reset();
    EXPECT_EQ(Service::m_this, nullptr);
}

TEST(Singleton, PublishesTheWholeObjectAndDeletesThroughTheBase)
{
    bool destroyed = false;
    auto* service = new ShiftedService(&destroyed);
    ASSERT_EQ(ShiftedService::m_this, service);
    EXPECT_EQ(ShiftedService::m_this->value, 42);

    Engine::cSingleton<ShiftedService>* base = service;
    EXPECT_NE(static_cast<void*>(base), static_cast<void*>(service));
    delete base;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ShiftedService::m_this, nullptr);
}

TEST(Singleton, FailedConstructionLeavesNoInstance)
{
    EXPECT_THROW(FailingService(), std::runtime_error);
    EXPECT_EQ(FailingService::m_this, nullptr);
    EXPECT_THROW(FailingService(), std::runtime_error);  // not "Object already exist."
}
