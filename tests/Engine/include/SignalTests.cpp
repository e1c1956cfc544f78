// Listener signals: slot sets, equality, snapshots and changes made during a raise.

#include "cMultiListenerSignal.h"

#include "support/LogCapture.h"
#include "cString.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

void* const kUserA = reinterpret_cast<void*>(0x10);
void* const kUserB = reinterpret_cast<void*>(0x20);

// Records every call; an optional action runs inside the call.
struct Listener {
    int id = 0;
    std::vector<void*> users;
    std::function<void(Listener&)> action;

    void onEvent(void* user) { record(user); }
    void onOther(void* user) { record(user); }
    void onInt(int value, void* user)
    {
        ints.push_back(value);
        record(user);
    }

    std::vector<int> ints;

private:
    void record(void* user)
    {
        users.push_back(user);
        if (action)
            action(*this);
    }
};

int calls(const std::vector<Listener>& listeners)
{
    int n = 0;
    for (const auto& l : listeners)
        n += static_cast<int>(l.users.size());
    return n;
}

void clearCalls(std::vector<Listener>& listeners)
{
    for (auto& l : listeners)
        l.users.clear();
}

} // namespace

TEST(Signal0, AttachReplacesAnEqualSlotAndUserWordsMakeDistinctSlots)
{
    cMultiListenerSignal0 signal;
    Listener a;
    signal.raise();  // no slots: nothing happens

    signal.attach(&a, &Listener::onEvent, kUserA);
    signal.attach(&a, &Listener::onEvent, kUserA);
    signal.raise();
    EXPECT_EQ(a.users, std::vector<void*>({kUserA}));

    a.users.clear();
    signal.attach(&a, &Listener::onEvent, kUserB);
    signal.attach(&a, &Listener::onOther, kUserB);
    signal.raise();
    EXPECT_EQ(a.users.size(), 3u);
    EXPECT_EQ(std::count(a.users.begin(), a.users.end(), kUserA), 1);
    EXPECT_EQ(std::count(a.users.begin(), a.users.end(), kUserB), 2);

    a.users.clear();
    Listener stranger;
    signal.remove(&stranger, &Listener::onEvent, kUserA);  // never attached
    signal.remove(&a, &Listener::onEvent, kUserB);
    signal.remove(&a, &Listener::onEvent, kUserB);
    signal.raise();
    EXPECT_EQ(a.users.size(), 2u);
    EXPECT_EQ(std::count(a.users.begin(), a.users.end(), kUserB), 1);
}

TEST(Signal1, EqualAttachIsIgnoredDetachAndClearRemove)
{
    cMultiListenerSignal1<int> signal;
    Listener a, b;
    signal.attach(&a, &Listener::onInt, kUserA);
    signal.attach(&a, &Listener::onInt, kUserA);
    signal.attach(&b, &Listener::onInt, kUserA);
    signal.attach(&b, &Listener::onInt, kUserB);
    signal.raise(5);
    EXPECT_EQ(a.ints, std::vector<int>({5}));
    EXPECT_EQ(b.ints, std::vector<int>({5, 5}));
    EXPECT_EQ(std::count(b.users.begin(), b.users.end(), kUserB), 1);

    signal.detach(&b, &Listener::onInt, kUserB);
    signal.detach(&b, &Listener::onInt, nullptr);  // never attached
    signal.raise(6);
    EXPECT_EQ(a.ints, std::vector<int>({5, 6}));
    EXPECT_EQ(b.ints, std::vector<int>({5, 5, 6}));

    signal.clear();
    signal.raise(7);
    EXPECT_EQ(a.ints.size(), 2u);
    EXPECT_EQ(b.ints.size(), 3u);

    signal.attach(&a, &Listener::onInt, nullptr);  // usable after clear
    signal.raise(8);
    EXPECT_EQ(a.ints.back(), 8);
}

