/*
 * Carries messages over datagrams by numbering commands per channel. send queues them, and
 * sendOutgoingCommands packs acknowledgements, one due resend and queued commands into a single
 * packet. Copies of reliable commands stay in mSent until onAck removes them or a timeout ends the
 * connection. Incoming packets go through onReceived to handleCommand, which acknowledges and
 * stores commands, and dispatchIncomingCommands later delivers one message per call in sequence.
 * startConnection must come first, because an empty mChannels means there is no connection and the
 * other methods then do nothing or fail.
 */
#include "Internal/UdpPeer.h"

#include "StatusCode.h"

#include <algorithm>
#include <cstring>

namespace Relay {
namespace Beam {
namespace Internal {

namespace {

constexpr unsigned char SYSTEM = UdpCommand::SYSTEM_CHANNEL;

} // namespace

UdpPeer::UdpPeer(BeamListener& listener, Common::Logger& logger)
    : PeerBase(listener, logger)
    , mUdpConnect(std::make_unique<UdpConnect>(*this))
{
    // A plain pointer for the base class; mUdpConnect keeps the ownership, so it must not be reset
    // while the base may still use the pointer.
    mConnection = mUdpConnect.get();
}

UdpPeer::~UdpPeer()
{
    // Runs while the channels and lists still exist, because the connection holds this peer as its
    // listener.
    mUdpConnect->disconnect();
}

bool UdpPeer::startConnection(const char* address)
{
    // Must come before connect: onConnected queues the CONNECT command on the system channel,
    // which exists only after this.
    resetChannels();
    return mUdpConnect->connect(address);
}

void UdpPeer::resetChannels()
{
    mChannels.clear();
    // Makes CHANNEL_COUNT + 1 channels. The user channels sit at the index equal to their number
    // and the system channel is last, which channelFor and the mChannels.back() calls rely on.
    for (int i = 0; i <= CHANNEL_COUNT; ++i)
        mChannels.push_back(std::make_unique<UdpChannel>(i == CHANNEL_COUNT ? SYSTEM : static_cast<unsigned char>(i)));
    mAcks.clear();
    mSent.clear();
    mPacket.clear();
    mPacketCommands = 0;
    mLocalTime = 0;
    mServerSentTime = 0;
    mLastAckTime = 0;
    mTimeRequestRepeats = 0;
}

void UdpPeer::stopConnection()
{
    mUdpConnect->disconnect();
    cleanup();
    // From here on the empty list marks the connection as gone: send, onReceived,
    // sendOutgoingCommands and channelFor test for it. Any UdpChannel pointer a caller still holds
    // is now dangling.
    mChannels.clear();
    mAcks.clear();
    mSent.clear();
    mPacket.clear();
    mPacket.shrink_to_fit();
    mPacketCommands = 0;
    // A new time base also gives a new challenge, so a late packet that carries the old number is
    // turned away in onReceived.
    mConnectTime = now();
    mChallenge = static_cast<std::int32_t>(mConnectTime);
}

void UdpPeer::clearQueues()
{
    // Empties the channels but keeps the objects, so a command such as DISCONNECT can still be
    // queued afterwards.
    for (auto& channel : mChannels)
        channel->clear();
    mAcks.clear();
    mSent.clear();
}

UdpChannel* UdpPeer::channelFor(unsigned char wireChannel) const
{
    if (mChannels.empty())
        return nullptr;
    // Both numbers name the last channel: TIME_REQUEST is queued with CHANNEL_COUNT, the other
    // system commands with SYSTEM. This test has to come before the index lookup below.
    if (wireChannel == SYSTEM || wireChannel == CHANNEL_COUNT)
        return mChannels.back().get();
    if (wireChannel < CHANNEL_COUNT)
        return mChannels[wireChannel].get();
    return nullptr;
}

int UdpPeer::getQueuedIncomingCommands() const
{
    std::size_t count = 0;
    for (const auto& channel : mChannels)
        count += channel->incomingReliable.size() + channel->incomingUnreliable.size();
    return static_cast<int>(count);
}

int UdpPeer::getQueuedIncomingReliableCommands() const
{
    std::size_t count = 0;
    // Leaves out the system channel, whereas getQueuedIncomingCommands counts it.
    for (const auto& channel : mChannels)
        if (channel->getNumber() != SYSTEM)
            count += channel->incomingReliable.size();
    return static_cast<int>(count);
}

int UdpPeer::getQueuedOutgoingCommands() const
{
    std::size_t count = 0;
    for (const auto& channel : mChannels)
        count += channel->outgoingReliable.size() + channel->outgoingUnreliable.size();
    return static_cast<int>(count);
}

// ---- queueing ----------------------------------------------------------------------

void UdpPeer::queueReliable(UdpChannel& channel, UdpCommand&& command)
{
    command.flags = UdpCommand::RELIABLE;
    // The number is given once, at queueing. A resend goes back into the queue without passing
    // here, so it keeps its number and the receiver can recognise a duplicate.
    command.reliableSequence = ++channel.outgoingReliableSequence;
    channel.outgoingReliable.push_back(std::move(command));
    // The test is for equality, so the warning comes when the queue reaches the limit and not
    // again while it grows further.
    if (channel.outgoingReliable.size() == static_cast<std::size_t>(mWarningSizes[0]))
        report(StatusCode::QUEUE_OUTGOING_RELIABLE_WARNING);
}

void UdpPeer::queueSystem(UdpCommand&& command)
{
    // Without channels the command is dropped silently.
    if (UdpChannel* channel = channelFor(command.channel))
        queueReliable(*channel, std::move(command));
}

void UdpPeer::queueAck(const UdpCommand& command)
{
    // Flagged unreliable, so addToPacket does not keep it in mSent and no acknowledgement of an
    // acknowledgement is awaited.
    UdpCommand ack(UdpCommand::ACK, command.channel, UdpCommand::UNRELIABLE);
    ack.reliableSequence = command.reliableSequence;
    // The payload is the acknowledged number followed by the send time of the packet that carried
    // it, eight bytes in all. onAck reads the same layout from the other side and takes the round
    // trip from the echoed time.
    putInt32(ack.payload, static_cast<std::uint32_t>(command.reliableSequence));
    putInt32(ack.payload, command.packetSentTime);
    mAcks.push_back(std::move(ack));
    if (mAcks.size() == static_cast<std::size_t>(mWarningSizes[2]))
        report(StatusCode::QUEUE_OUTGOING_ACKS_WARNING);
}

bool UdpPeer::send(unsigned char commandType, const unsigned char* data, int size, unsigned char channelNumber)
{
    UdpChannel* channel = channelFor(channelNumber);
    if (!channel || !data || size <= 0)
        return false;
    // A message above FRAGMENT_SIZE goes out as reliable fragments whatever commandType says,
    // since it cannot be joined with a piece missing.
    if (size > FRAGMENT_SIZE) {
        // Rounds up: 3000 bytes give (3000 + 1154) / 1155 = 3 fragments at offsets 0, 1155 and
        // 2310, with lengths 1155, 1155 and 690.
        const std::int32_t count = (size + FRAGMENT_SIZE - 1) / FRAGMENT_SIZE;
        // The number queueReliable is about to give the first fragment. Nothing else may be queued
        // on this channel during the loop, as startSequence + fragmentNumber must equal each
        // fragment's own number.
        const std::int32_t start = channel->outgoingReliableSequence + 1;
        for (std::int32_t i = 0; i < count; ++i) {
            UdpCommand fragment(UdpCommand::SEND_FRAGMENT, channelNumber, UdpCommand::RELIABLE);
            fragment.startSequence = start;
            fragment.fragmentCount = count;
            fragment.fragmentNumber = i;
            fragment.totalLength = size;
            fragment.fragmentOffset = i * FRAGMENT_SIZE;
            const int length = std::min(FRAGMENT_SIZE, size - fragment.fragmentOffset);
            fragment.payload.assign(data + fragment.fragmentOffset, data + fragment.fragmentOffset + length);
            queueReliable(*channel, std::move(fragment));
        }
        return true;
    }
    if (commandType == UdpCommand::SEND_UNRELIABLE) {
        UdpCommand command(UdpCommand::SEND_UNRELIABLE, channelNumber, UdpCommand::UNRELIABLE);
        // Takes the last reliable number without using up a new one. It ties the message to its
        // place among the reliable ones, so the receiver can hold it back until that number has
        // been dispatched.
        command.reliableSequence = channel->outgoingReliableSequence;
        command.unreliableSequence = ++channel->outgoingUnreliableSequence;
        command.payload.assign(data, data + size);
        channel->outgoingUnreliable.push_back(std::move(command));
        if (channel->outgoingUnreliable.size() == static_cast<std::size_t>(mWarningSizes[1]))
            report(StatusCode::QUEUE_OUTGOING_UNRELIABLE_WARNING);
        return true;
    }
    // Any other command type is sent as SEND_RELIABLE.
    UdpCommand command(UdpCommand::SEND_RELIABLE, channelNumber, UdpCommand::RELIABLE);
    command.payload.assign(data, data + size);
    queueReliable(*channel, std::move(command));
    return true;
}

// ---- connecting and disconnecting ----------------------------------------------------

void UdpPeer::onConnected(int error)
{
    if (error != 0) {
        report(StatusCode::EXCEPTION_ON_CONNECT);
        return;
    }
    UdpCommand connect(UdpCommand::CONNECT, SYSTEM, UdpCommand::RELIABLE);
    // The size is fixed, and bytes not set below stay zero.
    connect.payload.assign(UdpCommand::CONNECT_PAYLOAD_SIZE, 0);
    connect.payload[2] = 0x04;
    connect.payload[3] = 0xB0;
    connect.payload[6] = 0x80;
    connect.payload[11] = CHANNEL_COUNT;
    connect.payload[22] = 0x02;
    connect.payload[23] = 0x02;
    connect.payload[27] = 0x88;
    connect.payload[31] = 0x13;
    queueSystem(std::move(connect));
    // Has to be set before sending, because sendOutgoingCommands returns at once while the state
    // is DISCONNECTED.
    mState = CONNECTING;
    sendOutgoingCommands();
}

void UdpPeer::disconnect()
{
    if (mState == DISCONNECTING)
        return;
    if (mState == DISCONNECTED) {
        // The state can still be DISCONNECTED while the socket is already opening or open; only an
        // idle connection leaves nothing to stop.
        if (mUdpConnect->getConnectionState() == BeamConnect::IDLE)
            return;
        stopConnection();
        mDisconnectPending = true;
        return;
    }
    // Drops everything still waiting, so that the DISCONNECT command is not held up behind it and
    // old commands are no longer resent.
    clearQueues();
    UdpCommand command(UdpCommand::DISCONNECT, SYSTEM, UdpCommand::RELIABLE);
    if (mState == CONNECTED) {
        // Only queued here: a later sendOutgoingCommands sends it, and onAck stops the connection
        // once the server has acknowledged it. If no acknowledgement comes, the resend limits lead
        // to timeOut.
        queueSystem(std::move(command));
        mState = DISCONNECTING;
        return;
    }
    // Not connected yet: a word to the server, then stop at once.
    command.flags = UdpCommand::UNSEQUENCED;
    // Builds the packet by hand, since the command skips the channel queues and is not kept for
    // resending.
    mPacket.assign(PACKET_HEADER_SIZE, 0);
    mPacketCommands = 0;
    command.write(mPacket);
    ++mPacketCommands;
    sendPacket();
    stopConnection();
    mDisconnectPending = true;
}

void UdpPeer::timeOut()
{
    UdpCommand notice(UdpCommand::DISCONNECT, SYSTEM, UdpCommand::UNSEQUENCED);
    notice.reserved = 2;
    // Discards whatever sendOutgoingCommands had packed so far, so the notice travels alone.
    mPacket.assign(PACKET_HEADER_SIZE, 0);
    mPacketCommands = 0;
    notice.write(mPacket);
    ++mPacketCommands;
    sendPacket();
    mState = TIMED_OUT;
    report(StatusCode::TIMEOUT_DISCONNECT);
    stopAndReport();
}

bool UdpPeer::fetchServerTimestamp()
{
    if (mState == DISCONNECTED || mState == DISCONNECTING || mChannels.empty()) {
        report(StatusCode::SEND_ERROR);
        return false;
    }
    // The answer is the acknowledgement itself, from which onAck works out the server time offset.
    queueSystem(UdpCommand(UdpCommand::TIME_REQUEST, CHANNEL_COUNT, UdpCommand::RELIABLE));
    return true;
}

// ---- sending ---------------------------------------------------------------------------

void UdpPeer::addToPacket(UdpCommand& command)
{
    if (command.reliable()) {
        command.lastSendTime = mLocalTime;
        if (command.sendCount == 0) {
            command.firstSendTime = mLocalTime;
            // The first wait follows the measured round trip: 40 ms with a variance of 5 gives 60,
            // while 10 ms with a variance of 2 gives 18 and is raised to 50.
            command.resendTimeout = std::max(MIN_RESEND_TIMEOUT, mRoundTripTime + 4 * mRoundTripTimeVariance);
        } else {
            // Each resend doubles the wait. Values above 2^29 stay as they are, so the product
            // never exceeds 2^30 and fits an int.
            command.resendTimeout = command.resendTimeout > (1 << 29) ? command.resendTimeout
                                                                      : command.resendTimeout * 2;
        }
        ++command.sendCount;
        // Stores a copy with the updated times and count, because the callers pop the original
        // from its queue right after this call.
        mSent.push_back(command);
        if (mSent.size() == static_cast<std::size_t>(mWarningSizes[5]))
            report(StatusCode::QUEUE_SENT_WARNING);
    }
    command.write(mPacket);
    ++mPacketCommands;
}

void UdpPeer::sendPacket()
{
    // A packet with only its header is not sent.
    if (mPacketCommands == 0)
        return;
    // A peer id of -1, as before the server has assigned one, goes out as 0xFFFF.
    const std::uint16_t peerId = static_cast<std::uint16_t>(mPeerId);
    mPacket[0] = static_cast<unsigned char>(peerId >> 8);
    mPacket[1] = static_cast<unsigned char>(peerId);
    mPacket[2] = 0;
    // The count has a single byte, which is why the packing loops stop at 255 commands.
    mPacket[3] = static_cast<unsigned char>(mPacketCommands);
    // Written high byte first: the local time at offsets 4 to 7, the challenge at 8 to 11.
    const std::uint32_t fields[2] = {mLocalTime, static_cast<std::uint32_t>(mChallenge)};
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 4; ++i)
            mPacket[4 + 4 * f + i] = static_cast<unsigned char>(fields[f] >> (24 - 8 * i));
    mSendInProgress = true;
    std::vector<unsigned char> packet;
    // Moves the bytes to a local, so mPacket and its count are already reset when the connection
    // takes control.
    packet.swap(mPacket);
    mPacketCommands = 0;
    mUdpConnect->sendPackage(packet.data(), static_cast<int>(packet.size()));
}

void UdpPeer::sendOutgoingCommands()
{
    if (mState == DISCONNECTED || mSendInProgress || mChannels.empty())
        return;
    mLocalTime = localNow();
    // Leaves room for the header, which sendPacket fills in last, when the number of commands is
    // known.
    mPacket.assign(PACKET_HEADER_SIZE, 0);
    mPacket.reserve(MAX_PACKET);
    mPacketCommands = 0;

    // Acknowledgements go first, so that outgoing data cannot crowd them out and make the server
    // resend.
    while (!mAcks.empty() && mPacketCommands < 255 && fits(mAcks.front().size())) {
        addToPacket(mAcks.front());
        mAcks.pop_front();
    }

    for (const UdpCommand& sent : mSent) {
        // firstSendTime survives resends, so this limits the total wait for one command. The
        // return is needed because timeOut has replaced the packet being built.
        if (elapsed(mLocalTime, sent.firstSendTime) > mDisconnectTimeout) {
            timeOut();
            return;
        }
    }
    for (auto it = mSent.begin(); it != mSent.end(); ++it) {
        if (elapsed(mLocalTime, it->lastSendTime) <= it->resendTimeout)
            continue;
        // With a limit of 5 a command goes out six times, the original and five resends; when the
        // next one falls due the connection times out.
        if (it->sendCount > mMaxResends) {
            timeOut();
            return;
        }
        // Goes to the front of its channel, ahead of newer commands, and addToPacket puts it back
        // into mSent. The erase invalidates the iterator, so the loop ends here and other due
        // commands wait for later calls.
        UdpCommand again = std::move(*it);
        mSent.erase(it);
        if (UdpChannel* channel = channelFor(again.channel))
            channel->outgoingReliable.push_front(std::move(again));
        break;
    }

    const auto drain = [&](std::deque<UdpCommand>& queue) {
        // Stops at the first command that does not fit instead of trying smaller ones behind it,
        // which keeps the queue in order.
        while (!queue.empty() && mPacketCommands < 255 && fits(queue.front().size())) {
            addToPacket(queue.front());
            queue.pop_front();
        }
    };
    // The system channel comes first, so the handshake and pings are not held up by user data. The
    // loop after it leaves out the last channel for that reason.
    drain(mChannels.back()->outgoingReliable);
    drain(mChannels.back()->outgoingUnreliable);
    for (std::size_t i = 0; i + 1 < mChannels.size(); ++i) {
        drain(mChannels[i]->outgoingReliable);
        drain(mChannels[i]->outgoingUnreliable);
    }

    // Pings only when nothing awaits an acknowledgement, since any reliable command in flight
    // tests the link as well.
    if (mState == CONNECTED && mSent.empty() && mPingInterval > 0
        && elapsed(mLocalTime, mLastAckTime) > mPingInterval) {
        bool queued = false;
        // A ping queued here misses the drain above and leaves with a later call; the check keeps
        // a second one from piling up if it is still waiting.
        for (const UdpCommand& waiting : mChannels.back()->outgoingReliable)
            queued = queued || waiting.type == UdpCommand::PING;
        if (!queued)
            queueSystem(UdpCommand(UdpCommand::PING, SYSTEM, UdpCommand::RELIABLE));
    }
    sendPacket();
}

// ---- receiving ---------------------------------------------------------------------------

void UdpPeer::onReceived(const unsigned char* data, int size, int error)
{
    if (error != 0) {
        report(StatusCode::INTERNAL_RECEIVE_EXCEPTION);
        return;
    }
    if (!data || size < PACKET_HEADER_SIZE || mChannels.empty())
        return;
    // Packets that do not carry this connection's challenge are ignored, such as late ones from an
    // earlier connection.
    if (static_cast<std::int32_t>(getInt32(data + 8)) != mChallenge)
        return;
    mLocalTime = localNow();
    mLastReceiveTime = now();
    mServerSentTime = getInt32(data + 4);
    const int count = data[3];
    std::size_t at = PACKET_HEADER_SIZE;
    for (int i = 0; i < count; ++i) {
        UdpCommand command;
        std::size_t length = 0;
        // A malformed command ends the packet, as the start of the next one is unknown. Commands
        // already handled stay in effect.
        if (!UdpCommand::read(data + at, static_cast<std::size_t>(size) - at, command, length))
            return;
        at += length;
        command.packetSentTime = mServerSentTime;
        handleCommand(std::move(command));
        // A DISCONNECT or its acknowledgement may have stopped the connection and freed the
        // channels.
        if (mState == DISCONNECTED || mChannels.empty())
            return;
    }
}

bool UdpPeer::validFragment(const UdpChannel& channel, const UdpCommand& fragment) const
{
    // Computed in 64 bits, because offset and length come from the network and their sum could
    // overflow an int. Keeping the end within totalLength is what lets joinFragments copy without
    // further checks.
    const std::int64_t end = std::int64_t(fragment.fragmentOffset) + std::int64_t(fragment.payload.size());
    if (fragment.fragmentCount <= 0 || fragment.fragmentNumber < 0 || fragment.fragmentNumber >= fragment.fragmentCount
        || fragment.totalLength <= 0 || fragment.totalLength > MAX_MESSAGE_SIZE
        || fragment.fragmentCount > fragment.totalLength || fragment.fragmentOffset < 0 || end > fragment.totalLength
        || std::int64_t(fragment.startSequence) + fragment.fragmentNumber != fragment.reliableSequence)
        return false;
    // The other fragments of its start number must tell the same count and total.
    const auto first = channel.incomingReliable.lower_bound(fragment.startSequence);
    // Capped at INT32_MAX so that the last number does not wrap when cast back to 32 bits.
    const auto last = channel.incomingReliable.upper_bound(
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(fragment.startSequence) + fragment.fragmentCount - 1,
                                                         INT32_MAX)));
    for (auto it = first; it != last; ++it) {
        const UdpCommand& other = it->second;
        if (other.type == UdpCommand::SEND_FRAGMENT && other.startSequence == fragment.startSequence
            && (other.fragmentCount != fragment.fragmentCount || other.totalLength != fragment.totalLength))
            return false;
    }
    return true;
}

