#pragma once
// What both transports share: connection state, the message envelope, writing
// requests and reading responses and events, round trip and server time,
// time-out settings, key exchange, and the status codes reported.

#include "BeamListener.h"
#include "Internal/BeamConnectListener.h"
#include "Internal/Encryption.h"
#include "JString.h"
#include "Logger.h"
#include "RequestMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class BeamConnect;

class PeerBase : public BeamConnectListener {
public:
    // Internal states; getPeerState gives the public form.
    enum State { DISCONNECTED = 0, CONNECTING = 1, CONNECTED = 3, DISCONNECTING = 4, TIMED_OUT = 6 };
    // Message types of the envelope's second byte.
    enum MessageType {
        INIT = 0, INIT_ANSWER = 1, OPERATION_REQUEST = 2, OPERATION_RESPONSE = 3, EVENT = 4,
        INTERNAL_REQUEST = 6, INTERNAL_RESPONSE = 7
    };
    static constexpr unsigned char ENVELOPE = 0xF3;
    static constexpr unsigned char ENCRYPTED_FLAG = 0x80;
    static constexpr unsigned char CHANNEL_COUNT = 20;
    static constexpr int INIT_SIZE = 41;
    static constexpr int ROUND_TRIP_RESET = 300;
    static constexpr short QUEUE_WARNING_SIZE = 100;

    PeerBase(BeamListener& listener, Common::Logger& logger);
    ~PeerBase() override;
    PeerBase(const PeerBase&) = delete;
    PeerBase& operator=(const PeerBase&) = delete;

    void onSent(int error) override;

    // Refused without an address or when not disconnected.
    virtual bool connect(const Common::JString& address, const char* applicationName);
    virtual void disconnect() = 0;
    virtual void service(bool dispatch);
    virtual void serviceBasic();
    virtual void sendOutgoingCommands() = 0;
    virtual bool dispatchIncomingCommands() = 0;
    // Queues one request; refused outside state 3, for channel 20 or more, and
    // with encryption before the key exchange succeeded.
    virtual bool opCustom(const RequestMessage& request, bool reliable, unsigned char channel, bool encrypt,
                          unsigned char messageType = OPERATION_REQUEST);
    virtual bool fetchServerTimestamp() = 0;
    virtual bool establishEncryption();

    // One received message (envelope and payload). False when it is not a
    // message at all (shorter than 2 bytes, or not starting with 0xF3).
    bool dispatchMessage(const unsigned char* data, int size);

    int getServerTimeOffset() const { return mServerTimeOffsetKnown ? mServerTimeOffset : 0; }
    int getServerTime() const;
    std::uint32_t getBytesOut() const;
    std::uint32_t getBytesIn() const;
    // 2 while connected without the init answer, 4 for a time-out, else the state.
    int getPeerState() const;
    // The most resends of one command; only the UDP transport has a limit.
    virtual int getSentCountAllowance() const { return 0; }
    virtual void setSentCountAllowance(int) {}
    int getTimePingInterval() const { return mPingInterval; }
    void setTimePingInterval(int ms) { mPingInterval = ms; }
    int getRoundTripTime() const { return mRoundTripTime; }
    int getRoundTripTimeVariance() const { return mRoundTripTimeVariance; }
    virtual int getQueuedIncomingCommands() const = 0;
    virtual int getQueuedOutgoingCommands() const = 0;
    short getPeerId() const { return mPeerId; }
    int getDisconnectTimeout() const { return mDisconnectTimeout; }
    void setDisconnectTimeout(int ms) { mDisconnectTimeout = ms; }
    const std::string& getServerAddress() const { return mServerAddress; }
    bool getIsEncryptionAvailable() const { return mEncryptionAvailable; }
    BeamListener& getListener() const { return mListener; }
    BeamConnect& getConnection() const { return *mConnection; }

    // The next key exchange uses this exponent (minimal big-endian bytes)
    // instead of a random one; for reproducing a particular key.
    void setFixedPrivateExponent(const std::vector<unsigned char>& exponent);

protected:
    virtual bool startConnection(const char* address) = 0;
    virtual void stopConnection() = 0;
    virtual bool send(unsigned char commandType, const unsigned char* data, int size, unsigned char channel) = 0;
    // The envelope and the written (and maybe encrypted) request.
    virtual bool serializeOperation(const RequestMessage& request, std::vector<unsigned char>& out, bool encrypt,
                                    unsigned char messageType);
    virtual void clearQueues() = 0;
    virtual void onInitAnswer();

    void cleanup();
    void reset();
    void stopAndReport();
    void report(int statusCode);
    void debug(int level, const char* text);
    void updateRoundTripTime(int measured);
    // A ping answer: server time and the echoed client time.
    void onPingAnswer(std::int32_t serverTime, std::uint32_t echoedTime);
    bool startKeyExchange();
    void finishKeyExchange(const ResponseMessage& response);
    void onOperationResponseMessage(const unsigned char* payload, int size, bool encrypted, unsigned char type);
    void onEventMessage(const unsigned char* payload, int size, bool encrypted);
    // The plain payload, decrypting when flagged; false (with a debug line) when
    // it cannot be had.
    bool plainPayload(const unsigned char* payload, int size, bool encrypted, std::vector<unsigned char>& plain);

    static std::uint32_t now();

    BeamListener& mListener;
    Common::Logger& mLogger;
    BeamConnect* mConnection = nullptr;   // set by the transport
    short mPeerId = -1;
    std::uint32_t mConnectTime = 0;
    std::int32_t mChallenge = 0;
    std::string mServerAddress;
    int mState = DISCONNECTED;
    unsigned char mInit[INIT_SIZE] = {0};
    int mDisconnectTimeout = 10000;
    std::uint32_t mLastReceiveTime = 0;
    int mPingInterval = 2000;
    int mServerTimeOffset = 0;
    bool mServerTimeOffsetKnown = false;
    int mRoundTripTime = ROUND_TRIP_RESET;
    int mRoundTripTimeVariance = 0;
    bool mSendInProgress = false;
    Encryption::SecretBytes mPrivateExponent;
    Encryption::SecretBytes mPayloadKey;
    std::vector<unsigned char> mFixedExponent;
    int mPublicKeySize = 0;
    bool mEncryptionAvailable = false;
    short mWarningSizes[6] = {QUEUE_WARNING_SIZE, QUEUE_WARNING_SIZE, QUEUE_WARNING_SIZE,
                              QUEUE_WARNING_SIZE, QUEUE_WARNING_SIZE, QUEUE_WARNING_SIZE};
    bool mInitAnswered = false;
    bool mDisconnectPending = false;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