namespace {

using Pairs = std::vector<std::pair<Engine::cString, int>>;

struct Base {
    virtual ~Base() = default;
    virtual void onPairs(bool, const Pairs&, void*, void*) { baseCalls++; }
    int baseCalls = 0;
};

struct Derived : Base {
    void onPairs(bool flag, const Pairs& pairs, void* data, void* user) override
    {
        seenFlag = flag;
        seenPairs = &pairs;
        seenData = data;
        seenUser = user;
    }
    void onTwo(bool flag, void* data, void* user)
    {
        seenFlag = flag;
        seenData = data;
        seenUser = user;
    }
    bool seenFlag = false;
    const Pairs* seenPairs = nullptr;
    void* seenData = nullptr;
    void* seenUser = nullptr;
};

} // namespace

TEST(Signal3, PassesReferencesAndDispatchesVirtually)
{
    cMultiListenerSignal3<bool, const Pairs&, void*> signal;
    Derived d;
    signal.attach(&d, &Base::onPairs, kUserB);
    signal.attach(&d, &Derived::onPairs, kUserB);  // the same member function: ignored
    const Pairs pairs{{"gold", 3}};
    int source = 0;
    signal.raise(true, pairs, &source);
    EXPECT_EQ(d.baseCalls, 0);
    EXPECT_TRUE(d.seenFlag);
    EXPECT_EQ(d.seenPairs, &pairs);  // not copied
    EXPECT_EQ(d.seenData, &source);
    EXPECT_EQ(d.seenUser, kUserB);

    d.seenPairs = nullptr;
    signal.detach(&d, &Derived::onPairs, kUserB);
    signal.raise(false, pairs, nullptr);
    EXPECT_EQ(d.seenPairs, nullptr);

    cMultiListenerSignal2<bool, void*> two;
    int payload = 0;
    d.seenData = nullptr;
    two.attach(&d, &Derived::onTwo, kUserA);
    two.attach(&d, &Derived::onTwo, kUserA);
    two.raise(false, &payload);
    EXPECT_FALSE(d.seenFlag);
    EXPECT_EQ(d.seenData, &payload);
    EXPECT_EQ(d.seenUser, kUserA);
}

TEST(Signal, NullMemberFunctionIsRefusedWithASoftAssertion)
{
    LogCapture log;
    Listener a;
    cMultiListenerSignal0 zero;
    cMultiListenerSignal1<int> one;
    zero.attach(&a, &Listener::onEvent, nullptr);
    one.attach(&a, &Listener::onInt, nullptr);

    using Method0 = void (Listener::*)(void*);
    using Method1 = void (Listener::*)(int, void*);
    zero.attach(&a, Method0(nullptr), nullptr);
    zero.remove(&a, Method0(nullptr), nullptr);
    one.attach(&a, Method1(nullptr), nullptr);
    one.detach(&a, Method1(nullptr), nullptr);
    EXPECT_EQ(log.count("Assert Message"), 4) << log.text();

    zero.raise();
    one.raise(1);
    EXPECT_EQ(a.users.size(), 2u);  // only the two real slots
}

// Changes made by receivers while the signal is being raised.
class SignalDuringRaise : public ::testing::Test {
protected:
    // Enough new slots to take up every block that a slot freed too early
    // would have left to the allocator.
    static constexpr int kCount = 12;
    static constexpr int kLater = 96;

    void SetUp() override
    {
        first.resize(kCount);
        later.resize(kLater);
        for (int i = 0; i < kCount; ++i)
            first[i].id = i;
        for (int i = 0; i < kLater; ++i)
            later[i].id = 100 + i;
    }

    void attachAll(std::vector<Listener>& listeners)
    {
        for (auto& l : listeners)
            signal.attach(&l, &Listener::onEvent, nullptr);
    }
    void removeAllBut(const Listener* keep)
    {
        for (auto& l : first)
            if (&l != keep)
                signal.remove(&l, &Listener::onEvent, nullptr);
    }

    cMultiListenerSignal0 signal;
    std::vector<Listener> first;
    std::vector<Listener> later;
};

TEST_F(SignalDuringRaise, DetachedSlotsAreSkippedAndNewSlotsWaitForTheNextRaise)
{
    attachAll(first);
    // Whoever is called first removes everyone else and attaches new receivers
    // of the same kind, which would reuse the memory of slots freed too early.
    bool done = false;
    for (auto& l : first)
        l.action = [&](Listener& self) {
            if (done)
                return;
            done = true;
            removeAllBut(&self);
            attachAll(later);
        };

    signal.raise();
    EXPECT_EQ(calls(first), 1);
    EXPECT_EQ(calls(later), 0);

    clearCalls(first);
    signal.raise();
    EXPECT_EQ(calls(first), 1);
    for (const auto& l : later)
        EXPECT_EQ(l.users.size(), 1u) << l.id;
}