void UdpPeer::handleCommand(UdpCommand&& command)
{
    UdpChannel* channel = channelFor(command.channel);
    if (!channel)
        return;
    if (command.type == UdpCommand::ACK) {
        onAck(command);
        return;
    }
    if (command.type == UdpCommand::SEND_UNRELIABLE && !command.reliable()) {
        // Drops a message that is older than what was already dispatched, one that is already
        // waiting, and one the channel has no room for. No acknowledgement is sent, so it is not
        // asked for again.
        if (command.reliableSequence < channel->incomingReliableSequence
            || command.unreliableSequence <= channel->incomingUnreliableSequence
            || channel->incomingUnreliable.count(command.unreliableSequence) || !channel->holds(command.payload.size()))
            return;
        if (channel->incomingUnreliable.size() == static_cast<std::size_t>(mWarningSizes[4]))
            report(StatusCode::QUEUE_INCOMING_UNRELIABLE_WARNING);
        channel->store(channel->incomingUnreliable, std::move(command));
        return;
    }
    if (command.reliable()) {
        // Seen means already dispatched or still waiting. Such a command is acknowledged again,
        // because the first acknowledgement may have been lost, but it is not stored twice.
        const bool seen = command.reliableSequence <= channel->incomingReliableSequence
            || channel->incomingReliable.count(command.reliableSequence);
        if (!seen && !channel->holds(command.payload.size()))
            return;   // unacknowledged: the server sends it again
        queueAck(command);
        if (seen)
            return;
    }
    switch (command.type) {
    case UdpCommand::VERIFY_CONNECT:
        if (mState == CONNECTING) {
            // The first byte is the high one: 0x01 and 0x02 give 258.
            if (mPeerId == -1 && command.payload.size() >= 2)
                mPeerId = static_cast<short>((command.payload[0] << 8) | command.payload[1]);
            UdpCommand init(UdpCommand::SEND_RELIABLE, SYSTEM, UdpCommand::RELIABLE);
            init.payload.assign(mInit, mInit + INIT_SIZE);
            queueSystem(std::move(init));
            mState = CONNECTED;
        }
        break;
    case UdpCommand::DISCONNECT: {
        const unsigned char reason = command.reserved;
        // Frees the channel that the local pointer refers to, so this case must return and not go
        // on to the store below.
        stopConnection();
        report(reason == 1 ? StatusCode::DISCONNECT_BY_SERVER_LOGIC
                           : reason == 3 ? StatusCode::DISCONNECT_BY_SERVER_USER_LIMIT
                                         : StatusCode::DISCONNECT_BY_SERVER);
        return;
    }
    case UdpCommand::SEND_RELIABLE:
        break;
    case UdpCommand::SEND_FRAGMENT:
        // A refused fragment has already been acknowledged and will not come again. It is stored
        // as a placeholder, since a missing number would block the channel for good.
        if (mState != CONNECTED || !validFragment(*channel, command))
            command.type = 0;
        break;
    default:
        // Holds its number in the sequence; nothing to deliver.
        command.type = 0;
        break;
    }
    if (!command.reliable())
        return;
    if (command.type == 0)
        command.payload.clear();
    if (channel->incomingReliable.size() == static_cast<std::size_t>(mWarningSizes[3]))
        report(StatusCode::QUEUE_INCOMING_RELIABLE_WARNING);
    channel->store(channel->incomingReliable, std::move(command));
}

