/*
 * Carries a peer's messages over one TCP stream. Outgoing frames wait in mOutgoing until
 * sendOutgoingCommands flushes them; received envelopes wait in mIncoming until
 * dispatchIncomingCommands passes them on one per call, while ping answers are handled on arrival.
 * The state becomes CONNECTING once the init frame is queued and CONNECTED with the init answer,
 * and serviceBasic watches for silence only in that last state.
 */
#include "Internal/TPeer.h"

#include "StatusCode.h"

#include <cstdio>
#include <cstring>

namespace Relay {
namespace Beam {
namespace Internal {

TPeer::Operation::Operation(const unsigned char* data, int size)
    : mData(data, data + size)
{
}

Common::JString& TPeer::Operation::toString(Common::JString& retStr, bool) const
{
    retStr += L"{TPeerOperation. Size=";
    retStr += getSize();
    retStr += L"}";
    return retStr;
}

TPeer::TPeer(BeamListener& listener, Common::Logger& logger)
    : PeerBase(listener, logger)
    , mTConnect(std::make_unique<TConnect>(*this))
{
    mConnection = mTConnect.get();
    mOutgoing.reserve(40);
}

TPeer::~TPeer()
{
    // The link is closed while this object, which the connection holds as its listener, is still
    // whole.
    mTConnect->disconnect();
}

bool TPeer::startConnection(const char* address)
{
    return mTConnect->connect(address);
}

void TPeer::onConnected(int error)
{
    if (error != 0) {
        report(StatusCode::EXCEPTION_ON_CONNECT);
        return;
    }
    mLastReceiveTime = now();
    // The frame has 48 bytes: 7 left blank for the header that send fills in, then the 41 of
    // mInit.
    unsigned char frame[HEADER_SIZE + INIT_SIZE] = {0};
    std::memcpy(frame + HEADER_SIZE, mInit, INIT_SIZE);
    send(6, frame, HEADER_SIZE + INIT_SIZE, 0);
    // Must come before the flush, because sendOutgoingCommands returns at once while the state is
    // DISCONNECTED.
    mState = CONNECTING;
    sendOutgoingCommands();
}

void TPeer::onReceived(const unsigned char* data, int size, int error)
{
    if (error != 0) {
        if (error == BeamConnect::ERROR_BAD_FRAME) {
            char line[96];
            std::snprintf(line, sizeof(line), "frame length %u refused; link closed",
                          static_cast<unsigned int>(mTConnect->getBadFrameLength()));
            debug(DebugLevel::ERRORS, line);
        }
        report(StatusCode::INTERNAL_RECEIVE_EXCEPTION);
        return;
    }
    if (!data || size <= 0)
        return;
    mLastReceiveTime = now();
    if (data[0] == ENVELOPE) {
        // The 64 extra bytes keep a flood of tiny messages bounded as well: a 2-byte message costs
        // 66, so the 8388608 allowed bytes hold 127100 of them.
        const std::size_t cost = static_cast<std::size_t>(size) + MESSAGE_OVERHEAD;
        if (mIncomingBytes + cost > MAX_INCOMING_BYTES) {
            // The owner does not keep up: drop the link rather than grow without end.
            debug(DebugLevel::ERRORS, "incoming queue full; link closed");
            clearQueues();
            report(StatusCode::INTERNAL_RECEIVE_EXCEPTION);
            if (mState != DISCONNECTED)
                stopAndReport();
            return;
        }
        mIncoming.emplace_back(data, size);
        mIncomingBytes += cost;
        // Equality reports once as the queue grows through the mark (100 by default), not again
        // for each message beyond it.
        if (getQueuedIncomingCommands() == mWarningSizes[3])
            report(StatusCode::QUEUE_INCOMING_RELIABLE_WARNING);
    } else if (data[0] == 0xF0 && size == 9) {
        // Bytes 1 to 4 hold the server time and bytes 5 to 8 the client time that sendPing wrote,
        // both big-endian.
        const std::int32_t serverTime = static_cast<std::int32_t>(
            (std::uint32_t(data[1]) << 24) | (std::uint32_t(data[2]) << 16) | (std::uint32_t(data[3]) << 8)
            | std::uint32_t(data[4]));
        const std::uint32_t echo = (std::uint32_t(data[5]) << 24) | (std::uint32_t(data[6]) << 16)
            | (std::uint32_t(data[7]) << 8) | std::uint32_t(data[8]);
        onPingAnswer(serverTime, echo);
    }
}

// Copies the data into an Operation and writes the header over its first 7 bytes. Command type and
// channel are ignored here. True means queued, not sent; the bytes leave with a later
// sendOutgoingCommands.
bool TPeer::send(unsigned char, const unsigned char* data, int size, unsigned char)
{
    // data starts with room for the header.
    if (!data || size < HEADER_SIZE)
        return false;
    Operation frame(data, size);
    unsigned char* header = frame.getWritableData();
    const std::uint32_t total = static_cast<std::uint32_t>(size);
    // The length counts the header too, so the 48-byte init frame carries 00 00 00 30 in bytes 1
    // to 4.
    header[0] = 0xFB;
    header[1] = static_cast<unsigned char>(total >> 24);
    header[2] = static_cast<unsigned char>(total >> 16);
    header[3] = static_cast<unsigned char>(total >> 8);
    header[4] = static_cast<unsigned char>(total);
    header[5] = 0;
    header[6] = 1;
    mOutgoing.push_back(std::move(frame));
    if (getQueuedOutgoingCommands() == mWarningSizes[0])
        report(StatusCode::QUEUE_OUTGOING_RELIABLE_WARNING);
    return true;
}

bool TPeer::serializeOperation(const RequestMessage& request, std::vector<unsigned char>& out, bool encrypt,
                               unsigned char messageType)
{
    if (!PeerBase::serializeOperation(request, out, encrypt, messageType))
        return false;
    // Only reserves the room that send requires; send rewrites all seven bytes once the total is
    // known. Added after the base call, the header stays outside any encryption.
    const unsigned char header[HEADER_SIZE] = {0xFB, 0, 0, 0, 0, 0, 0};
    out.insert(out.begin(), header, header + HEADER_SIZE);
    return true;
}

void TPeer::serviceBasic()
{
    PeerBase::serviceBasic();
    if (mState != CONNECTED)
        return;
    // Unsigned subtraction read as signed stays right when the clock wraps: 5 - 0xFFFFFFFB gives
    // 10. With the default settings, a silence of 3000 leads to a ping and one of 10001 to the
    // time-out.
    const std::int32_t silent = static_cast<std::int32_t>(now() - mLastReceiveTime);
    if (silent > mDisconnectTimeout) {
        // Set before the report, so a listener that asks for the peer state in its callback
        // already sees the time-out.
        mState = TIMED_OUT;
        report(StatusCode::TIMEOUT_DISCONNECT);
        stopAndReport();
    } else if (silent > mPingInterval) {
        sendPing();
    }
}

void TPeer::sendOutgoingCommands()
{
    if (mState == DISCONNECTED || mSendInProgress)
        return;
    if (mOutgoing.empty()) {
        // Measured from the last send, unlike the silence in serviceBasic, so a client that only
        // receives still pings. An interval of 0 or less turns this ping off.
        if (mState == CONNECTED && mPingInterval > 0
            && static_cast<std::int32_t>(now() - mLastSendTime) > mPingInterval)
            sendPing();
        return;
    }
    mSendInProgress = true;
    mLastSendTime = now();
    std::vector<Operation> frames;
    // The loop runs over a local list, so frames queued or cleared during a send cannot invalidate
    // it; new ones wait in mOutgoing for a later call.
    frames.swap(mOutgoing);
    mOutgoing.reserve(40);
    for (const Operation& frame : frames) {
        mTConnect->sendPackage(frame.getData(), frame.getSize());
        // A send can end with the peer disconnected; the frames left in the local list are then
        // dropped.
        if (mState == DISCONNECTED)
            return;
    }
}

bool TPeer::dispatchIncomingCommands()
{
    if (mIncoming.empty())
        return false;
    // Take the message off the queue first: the listener may disconnect or
    // clear the queues from its callback.
    Operation message = std::move(mIncoming.front());
    mIncoming.pop_front();
    // Takes off exactly what onReceived added for this message; any difference would make the
    // queue's bound drift.
    mIncomingBytes -= static_cast<std::size_t>(message.getSize()) + MESSAGE_OVERHEAD;
    return dispatchMessage(message.getData(), message.getSize());
}

// Bypasses mOutgoing and the 7-byte header: a ping is 0xF0 and the big-endian client time. That
// time comes back in the answer, from which onPingAnswer works.
void TPeer::sendPing()
{
    const std::uint32_t time = now();
    const unsigned char ping[PING_SIZE] = {0xF0, static_cast<unsigned char>(time >> 24),
                                           static_cast<unsigned char>(time >> 16),
                                           static_cast<unsigned char>(time >> 8), static_cast<unsigned char>(time)};
    mSendInProgress = true;
    mLastSendTime = time;
    mTConnect->sendPackage(ping, PING_SIZE);
}

// True means only that a ping was handed to the connection; the server time arrives later through
// onPingAnswer.
bool TPeer::fetchServerTimestamp()
{
    if (mState == DISCONNECTED || mState == DISCONNECTING) {
        report(StatusCode::SEND_ERROR);
        return false;
    }
    sendPing();
    return true;
}

void TPeer::disconnect()
{
    if (mState == DISCONNECTING)
        return;
    // The state stays DISCONNECTED until onConnected has queued the init frame, so only the
    // connection itself can tell an idle peer from one still connecting.
    if (mState == DISCONNECTED) {
        // A lookup or connect under way is abandoned too.
        const int connection = mTConnect->getConnectionState();
        if (connection == BeamConnect::IDLE)
            return;
        clearQueues();
        stopConnection();
        mDisconnectPending = true;
        return;
    }
    mState = DISCONNECTING;
    clearQueues();
    stopConnection();
    mDisconnectPending = true;
}

void TPeer::stopConnection()
{
    mTConnect->disconnect();
    cleanup();
    mConnectTime = now();
    mChallenge = static_cast<std::int32_t>(mConnectTime);
}

void TPeer::clearQueues()
{
    mOutgoing.clear();
    mIncoming.clear();
    mIncomingBytes = 0;
}

void TPeer::onInitAnswer()
{
    // Only CONNECTING moves on, so an answer arriving during DISCONNECTING cannot bring the peer
    // back to CONNECTED.
    if (mState == CONNECTING)
        mState = CONNECTED;
    PeerBase::onInitAnswer();
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