TEST_F(SignalDuringRaise, NestedRaiseKeepsDetachedSlotsUntilTheOutermostEnds)
{
    attachAll(first);
    int depth = 0;
    bool nested = false;
    bool removed = false;
    for (auto& l : first)
        l.action = [&](Listener& self) {
            if (!nested) {
                nested = true;
                ++depth;
                signal.raise();  // the inner raise removes the others ...
                --depth;
                attachAll(later);  // ... and only then do new slots appear
                return;
            }
            if (depth == 1 && !removed) {
                removed = true;
                removeAllBut(&self);
            }
        };

    signal.raise();
    // The first receiver ran in the outer raise and again in the inner one,
    // where it removed the others; the outer raise called none of them after
    // that, nor any of the slots attached later.
    EXPECT_EQ(calls(first), 2);
    int called = 0;
    for (const auto& l : first)
        called += l.users.empty() ? 0 : 1;
    EXPECT_EQ(called, 1);
    EXPECT_EQ(calls(later), 0);

    clearCalls(first);
    signal.raise();
    EXPECT_EQ(calls(first), 1);
    for (const auto& l : later)
        EXPECT_EQ(l.users.size(), 1u) << l.id;
}

TEST_F(SignalDuringRaise, EqualReattachReplacesTheSlotWithoutCallingIt)
{
    attachAll(first);
    for (auto& l : first)
        l.action = [&](Listener&) { attachAll(first); };

    signal.raise();
    // The first receiver re-attached everyone: the old slots are gone, the new
    // ones belong to the next raise.
    EXPECT_EQ(calls(first), 1);

    for (auto& l : first)
        l.action = nullptr;
    clearCalls(first);
    signal.raise();
    for (const auto& l : first)
        EXPECT_EQ(l.users.size(), 1u) << l.id;
}

TEST_F(SignalDuringRaise, ReceiverMayRemoveItselfOrClearTheSignal)
{
    attachAll(first);
    for (auto& l : first)
        l.action = [&](Listener& self) { signal.remove(&self, &Listener::onEvent, nullptr); };
    signal.raise();
    for (const auto& l : first)
        EXPECT_EQ(l.users.size(), 1u) << l.id;
    signal.raise();
    EXPECT_EQ(calls(first), kCount);

    cMultiListenerSignal1<int> one;
    for (auto& l : first) {
        l.action = [&](Listener&) { one.clear(); };
        one.attach(&l, &Listener::onInt, nullptr);
    }
    clearCalls(first);
    one.raise(3);
    EXPECT_EQ(calls(first), 1);
}

TEST_F(SignalDuringRaise, ReceiverMayDestroyTheSignal)
{
    auto owned = std::make_unique<cMultiListenerSignal1<int>>();
    bool nested = false;
    for (auto& l : first) {
        l.action = [&](Listener&) {
            if (!nested) {
                nested = true;
                owned->raise(2);
            } else {
                owned.reset();  // destroyed under two running raises
            }
        };
        owned->attach(&l, &Listener::onInt, nullptr);
    }
    owned->raise(1);
    EXPECT_EQ(owned, nullptr);
    // One receiver: its outer call, then its inner call, which destroyed the
    // signal; neither raise went on after that.
    EXPECT_EQ(calls(first), 2);
    int called = 0;
    for (const auto& l : first)
        called += l.users.empty() ? 0 : 1;
    EXPECT_EQ(called, 1);
}

TEST(Signal, DestroyingTheSignalFreesItsSlots)
{
    constexpr int kSlots = 200;
    std::vector<Listener> listeners(kSlots);
    const size_t before = mallinfo2().uordblks;
    {
        cMultiListenerSignal1<int> signal;
        for (auto& l : listeners)
            signal.attach(&l, &Listener::onInt, nullptr);
    }
    const size_t after = mallinfo2().uordblks;
    // Each slot is at least 40 bytes; allow for allocator caches.
    EXPECT_LT(after, before + kSlots * 40 / 4);
}
