#pragma once
// The socket owner of a transport peer: address parsing, host lookup on a
// thread of its own, non-blocking connect, an outgoing byte queue written from
// its offset whenever the socket takes more (one datagram per package on a
// datagram socket), and receiving through the transport's unit reader.

#include "Internal/BeamConnectListener.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class BeamConnect {
public:
    // Error values passed to the peer.
    static constexpr int ERROR_NONE = 0;
    static constexpr int ERROR_SOCKET = 1;          // no socket, not non-blocking, or lookup failed
    static constexpr int ERROR_MEMORY = 2;
    static constexpr int ERROR_ADDRESS = 14;        // no address, empty host, bad port or port 0
    static constexpr int ERROR_WOULD_BLOCK = 32;    // internal: try again later
    static constexpr int ERROR_NETWORK = 534;       // network down or unreachable, refused
    static constexpr int ERROR_BAD_FRAME = 538;     // a frame of impossible length; the link is closed
    static constexpr int ERROR_TOO_LONG = 539;
    static constexpr int ERROR_CLOSED = 540;        // closed by the server, reset, not connected
    static constexpr int ERROR_OTHER = -1;

    // Bytes read from the socket per service call at most (a unit may take a
    // read of 64 KiB more).
    static constexpr std::uint32_t RECEIVE_BUDGET = 2 * 1024 * 1024;

    enum ConnectionState { IDLE = 0, LOOKING_UP = 1, HOST_KNOWN = 2, CONNECTING = 3, FAILED = 4, CONNECTED = 5 };
    enum SendState { SEND_IDLE = 0, SEND_WAITING = 1, SEND_SENT = 2, SEND_FAILED = 3 };

    explicit BeamConnect(BeamConnectListener& listener);
    BeamConnect(const BeamConnect&) = delete;
    BeamConnect& operator=(const BeamConnect&) = delete;
    virtual ~BeamConnect();

    // "host[:port]". A dotted IPv4 host connects at once; a name is looked up on
    // a thread first. False when the request failed at once; every failure is
    // also reported by the next service as onConnected(-1).
    bool connect(const char* address);
    // One pass: lookup result, connect completion, pending bytes, receiving.
    void service();
    // Queues data behind anything still waiting and writes as much as the
    // socket takes. 0, or the error that failed the send.
    int sendPackage(const unsigned char* data, int size);
    // Closes the socket and abandons a running lookup.
    void disconnect();

    std::uint32_t getBytesOut() const { return mBytesOut; }
    std::uint32_t getBytesIn() const { return mBytesIn; }
    int getLastError() const { return mLastError; }
    int getConnectionState() const { return mConnectionState; }
    int getSendState() const { return mSendState; }
    // Bytes handed over that the socket has not taken yet.
    std::size_t getPendingBytes() const { return mPendingBytes; }
    // The address connected to (valid from HOST_KNOWN on).
    const sockaddr_in& getServerAddress() const { return mAddress; }

protected:
    // IPv4 socket of the transport's kind, non-blocking; -1 on failure.
    virtual int createSocket() = 0;
    virtual std::uint16_t getDefaultPort() const = 0;
    // 1 ready, 0 not yet, -1 the connect failed.
    virtual int isConnectionReady() = 0;
    // One whole unit into unit: 0, ERROR_WOULD_BLOCK, or an error.
    virtual int receiveUnit(std::vector<unsigned char>& unit) = 0;
    // The connection is being closed or reopened: drop partial input.
    virtual void resetReceiving() {}
    // A datagram socket: every package is sent as its own datagram, and a
    // receive error (a refused datagram) keeps the socket. On a stream a
    // receive error leaves nothing more to read: the socket is closed and the
    // error seen once.
    virtual bool sendsDatagrams() const { return false; }

    void countReceived(std::size_t bytes) { mBytesIn += static_cast<std::uint32_t>(bytes); }
    void closeSocket();
    static int receiveError(int error);

    int mSocket = -1;

private:
    struct Lookup;
    static void lookupThread(void* job);

    void startConnect();
    void fail(int error);
    // 0 all written, ERROR_WOULD_BLOCK, or the send error.
    int flush();
    void dropPending();
    static int sendError(int error);

    BeamConnectListener& mListener;
    int mLastError = ERROR_NONE;
    int mConnectionState = IDLE;
    int mSendState = SEND_IDLE;
    int mSendError = ERROR_NONE;
    // Waiting packages, written from mOutOffset of the first; on a stream
    // they are joined, on a datagram socket each stays one datagram.
    std::deque<std::vector<unsigned char>> mOut;
    std::size_t mOutOffset = 0;
    std::size_t mPendingBytes = 0;
    std::uint32_t mBytesOut = 0;
    std::uint32_t mBytesIn = 0;
    sockaddr_in mAddress{};
    std::string mHost;
    std::shared_ptr<Lookup> mLookup;
    std::vector<unsigned char> mUnit;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