void UdpPeer::onAck(const UdpCommand& ack)
{
    if (ack.payload.size() < 8)
        return;
    const std::int32_t number = static_cast<std::int32_t>(getInt32(ack.payload.data()));
    const std::uint32_t sentTime = getInt32(ack.payload.data() + 4);
    const UdpChannel* channel = channelFor(ack.channel);
    // Numbers are counted per channel, so both must match. Comparing channel pointers lets either
    // system channel number match the other.
    const auto found = std::find_if(mSent.begin(), mSent.end(), [&](const UdpCommand& sent) {
        return sent.reliableSequence == number && channelFor(sent.channel) == channel;
    });
    if (found == mSent.end())
        return;
    // Moved out before the erase, as the type is still needed below, even after stopConnection has
    // cleared mSent.
    const UdpCommand acked = std::move(*found);
    mSent.erase(found);
    mLastAckTime = mLocalTime;
    // Measured from the time echoed by the server, so for a resent command it refers to the packet
    // that was answered. It is negative if the echoed time lies ahead of the local one.
    const int measured = elapsed(mLocalTime, sentTime);
    switch (acked.type) {
    case UdpCommand::TIME_REQUEST:
        // An answer slower than the usual round trip would blur the offset, so it is asked for
        // again, up to the repeat limit; after that the slow one is accepted.
        if (measured > mRoundTripTime && mTimeRequestRepeats < MAX_TIME_REQUEST_REPEATS) {
            ++mTimeRequestRepeats;
            fetchServerTimestamp();
        } else if (measured >= 0) {
            mTimeRequestRepeats = 0;
            // Assumes the way back took half the round trip: server time 10000, measured 80 and a
            // local clock of 4000 give 10040 - 4000 = 6040.
            mServerTimeOffset = static_cast<int>(ack.packetSentTime + static_cast<std::uint32_t>(measured / 2) - now());
            mServerTimeOffsetKnown = true;
        }
        break;
    case UdpCommand::CONNECT:
        // The first sample is taken as it is, with no earlier average to blend it into.
        if (measured >= 0)
            mRoundTripTime = measured;
        break;
    default:
        updateRoundTripTime(measured);
        if (acked.type == UdpCommand::DISCONNECT && mState == DISCONNECTING) {
            stopConnection();
            report(StatusCode::DISCONNECT);
        }
        break;
    }
}

