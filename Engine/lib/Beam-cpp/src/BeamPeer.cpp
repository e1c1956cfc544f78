/*
 * Picks one of two transports at construction and passes nearly all later calls straight to it, so
 * connection state, counters, timing and queues live in the transport and not here. Each
 * forwarding method checks the pointer first and, without a transport, does nothing or answers a
 * neutral value such as false, 0 or an empty string. The results and the timing of callbacks are
 * therefore those of the chosen transport.
 */
#include "BeamPeer.h"

#include "Internal/TPeer.h"
#include "Internal/UdpPeer.h"

namespace Relay {
namespace Beam {

// The class declares the logger before the transport, so the logger exists when the transport is
// built with it and is destroyed only after the transport is gone. Keep that member order.
BeamPeer::BeamPeer(BeamListener& listener, unsigned char connectionProtocol)
    : mLogger(Common::Logger::DEFAULT_LEVEL)
{
    // Only the value 1 selects TCP. Both 0 and an unknown value such as 7 give UDP, without an
    // error.
    if (connectionProtocol == ConnectionProtocol::TCP)
        mPeer = std::make_unique<Internal::TPeer>(listener, mLogger);
    else
        mPeer = std::make_unique<Internal::UdpPeer>(listener, mLogger);
}

// Defined here because deleting the transport through its unique_ptr needs the complete class,
// which the header only forward-declares.
BeamPeer::~BeamPeer() = default;

bool BeamPeer::connect(const Common::JString& serverAddress, const char* applicationName)
{
    return mPeer && mPeer->connect(serverAddress, applicationName);
}

void BeamPeer::disconnect()
{
    if (mPeer)
        mPeer->disconnect();
}

void BeamPeer::service(bool dispatchIncomingCommands)
{
    if (mPeer)
        mPeer->service(dispatchIncomingCommands);
}

void BeamPeer::serviceBasic()
{
    if (mPeer)
        mPeer->serviceBasic();
}

bool BeamPeer::opCustom(const RequestMessage& request, bool sendReliable, unsigned char channelId, bool encrypt)
{
    return mPeer && mPeer->opCustom(request, sendReliable, channelId, encrypt);
}

void BeamPeer::sendOutgoingCommands()
{
    if (mPeer)
        mPeer->sendOutgoingCommands();
}

bool BeamPeer::dispatchIncomingCommands()
{
    return mPeer && mPeer->dispatchIncomingCommands();
}

bool BeamPeer::establishEncryption()
{
    return mPeer && mPeer->establishEncryption();
}

void BeamPeer::fetchServerTimestamp()
{
    if (mPeer)
        mPeer->fetchServerTimestamp();
}

int BeamPeer::getPeerState() const
{
    return mPeer ? mPeer->getPeerState() : PeerState::DISCONNECTED;
}

bool BeamPeer::setDebugOutputLevel(int)
{
    return false;
}

int BeamPeer::getServerTimeOffset() const { return mPeer ? mPeer->getServerTimeOffset() : 0; }
int BeamPeer::getServerTime() const { return mPeer ? mPeer->getServerTime() : 0; }
std::uint32_t BeamPeer::getBytesOut() const { return mPeer ? mPeer->getBytesOut() : 0; }
std::uint32_t BeamPeer::getBytesIn() const { return mPeer ? mPeer->getBytesIn() : 0; }
int BeamPeer::getRoundTripTime() const { return mPeer ? mPeer->getRoundTripTime() : 0; }
int BeamPeer::getRoundTripTimeVariance() const { return mPeer ? mPeer->getRoundTripTimeVariance() : 0; }
int BeamPeer::getTimePingInterval() const { return mPeer ? mPeer->getTimePingInterval() : 0; }
void BeamPeer::setTimePingInterval(int ms)
{
    if (mPeer)
        mPeer->setTimePingInterval(ms);
}
int BeamPeer::getDisconnectTimeout() const { return mPeer ? mPeer->getDisconnectTimeout() : 0; }
void BeamPeer::setDisconnectTimeout(int ms)
{
    if (mPeer)
        mPeer->setDisconnectTimeout(ms);
}
int BeamPeer::getQueuedIncomingCommands() const { return mPeer ? mPeer->getQueuedIncomingCommands() : 0; }
int BeamPeer::getQueuedOutgoingCommands() const { return mPeer ? mPeer->getQueuedOutgoingCommands() : 0; }
std::string BeamPeer::getServerAddress() const { return mPeer ? mPeer->getServerAddress() : std::string(); }
bool BeamPeer::getIsEncryptionAvailable() const { return mPeer && mPeer->getIsEncryptionAvailable(); }

} // namespace Beam
} // namespace Relay
