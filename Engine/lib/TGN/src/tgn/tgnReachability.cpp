/*
 * Tells whether the network can be reached, and over which kind of link, by turning the engine's
 * yes-or-no answer into reachability bits and mapping those to a status. The bits are read anew at
 * each question, so an object holds nothing but the choice between the two mappings.
 */
#include "tgn/tgnReachability.h"

#include "iEngine.h"

std::unique_ptr<tgnReachability> tgnReachability::reachabilityWithHostName(const std::string& hostName)
{
    if (hostName.empty())
        return nullptr;
    return std::unique_ptr<tgnReachability>(new tgnReachability(false));
}

std::unique_ptr<tgnReachability> tgnReachability::reachabilityForInternetConnection()
{
    return std::unique_ptr<tgnReachability>(new tgnReachability(false));
}

std::unique_ptr<tgnReachability> tgnReachability::reachabilityForLocalWiFi()
{
    return std::unique_ptr<tgnReachability>(new tgnReachability(true));
}

int tgnReachability::networkStatusForFlags(uint32_t flags)
{
    if (!(flags & kReachable))
        return kNotReachable;
    // Tested before the connection bits, so a cellular link reports WWAN even while its connection
    // is still to be made.
    if (flags & kIsWWAN)
        return kReachableViaWWAN;
    if (!(flags & kConnectionRequired))
        return kReachableViaWiFi;
    // A connection still to be made counts as Wi-Fi only if it comes up without the user:
    // kReachable | kConnectionRequired | kConnectionOnDemand gives 1, and adding
    // kInterventionRequired gives 0.
    if ((flags & (kConnectionOnDemand | kConnectionOnTraffic)) && !(flags & kInterventionRequired))
        return kReachableViaWiFi;
    return kNotReachable;
}

int tgnReachability::localWiFiStatusForFlags(uint32_t flags)
{
    return (flags & kReachable) && (flags & kIsDirect) ? kReachableViaWiFi : kNotReachable;
}

uint32_t tgnReachability::currentFlags() const
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    return engine && engine->isNetworkAvailable() ? kReachable | kIsDirect : 0u;
}

int tgnReachability::currentReachabilityStatus() const
{
    const uint32_t flags = currentFlags();
    return m_localWiFi ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

bool tgnReachability::connectionRequired() const
{
    return (currentFlags() & kConnectionRequired) != 0;
}