// ---- dispatching -----------------------------------------------------------------------

UdpPeer::Assembly UdpPeer::joinFragments(UdpChannel& channel, std::vector<unsigned char>& message)
{
    const UdpCommand& first = channel.incomingReliable.begin()->second;
    const std::int32_t start = first.startSequence;
    const std::int32_t count = first.fragmentCount;
    const std::int64_t lastNumber = std::int64_t(start) + count - 1;
    if (lastNumber > INT32_MAX)
        return BROKEN;
    // The range covers the numbers of this message only. With start 7 and count 3 it ends after 9;
    // if just 7 and 9 are there, two are present and the result is WAITING.
    const auto end = channel.incomingReliable.upper_bound(static_cast<std::int32_t>(lastNumber));
    std::int32_t present = 0;
    for (auto it = channel.incomingReliable.begin(); it != end; ++it) {
        if (it->second.type != UdpCommand::SEND_FRAGMENT || it->second.startSequence != start)
            return BROKEN;
        ++present;
    }
    if (present != count)
        return WAITING;
    message.assign(static_cast<std::size_t>(first.totalLength), 0);
    for (auto it = channel.incomingReliable.begin(); it != end;) {
        const UdpCommand& fragment = it->second;
        std::copy(fragment.payload.begin(), fragment.payload.end(),
                  message.begin() + static_cast<std::ptrdiff_t>(fragment.fragmentOffset));
        // Steps on before erasing, as the erase invalidates the iterator of the removed entry.
        auto done = it++;
        channel.erase(channel.incomingReliable, done);
    }
    // Jumps over all the fragment numbers at once, so the next expected command is the one after
    // the last fragment.
    channel.incomingReliableSequence = static_cast<std::int32_t>(lastNumber);
    return JOINED;
}

