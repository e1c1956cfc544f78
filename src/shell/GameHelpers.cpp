/*
 * Supplies geometry for turning and for segment tests, an XML path reader and small wrappers
 * around analytics and the network check. The two segment functions work as a pair: one tells
 * whether the segments cross, the other computes the point and divides by a value that is zero for
 * parallel lines. reportSpent uses up a list of payments kept in the profile, so a later expense
 * does not report the same entries again.
 */
#include "GameHelpers.h"

#include "cApp.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "game/world/cWorld.h"
#include "iEngine.h"
#include "iReportSystem.h"
#include "iXML.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;
const float kOneDegree = 0.017453292519943295f;
} // namespace

bool rotateTowards(float step, float target, float tolerance, float budget, float* current)
{
    // Each pass spends the tolerance: without a positive one the loop would
    // never end.
    if (!current || !(budget > 0.0f) || !(tolerance > 0.0f))
        return false;
    float spent = 0.0f;
    do {
        float diff = target - *current;
        // Brings the difference into one turn from 0, then below half a turn either way. Current
        // 6.0 and target 0.2 give -5.8, then about 0.48, so the angle climbs across zero instead
        // of going back.
        diff -= std::floor(diff / kTwoPi) * kTwoPi;
        if (diff > kPi)
            diff -= kTwoPi;
        if (std::fabs(diff) > kOneDegree) {
            if (diff > 0.0f)
                *current += step;
            else if (diff < 0.0f)
                *current -= step;
        }
        // The difference was measured before this pass's step, so an angle that has just come
        // within the tolerance is recognised on the next pass.
        if (std::fabs(diff) < tolerance)
            return true;
        // At least one pass runs; a budget of 1.0 with a tolerance of 0.3 allows four.
        spent += tolerance;
    } while (spent < budget);
    return false;
}

bool segmentsIntersect(const Engine::cVector2& a1, const Engine::cVector2& a2, const Engine::cVector2& b1,
                       const Engine::cVector2& b2)
{
    const float ux = a2.x - a1.x;
    const float uy = a2.y - a1.y;
    auto side = [&](const Engine::cVector2& p) { return ux * p.y - uy * p.x; };
    // The cross product has this value along the whole line a, and is smaller on one side of it
    // and larger on the other. For a from (0,0) to (2,0) it is 0, while (1,-1) gives -2 and (1,1)
    // gives 2, so those two are separated.
    const float k = side(a1);
    if ((side(b1) < k) == (side(b2) < k))
        return false;
    // The ends of b lying on both sides of line a is not enough, as the crossing could be beyond
    // a's ends; the same test is made with the roles swapped.
    const float vx = b2.x - b1.x;
    const float vy = b2.y - b1.y;
    auto side2 = [&](const Engine::cVector2& p) { return vx * p.y - vy * p.x; };
    const float k2 = side2(b1);
    return (side2(a1) < k2) != (side2(a2) < k2);
}

void getSegmentsIntersection(const Engine::cVector2& a1, const Engine::cVector2& a2, const Engine::cVector2& b1,
                             const Engine::cVector2& b2, Engine::cVector2& out)
{
    const float m = a1.x * a2.y - a2.x * a1.y;
    const float o = b1.x * b2.y - b2.x * b1.y;
    // The diagonals (0,0)-(2,2) and (0,2)-(2,0) give m 0, o -4 and den -8, hence the point (1,1).
    const float den = (b1.y - b2.y) * (a1.x - a2.x) - (b1.x - b2.x) * (a1.y - a2.y);
    out.x = ((b1.x - b2.x) * m - (a1.x - a2.x) * o) / den;
    out.y = ((b1.y - b2.y) * m - (a1.y - a2.y) * o) / den;
}

void getPathAttribute(std::string& out, const Engine::iXML* element)
{
    out.clear();
    if (!element)
        return;
    out = Engine::cString(element->getAttribute("path"));
}

void reportEvent(const char* name)
{
    if (g_report_system)
        g_report_system->logEvent(name, 0);
}

bool isNetworkReachable()
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    return engine && engine->isNetworkAvailable();
}

void reportSpent(const char* what, const char* where, int amount, const char* currency)
{
    if (!cApp::m_gameState)
        return;
    const char* key = profilePropertyName(PP_LAST_PAYMENTS);
    // The static text of getString is copied before anything else runs.
    const std::string payments = cGameState::getString(key, "");
    if (payments.empty())
        return;
    if (amount >= 50 && g_report_system) {
        const std::string sum = std::to_string(amount);
        size_t start = 0;
        // Splits at ';' and skips empty entries: "a;;b" reports a and b. After the last entry
        // start is one past the size, which ends the loop.
        while (start <= payments.size()) {
            size_t end = payments.find(';', start);
            if (end == std::string::npos)
                end = payments.size();
            const std::string entry = payments.substr(start, end - start);
            if (!entry.empty()) {
                const std::string name = "spent_" + entry;
                // The closing nullptr ends the list of name and value pairs.
                g_report_system->logEventWithParameters(name.c_str(), "where", where ? where : "", "what",
                                                        what ? what : "", "sum", sum.c_str(), "currency",
                                                        currency ? currency : "", nullptr);
            }
            start = end + 1;
        }
    }
    cGameState::setString(key, "");
}

const char* getPlayMissionEventName()
{
    static char buffer[64];
    const cGameState* state = cApp::m_gameState;
    // Without a game state the name is "play_world_0_mission_0".
    const int world = state ? static_cast<int>(cWorld::getWorldNumber(state->m_lastWorld)) : 0;
    const int mission = state ? state->m_lastMission : 0;
    std::snprintf(buffer, sizeof buffer, "play_world_%d_mission_%d", world, mission);
    return buffer;
}
