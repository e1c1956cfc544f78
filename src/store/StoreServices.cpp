#include "cStoreOverlays.h"

#include "DateTime.h"
#include "Platform.h"
#include "cProfile.h"
#include "state/cGameState.h"

namespace {
TapjoyPointsCallback s_tapjoyCallback = nullptr;
bool s_tapjoyStarted = false;
} // namespace

unsigned Engine::updateMoneyGroup()
{
    const int32_t count = cGameState::getInt("purchase_count", 0);
    const float total = cGameState::getFloat("total_money_purchases", 0.0f);
    // One purchase of up to 5.0 is group 1: a single 5.00 purchase is a payer too.
    int32_t group = 0;
    if (total > 5.0f || count > 1)
        group = 2;
    else if (count > 0)
        group = 1;
    cGameState::setInt("money_group", group);
    return static_cast<unsigned>(group);
}

int Engine::getDaysSinceInstall()
{
    const int32_t today = Engine::countDaysOfDate(Platform::getLocalWallTime());
    auto& ints = Engine::cProfile::sProps<int>::m_props;
    const auto found = ints.find(Engine::cString("date_install"));
    if (found == ints.end()) {
        ints[Engine::cString("date_install")] = today;
        return 0;
    }
    return today - found->second;
}

int Engine::getWeeksSinceInstall()
{
    return Engine::getDaysSinceInstall() / 7;
}

void setTapjoyPointsCallback(TapjoyPointsCallback callback)
{
    s_tapjoyCallback = callback;
}

TapjoyPointsCallback getTapjoyPointsCallback()
{
    return s_tapjoyCallback;
}

void initTapjoy()
{
    if (!s_tapjoyStarted)
        Platform::log("(II) offer wall: started (local stand-in, no offers)");
    s_tapjoyStarted = true;
}

void releaseTapjoy()
{
    s_tapjoyStarted = false;
}

bool isTapjoyStarted()
{
    return s_tapjoyStarted;
}
