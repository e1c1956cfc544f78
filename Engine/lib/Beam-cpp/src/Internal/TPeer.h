/*
 * Sits between PeerBase and a TConnect that it owns and that reports back through onConnected and
 * onReceived. Both queues hold Operation copies, so a message does not depend on the buffer it
 * came from. The owner drives the traffic by calling the service, send and dispatch methods.
 */
#pragma once
// The TCP transport: frames, queues, sends, receives, pings and watches the
// time-out over one TCP connection.

#include "Base.h"
#include "Internal/PeerBase.h"
#include "Internal/TConnect.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class TPeer : public PeerBase {
public:
    static constexpr int HEADER_SIZE = 7;
    static constexpr int PING_SIZE = 5;
    // Most bytes the incoming queue holds (each message counted with
    // MESSAGE_OVERHEAD more); past it the link is closed with 1039 and 1025.
    static constexpr std::size_t MAX_INCOMING_BYTES = 8 * 1024 * 1024;
    static constexpr std::size_t MESSAGE_OVERHEAD = 64;

    // One queued message.
    class Operation : public Common::Base {
    public:
        Operation(const unsigned char* data, int size);
        const unsigned char* getData() const { return mData.data(); }
        // Lets send fill in the header after the copy, leaving the caller's buffer untouched.
        unsigned char* getWritableData() { return mData.data(); }
        int getSize() const { return static_cast<int>(mData.size()); }

        using ToString::toString;
        Common::JString& toString(Common::JString& retStr, bool withTypes = false) const override;

    private:
        std::vector<unsigned char> mData;
    };

    TPeer(BeamListener& listener, Common::Logger& logger);
    ~TPeer() override;

    void onConnected(int error) override;
    void onReceived(const unsigned char* data, int size, int error) override;

    void disconnect() override;
    void serviceBasic() override;
    void sendOutgoingCommands() override;
    bool dispatchIncomingCommands() override;
    bool fetchServerTimestamp() override;
    int getQueuedIncomingCommands() const override { return static_cast<int>(mIncoming.size()); }
    // Includes the 64 bytes added per message, so it exceeds the plain payload total whenever
    // something is queued.
    std::size_t getQueuedIncomingBytes() const { return mIncomingBytes; }
    int getQueuedOutgoingCommands() const override { return static_cast<int>(mOutgoing.size()); }

protected:
    bool startConnection(const char* address) override;
    void stopConnection() override;
    bool send(unsigned char commandType, const unsigned char* data, int size, unsigned char channel) override;
    bool serializeOperation(const RequestMessage& request, std::vector<unsigned char>& out, bool encrypt,
                            unsigned char messageType) override;
    void clearQueues() override;
    void onInitAnswer() override;

private:
    void sendPing();

    // Complete frames, header included, in sending order.
    std::vector<Operation> mOutgoing;
    // Envelopes without a frame header; a deque because messages are taken from the front.
    std::deque<Operation> mIncoming;
    // Equals the sum of size plus MESSAGE_OVERHEAD over mIncoming; each change to that queue must
    // adjust it too.
    std::size_t mIncomingBytes = 0;
    // Set by flushes and by pings, so either one postpones the next idle ping.
    std::uint32_t mLastSendTime = 0;
    // Owns the connection; the base class's mConnection points to the same object and must not
    // delete it.
    std::unique_ptr<TConnect> mTConnect;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
