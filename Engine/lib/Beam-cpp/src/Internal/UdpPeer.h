#pragma once
// The UDP transport: reliable and unreliable commands on numbered channels
// with acknowledgements, resending, ordering, fragmentation and the connect
// handshake, over one datagram socket.

#include "Internal/PeerBase.h"
#include "Internal/UdpChannel.h"
#include "Internal/UdpCommand.h"
#include "Internal/UdpConnect.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class UdpPeer : public PeerBase {
public:
    static constexpr int MAX_PACKET = UdpConnect::MAX_DATAGRAM;
    static constexpr int PACKET_HEADER_SIZE = 12;
    static constexpr int FRAGMENT_SIZE = 1155;
    static constexpr int MAX_RESENDS = 5;
    // A round trip measured near 0 ms on a fast link must not make every
    // call a resend.
    static constexpr int MIN_RESEND_TIMEOUT = 50;
    static constexpr std::int32_t MAX_MESSAGE_SIZE = 1024 * 1024;
    // Time requests asked again for a slow answer, at most.
    static constexpr int MAX_TIME_REQUEST_REPEATS = 3;

    UdpPeer(BeamListener& listener, Common::Logger& logger);
    ~UdpPeer() override;

    void onConnected(int error) override;
    void onReceived(const unsigned char* data, int size, int error) override;

    void disconnect() override;
    void sendOutgoingCommands() override;
    bool dispatchIncomingCommands() override;
    bool fetchServerTimestamp() override;
    int getQueuedIncomingCommands() const override;
    int getQueuedOutgoingCommands() const override;
    // Incoming reliable commands of the user channels.
    int getQueuedIncomingReliableCommands() const;
    int getSentCountAllowance() const override { return mMaxResends; }
    void setSentCountAllowance(int count) override { mMaxResends = count; }

protected:
    bool startConnection(const char* address) override;
    void stopConnection() override;
    bool send(unsigned char commandType, const unsigned char* data, int size, unsigned char channel) override;
    void clearQueues() override;
    // Fresh channels and empty lists, as at every connect.
    void resetChannels();

    // The channel of a command's channel byte (255 and 20 are the system
    // channel); null for any other number.
    UdpChannel* channelFor(unsigned char wireChannel) const;

private:
    static std::int32_t elapsed(std::uint32_t later, std::uint32_t earlier)
    {
        return static_cast<std::int32_t>(later - earlier);
    }
    std::uint32_t localNow() const { return now() - mConnectTime; }

    void queueReliable(UdpChannel& channel, UdpCommand&& command);
    void queueSystem(UdpCommand&& command);
    void queueAck(const UdpCommand& command);
    bool fits(int size) const { return static_cast<int>(mPacket.size()) + size <= MAX_PACKET; }
    void addToPacket(UdpCommand& command);
    void sendPacket();
    void timeOut();
    void handleCommand(UdpCommand&& command);
    void onAck(const UdpCommand& ack);
    bool validFragment(const UdpChannel& channel, const UdpCommand& fragment) const;
    enum Assembly { JOINED, WAITING, BROKEN };
    // Joins the fragments behind the channel's first command (a first
    // fragment) when all are there; BROKEN when a number of theirs holds
    // anything else, so that they can never be joined.
    Assembly joinFragments(UdpChannel& channel, std::vector<unsigned char>& message);
    bool deliver(const std::vector<unsigned char>& message);

    std::vector<std::unique_ptr<UdpChannel>> mChannels;
    std::deque<UdpCommand> mAcks;
    std::vector<UdpCommand> mSent;
    std::vector<unsigned char> mPacket;
    int mPacketCommands = 0;
    std::uint32_t mLocalTime = 0;
    std::uint32_t mServerSentTime = 0;
    std::uint32_t mLastAckTime = 0;
    int mMaxResends = MAX_RESENDS;
    int mTimeRequestRepeats = 0;
    std::unique_ptr<UdpConnect> mUdpConnect;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
