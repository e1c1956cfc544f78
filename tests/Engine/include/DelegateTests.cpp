// Static and multicast delegates.

#include "Delegates.h"

#include "support/LogCapture.h"
#include "cString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tge::delegates;

namespace {

// Free functions act as the receivers here: each appends a text to g_calls, and the tests compare
// the whole vector, so a missing, extra or misordered call fails. The fixture empties the vector
// before each test. Two more globals, g_growing and g_seenText, carry a list into a handler and an
// argument's address out of one, because a plain function has no object to hold them.
std::vector<std::string> g_calls;

void first(int value) { g_calls.push_back("first " + std::to_string(value)); }
void second(int value) { g_calls.push_back("second " + std::to_string(value)); }

// Another delegate class of the same interface.
class CountingDelegate : public IDelegate1<int> {
public:
    explicit CountingDelegate(int* destroyed) : m_destroyed(destroyed) {}
    // The counter belongs to the test and is written here, so it must outlive the delegate.
    ~CountingDelegate() override { ++*m_destroyed; }
    bool isType(const std::type_info& type) const override { return type == typeid(CountingDelegate); }
    void invoke(int value) override { g_calls.push_back("counting " + std::to_string(value)); }
    // Equality is identity, so two CountingDelegates on the same counter still differ.
    bool equals(const IDelegate1<int>* other) const override { return other == this; }
    bool isBoundToObject() const override { return false; }

private:
    int* m_destroyed;
};

class Delegates : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

} // namespace

TEST_F(Delegates, StaticDelegateTypeAndEquality)
{
    cStaticDelegate1<int> a(first), sameAsA(first), b(second);
    int destroyed = 0;
    CountingDelegate other(&destroyed);

    EXPECT_TRUE(a.isType(typeid(cStaticDelegate1<int>)));
    EXPECT_FALSE(a.isType(typeid(CountingDelegate)));
    // The argument type is part of the delegate's class, so the long version is a different type.
    EXPECT_FALSE(a.isType(typeid(cStaticDelegate1<long>)));

    EXPECT_TRUE(a.equals(&sameAsA));
    EXPECT_TRUE(sameAsA.equals(&a));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(&other));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_FALSE(a.isBoundToObject());

    a.invoke(4);
    EXPECT_EQ(g_calls, std::vector<std::string>({"first 4"}));
}

TEST_F(Delegates, MultiDelegateCallsEveryAdditionInOrder)
{
    cMultiDelegate1<int> multi;
    multi(1);  // empty: nothing
    multi += new cStaticDelegate1<int>(first);
    multi += new cStaticDelegate1<int>(second);
    multi += std::make_unique<cStaticDelegate1<int>>(first);  // equal to the first: both stay
    multi(7);
    EXPECT_EQ(g_calls, std::vector<std::string>({"first 7", "second 7", "first 7"}));
}

namespace {

cMultiDelegate1<int>* g_growing = nullptr;

// Appends a delegate of second to the list being walked, on its first call only.
void growOnce(int value)
{
    g_calls.push_back("grow " + std::to_string(value));
    if (g_growing) {
        *g_growing += new cStaticDelegate1<int>(second);
        // Without this reset the second call in the test would append again, and "second 3" would
        // appear twice.
        g_growing = nullptr;
    }
}

} // namespace

TEST_F(Delegates, DelegateAddedDuringTheCallRunsInTheSamePass)
{
    cMultiDelegate1<int> multi;
    multi += new cStaticDelegate1<int>(growOnce);
    multi += new cStaticDelegate1<int>(first);
    // growOnce nulls this pointer during the first call, so no pointer to the local multi survives
    // the test.
    g_growing = &multi;
    multi(2);
    // growOnce runs at index 0 and appends at index 2, so the walk must notice the longer list; an
    // end fixed before the first call would lose "second 2".
    EXPECT_EQ(g_calls, std::vector<std::string>({"grow 2", "first 2", "second 2"}));
    g_calls.clear();
    multi(3);
    EXPECT_EQ(g_calls, std::vector<std::string>({"grow 3", "first 3", "second 3"}));
}

TEST_F(Delegates, MultiDelegateDestroysItsDelegates)
{
    int destroyed = 0;
    {
        // The inner scope ends multi's life before the last count: 0 after the call, 2 after the
        // closing brace, one for each way of handing over ownership.
        cMultiDelegate1<int> multi;
        multi += new CountingDelegate(&destroyed);
        multi += std::make_unique<CountingDelegate>(&destroyed);
        multi(5);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(g_calls, std::vector<std::string>({"counting 5", "counting 5"}));
}

TEST_F(Delegates, NullDelegateIsRefused)
{
    LogCapture log;
    cMultiDelegate1<int> multi;
    multi += static_cast<IDelegate1<int>*>(nullptr);
    multi += std::unique_ptr<IDelegate1<int>>();
    // Here the delegate exists but its function is null; this brings the total to three assertion
    // lines.
    multi += new cStaticDelegate1<int>(nullptr);
    multi(1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(log.count("Assert Message"), 3) << log.text();
}

namespace {

void noArgs() { g_calls.push_back("none"); }

void onError(const int& type, const int& code, const Engine::cString& message)
{
    g_calls.push_back(std::to_string(type) + "/" + std::to_string(code) + " " + message);
}

const Engine::cString* g_seenText = nullptr;

void onFour(int a, const Engine::cString& text, double c, bool d)
{
    g_seenText = &text;
    // The cast makes 2.0 print as 2, since std::to_string on a double gives 2.000000.
    g_calls.push_back(std::to_string(a) + text + std::to_string(static_cast<int>(c)) + (d ? "y" : "n"));
}

void onUser(int id, const Engine::cString& text) { g_calls.push_back(std::to_string(id) + ":" + text); }

} // namespace

TEST_F(Delegates, EveryArityPassesItsArguments)
{
    cMultiDelegate0 zero;
    zero += new cStaticDelegate0(noArgs);
    zero();

    cMultiDelegate2<int, const Engine::cString&> two;
    two += new cStaticDelegate2<int, const Engine::cString&>(onUser);
    // The literal becomes a temporary cString that lives until the call returns.
    two(12, "ann");

    cMultiDelegate3<const int&, const int&, const Engine::cString&> errors;
    errors += new cStaticDelegate3<const int&, const int&, const Engine::cString&>(onError);
    errors(2, 404, "not found");

    cMultiDelegate4<int, const Engine::cString&, double, bool> four;
    four += new cStaticDelegate4<int, const Engine::cString&, double, bool>(onFour);
    const Engine::cString text("x");
    four(1, text, 2.0, true);
    EXPECT_EQ(g_seenText, &text);  // passed by reference, not copied

    EXPECT_EQ(g_calls, std::vector<std::string>({"none", "12:ann", "2/404 not found", "1x2y"}));
}
