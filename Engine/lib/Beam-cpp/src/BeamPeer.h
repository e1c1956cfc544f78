#pragma once
// The realtime peer: owns one transport peer and forwards every call to it.
// Connection protocol 1 is TCP; any other protocol is UDP.

#include "BeamListener.h"
#include "JString.h"
#include "Logger.h"
#include "RequestMessage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Relay {
namespace Beam {

namespace Internal {
class PeerBase;
}

namespace ConnectionProtocol {
constexpr unsigned char UDP = 0;
constexpr unsigned char TCP = 1;
} // namespace ConnectionProtocol

// Public peer states (getPeerState).
namespace PeerState {
constexpr int DISCONNECTED = 0;
constexpr int CONNECTING = 1;
constexpr int INITIALIZING_APPLICATION = 2;
constexpr int CONNECTED = 3;
constexpr int DISCONNECTING = 4;
} // namespace PeerState

class BeamPeer {
public:
    BeamPeer(BeamListener& listener, unsigned char connectionProtocol = ConnectionProtocol::TCP);
    virtual ~BeamPeer();
    BeamPeer(const BeamPeer&) = delete;
    BeamPeer& operator=(const BeamPeer&) = delete;

    // "host[:port]"; the application name defaults to "Lite". False when refused.
    virtual bool connect(const Common::JString& serverAddress, const char* applicationName = nullptr);
    virtual void disconnect();
    virtual void service(bool dispatchIncomingCommands = true);
    virtual void serviceBasic();
    virtual bool opCustom(const RequestMessage& request, bool sendReliable, unsigned char channelId = 0,
                          bool encrypt = false);
    virtual void sendOutgoingCommands();
    virtual bool dispatchIncomingCommands();
    virtual bool establishEncryption();
    virtual void fetchServerTimestamp();

    int getPeerState() const;
    // Stores nothing.
    bool setDebugOutputLevel(int debugLevel);

    int getServerTimeOffset() const;
    int getServerTime() const;
    std::uint32_t getBytesOut() const;
    std::uint32_t getBytesIn() const;
    int getRoundTripTime() const;
    int getRoundTripTimeVariance() const;
    int getTimePingInterval() const;
    void setTimePingInterval(int ms);
    int getDisconnectTimeout() const;
    void setDisconnectTimeout(int ms);
    int getQueuedIncomingCommands() const;
    int getQueuedOutgoingCommands() const;
    std::string getServerAddress() const;
    bool getIsEncryptionAvailable() const;

protected:
    // The transport, for derived classes.
    Internal::PeerBase* getTransport() const { return mPeer.get(); }

private:
    Common::Logger mLogger;
    std::unique_ptr<Internal::PeerBase> mPeer;
};

} // namespace Beam
} // namespace Relay
