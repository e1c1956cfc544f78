#pragma once
// Network reachability for the services' users, read from the engine's
// network answer (which "NetworkStandIn" can fix for scripted runs). The
// flag mapping is the phone's: pure functions over its reachability bits.

#include <cstdint>
#include <memory>
#include <string>

class tgnReachability {
public:
    enum eFlag : uint32_t {
        kReachable = 1u << 1,
        kConnectionRequired = 1u << 2,
        kConnectionOnTraffic = 1u << 3,
        kInterventionRequired = 1u << 4,
        kConnectionOnDemand = 1u << 5,
        kIsDirect = 1u << 17,
        kIsWWAN = 1u << 18,
    };
    enum eStatus { kNotReachable = 0, kReachableViaWiFi = 1, kReachableViaWWAN = 2 };

    // Null for an empty host name.
    static std::unique_ptr<tgnReachability> reachabilityWithHostName(const std::string& hostName);
    static std::unique_ptr<tgnReachability> reachabilityForInternetConnection();
    static std::unique_ptr<tgnReachability> reachabilityForLocalWiFi();

    static int networkStatusForFlags(uint32_t flags);
    static int localWiFiStatusForFlags(uint32_t flags);

    // Reachable and direct while the engine reports the network; 0 without
    // an engine or network.
    uint32_t currentFlags() const;
    int currentReachabilityStatus() const;
    bool connectionRequired() const;
    bool isLocalWiFi() const { return m_localWiFi; }

private:
    explicit tgnReachability(bool localWiFi) : m_localWiFi(localWiFi) {}

    bool m_localWiFi;
};
