// Turning toward an angle, crossing segments, the star-expense report and
// the mission event name.

#include "shell/GameHelpers.h"
#include "support/SilentReportSystem.h"
#include "src/StateFixture.h"
#include "iReportSystem.h"

#include <cmath>
#include <cstdarg>
#include <vector>

namespace {

using Engine::cVector2;

// Each row runs from its own start angle and checks both the return value and the angle left
// behind. The results fit a budget charged one tolerance per step: with 3 * degree and a step of
// 0.1, three steps take 0 to -0.3. The way there is backwards because 3.2 is past pi, leaving
// about 3.08 that way round. The zero and negative tolerance rows expect an immediate false with
// the angle untouched.
TEST(RotateTowards, TurnsTheShortWayAndStopsWithinTheTolerance)
{
    // One degree in radians, since the angles here are radians.
    const float degree = 0.017453292f;
    const struct {
        const char* what;
        float current, target, step, tolerance, budget;
        bool reached;
        float after;
    } cases[] = {
        {"two steps back, then within a degree", 0.2f, 0.1f, 0.05f, degree, 0.05f, true, 0.1f},
        {"a target a little more than pi ahead turns backwards", 0.0f, 3.2f, 0.1f, degree, 3 * degree, false, -0.3f},
        {"a budget of 0 turns nothing", 0.2f, 0.1f, 0.05f, degree, 0.0f, false, 0.2f},
        {"a tolerance of 0 turns nothing and ends", 0.2f, 0.1f, 0.05f, 0.0f, 1.0f, false, 0.2f},
        {"a negative tolerance too", 0.2f, 0.1f, 0.05f, -1.0f, 1.0f, false, 0.2f},
        {"already there", 1.0f, 1.0f, 0.05f, degree, 1.0f, true, 1.0f},
    };
    for (const auto& c : cases) {
        float angle = c.current;
        EXPECT_EQ(rotateTowards(c.step, c.target, c.tolerance, c.budget, &angle), c.reached) << c.what;
        EXPECT_NEAR(angle, c.after, 1e-5f) << c.what;
    }
    // Without an angle to turn the answer is false, even though the budget would allow steps.
    EXPECT_FALSE(rotateTowards(0.1f, 1.0f, degree, 1.0f, nullptr));
}

TEST(Segments, CrossingTouchingAndParallel)
{
    // In the third row the lines y = x and y = 6 - x meet at (3, 3), which lies on the first
    // segment but left of the second, whose x starts at 6. The fourth pair meets at (5, 0).
    const struct {
        cVector2 a1, a2, b1, b2;
        bool cross;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},     // parallel
        {{0, 0}, {4, 4}, {6, 0}, {10, -4}, false},     // the lines cross, the segments do not
        {{0, 0}, {10, 0}, {5, 5}, {5, -5}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.cross) << c.b1.x << "," << c.b1.y;

    cVector2 at;
    getSegmentsIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}, at);
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.y, 5.0f);
    // Parallel lines have no common point, and the function reports that through a non-finite x
    // rather than a return value. A caller has to rule this out before using the point.
    getSegmentsIntersection({0, 0}, {10, 0}, {0, 1}, {10, 1}, at);
    EXPECT_FALSE(std::isfinite(at.x));
}

// Records the parameter events it is given.
class cRecordingReports : public SilentReportSystem {
public:
    struct sEvent {
        std::string name;
        std::vector<std::string> parameters;
    };
    std::vector<sEvent> events;

    // Names and values arrive as one flat run of C strings, kept in call order. The loop stops at
    // a null pointer, so a call without that terminator would read past its arguments.
    void logEventWithParameters(const char* name, ...) override
    {
        sEvent event{name, {}};
        va_list args;
        va_start(args, name);
        while (const char* text = va_arg(args, const char*))
            event.parameters.push_back(text);
        va_end(args);
        events.push_back(event);
    }
};

class ReportSpent : public state_test::StateFixture {
protected:
    void SetUp() override
    {
        // The recorder is installed after the state is made, so events reported while building it
        // do not count in the tests.
        StateFixture::SetUp();
        makeState();
        reports = new cRecordingReports;
        g_report_system = reports;
    }
    void TearDown() override
    {
        // The global is cleared before the base tear-down, which therefore cannot report into the
        // recorder.
        g_report_system = nullptr;
        StateFixture::TearDown();
    }
    void payments(const char* list) { cGameState::setString("last_payments", list); }
    // The default tells a missing key from an emptied list: comparing with "" passes when the key
    // is still stored.
    std::string left() { return cGameState::getString("last_payments", "(absent)"); }

    cRecordingReports* reports = nullptr;
};

// The list is split at the semicolon and each name becomes its own "spent_" event. The second
// expense, though larger, adds nothing because the first one used up the list.
TEST_F(ReportSpent, TheFirstBigExpenseAfterPaymentsIsReportedOncePerPayment)
{
    payments("a;b");
    reportSpent("tower", "shop", 60, "stars");
    ASSERT_EQ(reports->events.size(), 2u);
    EXPECT_EQ(reports->events[0].name, "spent_a");
    EXPECT_EQ(reports->events[1].name, "spent_b");
    EXPECT_EQ(reports->events[0].parameters,
              (std::vector<std::string>{"where", "shop", "what", "tower", "sum", "60", "currency", "stars"}));
    EXPECT_EQ(left(), "");
    reportSpent("tower", "shop", 100, "stars");
    EXPECT_EQ(reports->events.size(), 2u);
}

// 49 is under the reporting limit and 60 in the test above is not. The later 100 stays silent
// because the small expense already emptied the list.
TEST_F(ReportSpent, ASmallExpenseStillEmptiesTheList)
{
    payments("a");
    reportSpent("supply", "level", 49, "stars");
    EXPECT_TRUE(reports->events.empty());
    EXPECT_EQ(left(), "");
    reportSpent("supply", "level", 100, "stars");
    EXPECT_TRUE(reports->events.empty());
}

// World index 1 appears as 200 in the name, while mission index 4 goes in unchanged.
TEST_F(ReportSpent, TheMissionEventNameUsesTheWorldNumber)
{
    cApp::m_gameState->m_lastWorld = 1;
    cApp::m_gameState->m_lastMission = 4;
    EXPECT_STREQ(getPlayMissionEventName(), "play_world_200_mission_4");
}

} // namespace
