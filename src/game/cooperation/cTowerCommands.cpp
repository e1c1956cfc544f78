#include "cTowerCommands.h"

#include "iCloudMessaging.h"

#include "shell/cApp.h"
#include "iReportSystem.h"

#include <cstdio>

namespace Cooperation {

namespace {

// A text that reads back as the same float.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

std::string cTowerAdded::encode() const
{
    return std::string(kName) + " 1:" + std::to_string(kind) + " 2:" + number(x) + " 3:" + number(y);
}

std::string cTowerAt::encode() const
{
    return std::string(name) + " 1:" + number(x) + " 2:" + number(y);
}

std::string cTowerUpgraded::encode() const
{
    return std::string(kName) + " 1:" + number(x) + " 2:" + number(y) + " 3:" + (left ? "1" : "0");
}

std::string cSupplyApplied::encode() const
{
    return std::string(kName) + " 1:" + std::to_string(type) + " 2:" + number(first) + " 3:" + number(second);
}

bool send(const std::string& command)
{
    CloudMessagingHolder* link = cApp::getCloudMessaging();
    if (!link || !*link)
        return false;
    return (*link)->send(command);
}

} // namespace Cooperation

namespace Cooperation {

bool sendSupplyApplied(const cSupplyApplied& command)
{
    if (!send(command.encode()))
        return false;
    if (g_report_system)
        g_report_system->logEventWithParameters("cooperation_supply_applied", nullptr);
    return true;
}

} // namespace Cooperation