bool UdpPeer::deliver(const std::vector<unsigned char>& message)
{
    return dispatchMessage(message.data(), static_cast<int>(message.size()));
}

bool UdpPeer::dispatchIncomingCommands()
{
    for (std::size_t i = 0; i < mChannels.size(); ++i) {
        UdpChannel& channel = *mChannels[i];
        if (!channel.incomingUnreliable.empty()) {
            auto first = channel.incomingUnreliable.begin();
            // A message sent after reliable number 4 waits while the channel is still at 3.
            if (first->second.reliableSequence <= channel.incomingReliableSequence) {
                // Must be read before take removes the entry. Unreliable messages with a lower
                // number that arrive later are then dropped in handleCommand.
                channel.incomingUnreliableSequence = first->first;
                const std::vector<unsigned char> message = channel.take(channel.incomingUnreliable, first);
                return deliver(message);
            }
        }
        while (!channel.incomingReliable.empty()) {
            auto first = channel.incomingReliable.begin();
            if (first->first <= channel.incomingReliableSequence) {
                channel.erase(channel.incomingReliable, first);
                continue;
            }
            if (std::int64_t(first->first) != std::int64_t(channel.incomingReliableSequence) + 1)
                return false;
            UdpCommand& command = first->second;
            if (command.type == UdpCommand::SEND_FRAGMENT && command.fragmentNumber == 0) {
                std::vector<unsigned char> message;
                // Nothing is erased unless the result is JOINED, so first and command stay valid
                // for the BROKEN case, which goes on below and uses up this one number.
                const Assembly assembly = joinFragments(channel, message);
                if (assembly == JOINED)
                    return deliver(message);
                if (assembly == WAITING)
                    return false;
            }
            channel.incomingReliableSequence = first->first;
            if (command.type != UdpCommand::SEND_RELIABLE) {
                // A placeholder, a fragment whose first one is gone, or a
                // first fragment whose others can never be joined.
                channel.erase(channel.incomingReliable, first);
                continue;
            }
            // Takes the message out and advances the number before delivery, so no channel data is
            // touched once deliver has been called.
            const std::vector<unsigned char> message = channel.take(channel.incomingReliable, first);
            return deliver(message);
        }
    }
    return false;
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
