// The realtime peer over UDP against the room server's UDP side on 127.0.0.1:
// the handshake, sizes, order, time-outs and malformed packets.

#include "BeamPeer.h"
#include "Internal/UdpConnect.h"
#include "Internal/UdpPeer.h"
#include "JString.h"
#include "RequestMessage.h"
#include "StatusCode.h"
#include "ValueObject.h"
#include "support/ManualClock.h"
#include "support/RoomServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Relay;
using namespace Relay::Beam;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Keeps what the peer reports, in the order reported, for the tests to compare afterwards. Of an
// event it keeps just the code, so the tests give each event they send a code that tells it apart;
// debug output is thrown away.
class Recorder : public BeamListener {
public:
    void onDebugOutput(int, const Common::JString&) override {}
    void onOperationResponse(const ResponseMessage& response) override { responses.push_back(response); }
    void onStatusChanged(int code) override { codes.push_back(code); }
    void onEvent(const EventMessage& event) override { events.push_back(event.getCode()); }

    // Looks through the whole history since the recorder was made, so a code reported once stays
    // seen. A test that needs "exactly once" counts in codes itself.
    bool saw(int code) const { return std::count(codes.begin(), codes.end(), code) > 0; }

    std::vector<int> codes;
    std::vector<ResponseMessage> responses;
    std::vector<int> events;
};

// Opens the transport behind the peer, so that a test can read values such as the peer id which
// the handshake sets there.
class TestPeer : public BeamPeer {
public:
    using BeamPeer::BeamPeer;
    // The cast is unchecked: it holds only for a peer built with ConnectionProtocol::UDP, as each
    // one in these tests is.
    Internal::UdpPeer& udp() { return static_cast<Internal::UdpPeer&>(*getTransport()); }
};

// Most significant byte first, the order get32 reads back: 1155 (0x483) becomes 00 00 04 83.
void put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads four bytes from p without a length check; the caller makes sure that they exist. The casts
// come before the shifts because a byte is promoted to a signed int, which a set top bit shifted
// by 24 would overflow.
std::uint32_t get32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A command as the wire has it; length -1 is the true length.
Bytes command(std::uint8_t type, std::uint8_t channel, std::uint8_t flags, std::uint32_t sequence,
              const std::vector<std::uint32_t>& fields, const Bytes& payload, long length = -1)
{
    // Every command opens with the same 12 bytes: type, channel, flags, a reserved byte, then
    // length and sequence number of four bytes each. Fields and payload follow.
    Bytes out{type, channel, flags, 4};
    // The length counts the header too: an unreliable event with one field and five payload bytes
    // gives 12 + 4 + 5 = 21. Passing a length changes only this number, never the bytes that
    // follow, which is how the malformed cases make a command lie about its size.
    put32(out, static_cast<std::uint32_t>(length >= 0 ? length : 12 + 4 * fields.size() + payload.size()));
    put32(out, sequence);
    for (std::uint32_t field : fields)
        put32(out, field);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The smallest event message the tests use, five bytes with the code in the third. Fragment tests
// rely on that size when they give 5 as the total.
Bytes event(std::uint8_t code)
{
    return {0xF3, 0x04, code, 0x00, 0x00};
}

Bytes reliableEvent(std::uint8_t channel, std::uint32_t sequence, std::uint8_t code)
{
    return command(6, channel, 1, sequence, {}, event(code));
}

// The reliable sequence stays 0, and the command's own unreliable number travels as the one extra
// field in front of the message.
Bytes unreliableEvent(std::uint8_t channel, std::uint32_t unreliable, std::uint8_t code)
{
    return command(7, channel, 0, 0, {unreliable}, event(code));
}

// start, count, number, total, offset
Bytes fragment(std::uint8_t channel, std::uint32_t sequence, std::vector<std::uint32_t> fields, const Bytes& payload)
{
    return command(8, channel, 1, sequence, fields, payload);
}

// Builds a datagram as the server would send it: a 12-byte header with the peer id, a flags byte,
// the command count, the time and the challenge, then the commands back to back. A count that is
// given replaces the true one, so a header can promise more commands than follow.
Bytes packet(std::uint32_t challenge, const std::vector<Bytes>& commands, int count = -1)
{
    Bytes out{0x40, 0x01, 0x00, static_cast<std::uint8_t>(count >= 0 ? count : static_cast<int>(commands.size()))};
    put32(out, 0);
    put32(out, challenge);
    for (const Bytes& c : commands)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

struct Command {
    std::uint8_t type, channel, flags, reserved;
    std::uint32_t sequence;
    Bytes rest;   // the fields behind the 12-byte header and the payload
};

// Takes a datagram apart for the checks and stops at the first command that does not fit, keeping
// those before it. A datagram shorter than its own header gives an empty list.
std::vector<Command> commandsOf(const Bytes& datagram)
{
    std::vector<Command> out;
    std::size_t at = 12;
    // The test for 12 bytes comes first because the subtraction behind it is unsigned. Later
    // rounds cannot underflow either: a length is accepted only if it is at most what is left, so
    // at never passes the end.
    for (int i = 0; datagram.size() >= 12 && i < datagram[3] && datagram.size() - at >= 12; ++i) {
        const std::uint32_t length = get32(&datagram[at + 4]);
        // A length below 12 would not even cover the header, and 0 would leave at standing still.
        if (length < 12 || length > datagram.size() - at)
            break;
        out.push_back({datagram[at], datagram[at + 1], datagram[at + 2], datagram[at + 3], get32(&datagram[at + 8]),
                       Bytes(datagram.begin() + static_cast<std::ptrdiff_t>(at + 12),
                             datagram.begin() + static_cast<std::ptrdiff_t>(at + length))});
        at += length;
    }
    return out;
}

// An operation whose whole message (envelope included) is size bytes: one
// byte-array parameter.
RequestMessage sized(std::size_t size, std::uint8_t fill = 0x5A)
{
    RequestMessage::Parameters parameters;
    // The envelope and the parameter's own header take 11 bytes, so size must be at least 11. For
    // a message of 1155 bytes the array holds 1144.
    const Bytes content(size - 11, fill);
    parameters.put(1, Common::Object(content.data(), static_cast<int>(content.size())));
    return RequestMessage(100, parameters);
}

// A value without data gives an empty vector, which then fails the comparison in the test instead
// of reading through a null pointer.
Bytes bytesOf(const Common::Object& value)
{
    const auto* data = static_cast<const std::uint8_t*>(value.getData());
    return data ? Bytes(data, data + value.getSizes()[0]) : Bytes();
}

// Gives each test its own recording server and a UDP peer that is not yet connected. The peer does
// nothing by itself: it moves on when a test services it, so the tests wait through serviceUntil
// and not by sleeping.
class RelayUdpPeer : public ::testing::Test {
protected:
    // Services the peer about once a millisecond until done holds, and returns false when ms have
    // gone by. With dispatch false the peer still receives, but keeps what it received in its
    // queue, which lets a test look at the state in between.
    bool serviceUntil(const std::function<bool()>& done, int ms = 5000, bool dispatch = true)
    {
        // The deadline runs on the real steady clock and not on a ManualClock, so a wait still
        // ends in a test that holds the peer's clock still.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // done is asked before the first service call, so a condition that already holds returns
        // without touching the peer.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            peer.service(dispatch);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Used before checking that something did not happen: the condition never holds, so the peer
    // is serviced for the full time and a late packet gets its chance to show up.
    void serviceFor(int ms) { serviceUntil([] { return false; }, ms); }
    // Returns void because the ASSERT macros leave the function with a plain return. They end this
    // helper, not the test that called it.
    void connect()
    {
        ASSERT_TRUE(peer.connect(Common::JString(server.udpMasterAddress().c_str())));
        ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::CONNECT); })) << "no 1024";
        ASSERT_EQ(peer.getPeerState(), PeerState::CONNECTED);
    }
    // The server records both directions in one list; this keeps the client's datagrams in
    // recorded order, resends included.
    std::vector<Bytes> fromClient() const
    {
        std::vector<Bytes> out;
        for (const auto& d : server.datagrams())
            if (!d.fromServer)
                out.push_back(d.bytes);
        return out;
    }
    // Flattens the client's datagrams into one list of commands of a type, in the order sent. A
    // command sent twice is in it twice, which the resend tests count on.
    std::vector<Command> clientCommands(std::uint8_t type) const
    {
        std::vector<Command> out;
        for (const Bytes& d : fromClient())
            for (const Command& c : commandsOf(d))
                if (c.type == type)
                    out.push_back(c);
        return out;
    }
    // The challenge stands at bytes 8 to 11 of every header, so the first datagram, the connect,
    // already has it. at(0) throws if the peer has sent nothing yet.
    std::uint32_t challenge() const { return get32(fromClient().at(0).data() + 8); }
    // How often the client acknowledged that number on that channel.
    int acks(std::uint8_t channel, std::uint32_t sequence) const
    {
        // An acknowledgement names the number it confirms in the first four bytes behind its
        // header, while the channel is the one in the header.
        int count = 0;
        for (const Command& c : clientCommands(1))
            count += c.channel == channel && c.rest.size() >= 4 && get32(c.rest.data()) == sequence;
        return count;
    }

    // Declared in this order so that the peer, which reports to the listener, is destroyed first
    // and the server last.
    RoomServer server{RoomServer::recording()};
    Recorder listener;
    TestPeer peer{listener, ConnectionProtocol::UDP};
};

} // namespace

// ---- handshake ---------------------------------------------------------------------

TEST_F(RelayUdpPeer, HandshakeConnectVerifyInitAnd1024)
{
    // The clock value at connect returns as the challenge, A1 B2 C3 D4, in the expected bytes
    // below. Without a fixed clock the datagram could not be compared byte for byte.
    ManualClock clock(0xA1B2C3D4u);
    ASSERT_TRUE(peer.connect(Common::JString(server.udpMasterAddress().c_str())));
    // Received, not dispatched: verify connect has made the state 3, the init answer waits.
    ASSERT_TRUE(serviceUntil([&] { return server.messageCount() >= 1 && peer.getQueuedIncomingCommands() >= 2; }, 5000,
                             false));
    EXPECT_EQ(peer.getPeerState(), PeerState::INITIALIZING_APPLICATION);
    EXPECT_FALSE(listener.saw(StatusCode::CONNECT));
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::CONNECT); }));
    EXPECT_EQ(peer.getPeerState(), PeerState::CONNECTED);
    EXPECT_EQ(std::count(listener.codes.begin(), listener.codes.end(), StatusCode::CONNECT), 1);

    // Header and command header of the connect. The peer id is still FF FF, the time is 0 because
    // it counts from the connect, and the length 0x2C is 44: 12 bytes of header and the 32 of
    // payload that follow.
    Bytes connect{0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA1, 0xB2, 0xC3, 0xD4,
                  0x02, 0xFF, 0x01, 0x04, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x01};
    const Bytes payload{0, 0, 0x04, 0xB0, 0, 0, 0x80, 0, 0, 0, 0, 20, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0x88, 0, 0, 0, 0x13};
    connect.insert(connect.end(), payload.begin(), payload.end());
    const auto sent = fromClient();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], connect);

    EXPECT_EQ(peer.udp().getPeerId(), 0x4001) << "from verify connect";
    // From the second datagram on the client writes the id it was given into its header, in place
    // of FF FF.
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 2), (Bytes{0x40, 0x01}));
    Bytes init{0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x02, 0x05, 0x07, 'L', 'i', 't', 'e'};
    // The 13 bytes written out are followed by zeros up to the fixed size of 41.
    init.resize(41, 0);
    EXPECT_EQ(server.messages().at(0).frame, init);
    const auto inits = clientCommands(6);
    ASSERT_FALSE(inits.empty());
    EXPECT_EQ(inits[0].channel, 255);
    EXPECT_EQ(inits[0].sequence, 2u) << "behind the connect on the system channel";
    EXPECT_EQ(peer.udp().getSentCountAllowance(), 5);

    // The time request asked with the init answer goes on channel number 20,
    // numbered on the system channel.
    ASSERT_TRUE(serviceUntil([&] { return !clientCommands(12).empty(); }));
    // The connect took number 1 and the init number 2 on the system channel, hence 3 for this
    // request, although its header names channel 20.
    const Command time = clientCommands(12).at(0);
    EXPECT_EQ(time.channel, 20);
    EXPECT_EQ(time.flags, 1);
    EXPECT_EQ(time.sequence, 3u);
}

// The first packet differs from the real challenge in a single bit. It is sent first, so by the
// time event 2 arrives an accepted event 1 would have been seen too.
TEST_F(RelayUdpPeer, APacketWithAnotherChallengeIsIgnored)
{
    connect();
    server.sendRaw(packet(challenge() ^ 1u, {unreliableEvent(0, 1, 1)}));
    server.sendRaw(packet(challenge(), {unreliableEvent(0, 2, 2)}));
    ASSERT_TRUE(serviceUntil([&] { return !listener.events.empty(); }));
    serviceFor(20);
    EXPECT_EQ(listener.events, (std::vector<int>{2}));
}

// ---- sizes ---------------------------------------------------------------------------

TEST_F(RelayUdpPeer, MessagesAreCutInto1155ByteFragmentsFrom1156BytesOn)
{
    // The cases sit on both sides of the limit. 5000 bytes give four full fragments, 4 * 1155 =
    // 4620, and a last one of 380.
    const struct {
        std::size_t size;
        std::vector<std::size_t> fragments;   // empty: one reliable command
    } cases[] = {
        {1155, {}},
        {1156, {1155, 1}},
        {5000, {1155, 1155, 1155, 1155, 380}},
    };
    connect();
    // Another fill byte for each size, so that an echo or a frame left over from the case before
    // cannot pass for this one.
    std::uint8_t fill = 1;
    for (const auto& c : cases) {
        // The server's record grows over the whole connection. These counts mark where this case
        // begins, and the erase calls below cut off what came earlier, such as the init.
        const std::size_t before6 = clientCommands(6).size();
        const std::size_t before8 = clientCommands(8).size();
        listener.responses.clear();
        ASSERT_TRUE(peer.opCustom(sized(c.size, fill), true));
        ASSERT_TRUE(serviceUntil([&] { return !listener.responses.empty(); })) << c.size;

        const Bytes sentMessage = server.messages().back().frame;
        EXPECT_EQ(sentMessage.size(), c.size);
        EXPECT_EQ(sentMessage.back(), fill);
        // The echo came back whole (the server cuts it too).
        EXPECT_EQ(bytesOf(listener.responses[0].getParameterForCode(1)), Bytes(c.size - 11, fill)) << c.size;

        auto reliable = clientCommands(6);
        auto fragments = clientCommands(8);
        reliable.erase(reliable.begin(), reliable.begin() + static_cast<std::ptrdiff_t>(before6));
        fragments.erase(fragments.begin(), fragments.begin() + static_cast<std::ptrdiff_t>(before8));
        if (c.fragments.empty()) {
            ASSERT_EQ(reliable.size(), 1u);
            EXPECT_TRUE(fragments.empty());
            EXPECT_EQ(reliable[0].rest, sentMessage);
            EXPECT_EQ(reliable[0].channel, 0);
        } else {
            EXPECT_TRUE(reliable.empty());
            ASSERT_EQ(fragments.size(), c.fragments.size()) << c.size;
            std::uint32_t offset = 0;
            for (std::size_t i = 0; i < fragments.size(); ++i) {
                const Command& f = fragments[i];
                // The rest of a fragment is its five fields, 20 bytes, and its slice of the
                // message.
                ASSERT_EQ(f.rest.size(), 20 + c.fragments[i]);
                EXPECT_EQ(get32(&f.rest[0]), fragments[0].sequence) << "start number";
                // Each fragment takes a sequence number of its own, so a message in five pieces
                // uses five numbers of the channel, all naming the first as their start.
                EXPECT_EQ(f.sequence, fragments[0].sequence + i);
                EXPECT_EQ(get32(&f.rest[4]), c.fragments.size());
                EXPECT_EQ(get32(&f.rest[8]), i);
                EXPECT_EQ(get32(&f.rest[12]), c.size);
                // Offsets count bytes of the whole message: for 5000 bytes they are 0, 1155, 2310,
                // 3465 and 4620.
                EXPECT_EQ(get32(&f.rest[16]), offset);
                offset += static_cast<std::uint32_t>(c.fragments[i]);
            }
        }
        ++fill;
    }
}

// ---- order -----------------------------------------------------------------------------

TEST_F(RelayUdpPeer, AReliableCommandWaitsForTheOneBeforeItAndARepeatIsDroppedButAcknowledged)
{
    connect();
    const std::uint32_t mine = challenge();
    std::vector<Bytes> first;
    for (std::uint8_t n = 1; n <= 5; ++n)
        first.push_back(reliableEvent(3, n, n));
    server.sendRaw(packet(mine, first));
    ASSERT_TRUE(serviceUntil([&] { return listener.events.size() == 5; }));

    server.sendRaw(packet(mine, {reliableEvent(3, 7, 7)}));
    // A command that arrives early is acknowledged on arrival, not on delivery; otherwise the
    // server would go on sending 7 while it waits for 6.
    ASSERT_TRUE(serviceUntil([&] { return acks(3, 7) == 1; }));
    serviceFor(20);
    EXPECT_EQ(listener.events.size(), 5u) << "7 waits for 6";
    EXPECT_EQ(peer.getQueuedIncomingCommands(), 1);

    // Filling the gap releases both 6 and the waiting 7, which takes the count from five to seven.
    server.sendRaw(packet(mine, {reliableEvent(3, 6, 6)}));
    ASSERT_TRUE(serviceUntil([&] { return listener.events.size() == 7; }));
    // The repeat has the old number but code 66, so a second delivery would show in the event list
    // instead of looking like the first.
    server.sendRaw(packet(mine, {reliableEvent(3, 6, 66)}));
    ASSERT_TRUE(serviceUntil([&] { return acks(3, 6) == 2; })) << "the repeat is acknowledged too";
    serviceFor(20);
    EXPECT_EQ(listener.events, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(peer.getQueuedIncomingCommands(), 0);
}

// Two messages on channel 3 share the reliable number 0, since nothing reliable went out there
// before, and take the unreliable numbers 1 and 2.
TEST_F(RelayUdpPeer, AnUnreliableMessageIsNumberedAndSentOnItsChannel)
{
    connect();
    ASSERT_TRUE(peer.opCustom(RequestMessage(101, {}), false, 3));
    ASSERT_TRUE(peer.opCustom(RequestMessage(102, {}), false, 3));
    EXPECT_EQ(peer.getQueuedOutgoingCommands(), 2);
    ASSERT_TRUE(serviceUntil([&] { return clientCommands(7).size() == 2; }));
    const auto sent = clientCommands(7);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sent[i].channel, 3);
        EXPECT_EQ(sent[i].flags, 0);
        EXPECT_EQ(sent[i].sequence, 0u) << "the channel's reliable number";
        EXPECT_EQ(get32(sent[i].rest.data()), i + 1) << "its own unreliable number";
        // Skips the four bytes of the unreliable number; the operation code is the third byte of
        // the message behind them.
        EXPECT_EQ(sent[i].rest[4 + 2], 101 + i);
    }
    EXPECT_EQ(peer.getQueuedOutgoingCommands(), 0);
}

// ---- time-outs --------------------------------------------------------------------------

TEST_F(RelayUdpPeer, AnUnacknowledgedCommandEndsTheConnectionAfterItsSixthSend)
{
    // The send times below fit a time-out of 300 ms that doubles and must be exceeded, seen in
    // steps of 100 ms: 300 gives 400, 600 more gives 1100. The sixth send, at 9800, then waits
    // 9600 and ends at 19500. With a limit of 10000 the first step beyond it, 10100, comes sooner.
    const struct {
        int disconnectTimeout;
        std::uint32_t start;    // the clock at connect
        std::uint32_t endsAt;   // ms after connect
    } cases[] = {
        {10000, 5000, 10100},         // first sent longer ago than the disconnect time-out
        {60000, 5000, 19500},         // the sixth send's time-out passed
        {60000, 0xFFFFF000u, 19500},  // the clock wraps on the way
    };
    // The server still records what arrives but answers nothing, so the connect stays
    // unacknowledged in each case.
    server.setSilent(true);
    for (const auto& c : cases) {
        ManualClock clock(c.start);
        Recorder recorder;
        TestPeer silent(recorder, ConnectionProtocol::UDP);
        silent.setDisconnectTimeout(c.disconnectTimeout);
        // All cases share one server, so the record already holds the datagrams of the earlier
        // ones.
        const std::size_t before = server.datagrams().size();
        ASSERT_TRUE(silent.connect(Common::JString(server.udpMasterAddress().c_str())));
        // At most 400 steps of 100 ms, 40 seconds on the manual clock, well past the latest
        // expected end. No real time is waited for.
        for (int step = 0; step < 400 && !recorder.saw(StatusCode::TIMEOUT_DISCONNECT); ++step) {
            silent.service();
            clock.advance(100);
        }
        ASSERT_TRUE(recorder.saw(StatusCode::TIMEOUT_DISCONNECT));
        // The loop moves the clock once more after the service call that reported the time-out, so
        // that step is taken off. The subtraction is unsigned and stays right when the clock
        // wraps, which in the third case happens 4096 ms after the start.
        EXPECT_EQ(clock.now() - 100 - c.start, c.endsAt);
        // The reason comes before the plain disconnect, and both are reported.
        EXPECT_EQ(recorder.codes, (std::vector<int>{StatusCode::TIMEOUT_DISCONNECT, StatusCode::DISCONNECT}));
        EXPECT_EQ(silent.getPeerState(), PeerState::DISCONNECTED);

        // The six sends, each time-out doubled, then the word that it timed out.
        std::vector<std::uint32_t> sendTimes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<RoomServer::Datagram> seen;
        // The peer ran through its steps without real pauses, so the server may still be
        // recording. This waits until the last datagram is the closing notice, a command of type
        // 4, or five seconds have passed.
        for (;;) {
            const auto all = server.datagrams();
            seen.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            const bool last = !seen.empty() && commandsOf(seen.back().bytes).at(0).type == 4;
            if (last || std::chrono::steady_clock::now() > end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(seen.size(), 7u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(commandsOf(seen[i].bytes).at(0).type, 2);
            sendTimes.push_back(get32(seen[i].bytes.data() + 4));
        }
        // Read from the time in each header, which counts from the connect. That is why the list
        // is the same for each start value, the wrapping one included.
        EXPECT_EQ(sendTimes, (std::vector<std::uint32_t>{0, 400, 1100, 2400, 4900, 9800}));
        const Command notice = commandsOf(seen[6].bytes).at(0);
        EXPECT_EQ(notice.flags, 2);
        EXPECT_EQ(notice.reserved, 2);
    }
}

// Three overdue commands must leave in three separate datagrams, not in one burst. The clock
// stands still until the test moves it, so none of them is sent again before that.
TEST_F(RelayUdpPeer, OneCommandIsSentAgainPerSendAtMost)
{
    ManualClock clock;
    connect();
    // The time request has to be out and answered before the server goes silent, or it would be
    // resent among the commands under test.
    ASSERT_TRUE(serviceUntil([&] { return !clientCommands(12).empty(); }));
    serviceFor(20);
    server.setSilent(true);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peer.opCustom(RequestMessage(static_cast<unsigned char>(110 + i), {}), true));
    ASSERT_TRUE(serviceUntil([&] { return clientCommands(6).size() == 4; })) << "the init and the three";
    const std::size_t before = fromClient().size();
    // Makes all three operations overdue at the same moment, the case in which they could be
    // packed together.
    clock.advance(1000);
    ASSERT_TRUE(serviceUntil([&] { return clientCommands(6).size() == 7; }));
    const auto after = fromClient();
    std::vector<std::uint32_t> resent;
    for (std::size_t i = before; i < after.size(); ++i) {
        int messages = 0;
        for (const Command& c : commandsOf(after[i]))
            if (c.type == 6) {
                ++messages;
                resent.push_back(c.sequence);
            }
        EXPECT_LE(messages, 1) << "datagram " << i;
    }
    // The operations are the first reliable commands on channel 0, so they hold the numbers 1 to
    // 3.
    EXPECT_EQ(resent, (std::vector<std::uint32_t>{1, 2, 3})) << "in the order first sent";
}

// With the server silent, the peer has to stay in DISCONNECTING after its command has left. The
// resend, which is answered, is what ends the connection.
TEST_F(RelayUdpPeer, DisconnectWaitsForItsAcknowledgementThenReports1025)
{
    ManualClock clock;
    connect();
    server.setSilent(true);
    peer.disconnect();
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTING);
    ASSERT_TRUE(serviceUntil([&] { return !clientCommands(4).empty(); }));
    serviceFor(30);
    EXPECT_FALSE(listener.saw(StatusCode::DISCONNECT)) << "not before the acknowledgement";
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTING);

    server.setSilent(false);
    clock.advance(400);   // the disconnect goes out again and is acknowledged
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::DISCONNECT); }));
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
    EXPECT_FALSE(listener.saw(StatusCode::TIMEOUT_DISCONNECT));
    EXPECT_EQ(std::count(listener.codes.begin(), listener.codes.end(), StatusCode::DISCONNECT), 1);
    const auto disconnects = clientCommands(4);
    ASSERT_EQ(disconnects.size(), 2u);
    EXPECT_EQ(disconnects[0].flags, 1);
    // The resend keeps its number, so the server can tell it from a new command.
    EXPECT_EQ(disconnects[0].sequence, disconnects[1].sequence);
}

// Reasons 1 and 3 have codes of their own; 0 and 2 stand for the rest, which share
// DISCONNECT_BY_SERVER. Each case has a new client and recorder, as a connection ends once and
// codes seen are not forgotten.
TEST_F(RelayUdpPeer, TheServersDisconnectReasonChoosesTheCode)
{
    const struct {
        std::uint8_t reason;
        int code;
    } cases[] = {{1, StatusCode::DISCONNECT_BY_SERVER_LOGIC}, {3, StatusCode::DISCONNECT_BY_SERVER_USER_LIMIT},
                 {0, StatusCode::DISCONNECT_BY_SERVER},       {2, StatusCode::DISCONNECT_BY_SERVER}};
    for (const auto& c : cases) {
        Recorder recorder;
        TestPeer client(recorder, ConnectionProtocol::UDP);
        ASSERT_TRUE(client.connect(Common::JString(server.udpMasterAddress().c_str())));
        const auto serviceUntilCode = [&](int code) {
            for (int i = 0; i < 5000 && !recorder.saw(code); ++i) {
                client.service();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return recorder.saw(code);
        };
        ASSERT_TRUE(serviceUntilCode(StatusCode::CONNECT));
        server.disconnectUdpClients(c.reason);
        ASSERT_TRUE(serviceUntilCode(c.code)) << int(c.reason);
        EXPECT_EQ(client.getPeerState(), PeerState::DISCONNECTED);
    }
}

// ---- malformed packets --------------------------------------------------------------------

TEST_F(RelayUdpPeer, MalformedCommandsAreDroppedWithoutReadingPastTheDatagram)
{
    // The bad command lies between two good events. If its length cannot be used, or it is too
    // short for its fields, the rest of the datagram is dropped and only event 1 arrives. If its
    // size is sound and its content wrong, reading goes on behind it and event 2 arrives too. Code
    // 99 must not show up in either case.
    const struct {
        const char* what;
        Bytes middle;     // between two unreliable events
        int count;        // -1: the true count
        bool behind;      // the event behind it is read
    } cases[] = {
        {"command count too high", {}, 5, true},
        {"length shorter than the header", command(6, 0, 1, 1, {}, {}, 8), -1, false},
        {"length past the datagram", command(6, 0, 1, 1, {}, event(99), 5000), -1, false},
        {"unreliable command without its number", command(7, 0, 0, 0, {}, {}, 12), -1, false},
        {"fragment without its fields", command(8, 0, 1, 1, {1, 1}, {}, 20), -1, false},
        {"fragment number equal to the count", fragment(4, 1, {0, 1, 1, 5, 0}, event(99)), -1, true},
        {"fragment offset past the total", fragment(5, 1, {1, 1, 0, 5, 6}, event(99)), -1, true},
        {"fragment running past the total", fragment(6, 1, {1, 1, 0, 4, 0}, event(99)), -1, true},
        {"fragment total over 1 MiB", fragment(7, 1, {1, 1, 0, 2 << 20, 0}, event(99)), -1, true},
        {"fragment count above the total", fragment(8, 1, {1, 9, 0, 5, 0}, event(99)), -1, true},
        {"channel out of range", reliableEvent(21, 1, 99), -1, true},
    };
    connect();
    // The good events keep rising in number over the cases, 1 and 2, then 3 and 4, so that none
    // looks old on channel 0.
    std::uint32_t number = 1;
    for (const auto& c : cases) {
        listener.events.clear();
        std::vector<Bytes> commands{unreliableEvent(0, number, 1)};
        if (!c.middle.empty())
            commands.push_back(c.middle);
        commands.push_back(unreliableEvent(0, number + 1, 2));
        number += 2;
        server.sendRaw(packet(challenge(), commands, c.count));
        ASSERT_TRUE(serviceUntil([&] { return !listener.events.empty(); })) << c.what;
        serviceFor(20);
        EXPECT_EQ(listener.events, c.behind ? (std::vector<int>{1, 2}) : (std::vector<int>{1})) << c.what;
        // A rejected fragment or command must not be left waiting in a queue either, and the
        // connection stays up.
        EXPECT_EQ(peer.getQueuedIncomingCommands(), 0) << c.what;
        EXPECT_EQ(peer.getPeerState(), PeerState::CONNECTED) << c.what;
    }
}

// Both pieces are acknowledged, the rejected one too, so its number counts as received. That is
// why the corrected piece with number 2 comes too late, and why number 3 can still be delivered
// past the two. If they were joined, event 9 would appear.
TEST_F(RelayUdpPeer, FragmentsThatDisagreeWithTheirFirstAreNotJoined)
{
    connect();
    const Bytes message{0xF3, 0x04, 0x09, 0x00, 0x00};
    // The second fragment claims another total: dropped, so the first waits.
    server.sendRaw(packet(challenge(), {fragment(2, 1, {1, 2, 0, 5, 0}, Bytes(message.begin(), message.begin() + 3)),
                                        fragment(2, 2, {1, 2, 1, 9, 3}, Bytes(message.begin() + 3, message.end()))}));
    ASSERT_TRUE(serviceUntil([&] { return acks(2, 2) == 1; }));
    serviceFor(20);
    EXPECT_TRUE(listener.events.empty());
    // The right one cannot take the number of the dropped one any more.
    server.sendRaw(packet(challenge(), {fragment(2, 2, {1, 2, 1, 5, 3}, Bytes(message.begin() + 3, message.end()))}));
    ASSERT_TRUE(serviceUntil([&] { return acks(2, 2) == 2; }));
    serviceFor(20);
    EXPECT_TRUE(listener.events.empty());
    // A whole message behind them on the same channel: the broken one does not stall it.
    server.sendRaw(packet(challenge(), {reliableEvent(2, 3, 10)}));
    ASSERT_TRUE(serviceUntil([&] { return !listener.events.empty(); }));
    EXPECT_EQ(listener.events, (std::vector<int>{10}));
}

// ---- a fake server on a bare socket ---------------------------------------------------

namespace {

// A datagram socket on 127.0.0.1 the test speaks for the server through.
class BareServer {
public:
    BareServer()
    {
        // Non-blocking, so that receive can empty the socket and return instead of waiting for the
        // next datagram.
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // The port stays 0, which lets the system choose a free one; getsockname then tells which,
        // for address().
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Asks for a 4 MiB receive buffer, so that bursts of acknowledgements are less likely to
        // be dropped; the system may grant less.
        int big = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    }
    ~BareServer() { ::close(m_fd); }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Every datagram waiting.
    std::vector<Bytes> receive()
    {
        // Each call also stores the sender's address, which send uses as its target. A test has to
        // receive from the client before it can send to it.
        std::vector<Bytes> out;
        std::uint8_t buffer[2048];
        socklen_t length = sizeof(m_client);
        // Ends when nothing is waiting, which recvfrom reports as -1 on this socket. A datagram
        // beyond 2048 bytes would be cut.
        for (ssize_t got; (got = ::recvfrom(m_fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&m_client),
                                            &length)) > 0;)
            out.emplace_back(buffer, buffer + got);
        return out;
    }
    void send(const Bytes& datagram)
    {
        ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_client),
                 sizeof(m_client));
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
    sockaddr_in m_client{};
};

} // namespace

// Connects the peer through the handshake the test plays; the peer's challenge.
std::uint32_t connectBare(BareServer& bare, TestPeer& peer, Recorder& listener)
{
    // EXPECT and not ASSERT, since the function returns a value. Callers check for 0, which stands
    // for a client that sent nothing.
    EXPECT_TRUE(peer.connect(Common::JString(bare.address().c_str())));
    std::vector<Bytes> got;
    for (int i = 0; i < 2000 && got.empty(); ++i) {
        peer.service();
        got = bare.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (got.empty())
        return 0;
    const std::uint32_t challenge = get32(got[0].data() + 8);
    // Verify connect and the init answer in one datagram, numbered 1 and 2 on channel 255. They
    // must be in that order, because the second is the answer to a step the first one opens.
    bare.send(packet(challenge, {command(3, 255, 1, 1, {}, Bytes(32, 0)), command(6, 255, 1, 2, {}, {0xF3, 0x01})}));
    for (int i = 0; i < 2000 && !listener.saw(StatusCode::CONNECT); ++i) {
        peer.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(listener.saw(StatusCode::CONNECT));
    // The time request asked with the init answer, acknowledged.
    bare.send(packet(challenge, {command(1, 20, 0, 3, {}, {0, 0, 0, 3, 0, 0, 0, 0})}));
    // Throws away what the client has sent so far, so that a test starts with an empty socket.
    bare.receive();
    return challenge;
}

// Each case fills one queue on a newly connected peer and counts the warning for it. Other codes
// may appear on the way, since filling one queue can pass through another; only the code of the
// case has to come exactly once.
TEST(RelayUdpPeerWarnings, EachQueueWarnsWhenItReachesOneHundred)
{
    using Setup = std::function<void(TestPeer&, BareServer&, std::uint32_t)>;
    const auto times = [](int count, const std::function<void(int)>& step) {
        for (int i = 0; i < count; ++i)
            step(i);
    };
    const struct {
        const char* what;
        int code;
        Setup setup;
    } cases[] = {
        {"outgoing reliable", StatusCode::QUEUE_OUTGOING_RELIABLE_WARNING,
         [&](TestPeer& peer, BareServer&, std::uint32_t) {
             times(100, [&](int) { peer.opCustom(RequestMessage(120, {}), true); });
         }},
        {"outgoing unreliable", StatusCode::QUEUE_OUTGOING_UNRELIABLE_WARNING,
         [&](TestPeer& peer, BareServer&, std::uint32_t) {
             times(100, [&](int) { peer.opCustom(RequestMessage(121, {}), false); });
         }},
        {"sent, unacknowledged", StatusCode::QUEUE_SENT_WARNING,
         [&](TestPeer& peer, BareServer&, std::uint32_t) {
             // Spread over channels 0 to 19, five on each. The service calls move them from the
             // outgoing queues to the sent one, where they stay because the bare server
             // acknowledges nothing.
             times(100, [&](int i) { peer.opCustom(RequestMessage(122, {}), true, static_cast<unsigned char>(i % 20)); });
             times(50, [&](int) {
                 peer.service();
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             });
         }},
        {"acknowledgements", StatusCode::QUEUE_OUTGOING_ACKS_WARNING,
         [&](TestPeer& peer, BareServer& bare, std::uint32_t challenge) {
             // Two datagrams of 50 commands: at 17 bytes each, with the packet header, that is 862
             // bytes, while all 100 in one would take 1712.
             for (std::uint32_t first = 1; first <= 100; first += 50) {
                 std::vector<Bytes> commands;
                 for (std::uint32_t n = first; n < first + 50; ++n)
                     commands.push_back(reliableEvent(1, n, 1));
                 bare.send(packet(challenge, commands));
             }
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             // One call has to take in both datagrams while no acknowledgement leaves, or the
             // queue would not reach 100.
             peer.serviceBasic();
         }},
        {"incoming reliable", StatusCode::QUEUE_INCOMING_RELIABLE_WARNING,
         [&](TestPeer& peer, BareServer& bare, std::uint32_t challenge) {
             // Starts at 2, so the missing number 1 keeps all 101 commands waiting. One more than
             // the threshold also shows that the warning is not repeated at 101.
             for (std::uint32_t n = 2; n <= 102; ++n)
                 bare.send(packet(challenge, {reliableEvent(1, n, 1)}));
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             times(20, [&](int) { peer.service(false); });
         }},
        {"incoming unreliable", StatusCode::QUEUE_INCOMING_UNRELIABLE_WARNING,
         [&](TestPeer& peer, BareServer& bare, std::uint32_t challenge) {
             // Nothing is dispatched here, so 101 events pile up though no number is missing.
             for (std::uint32_t n = 1; n <= 101; ++n)
                 bare.send(packet(challenge, {unreliableEvent(1, n, 1)}));
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             times(20, [&](int) { peer.service(false); });
         }},
    };
    for (const auto& c : cases) {
        BareServer bare;
        Recorder listener;
        TestPeer peer(listener, ConnectionProtocol::UDP);
        const std::uint32_t challenge = connectBare(bare, peer, listener);
        ASSERT_NE(challenge, 0u) << c.what;
        // Codes reported during the handshake are left out of the count.
        const std::size_t before = listener.codes.size();
        c.setup(peer, bare, challenge);
        const std::vector<int> codes(listener.codes.begin() + static_cast<std::ptrdiff_t>(before), listener.codes.end());
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), 1) << c.what;
    }
}

// Reliable commands behind a gap have to be kept, so the channel limits how many bytes may wait.
// Past the limit it drops without acknowledging, which leaves the sender free to send them again
// later.
TEST(RelayUdpPeerBound, AChannelHolding4MiBDropsFurtherCommandsUnacknowledged)
{
    BareServer bare;
    Recorder listener;
    TestPeer peer(listener, ConnectionProtocol::UDP);
    const std::uint32_t challenge = connectBare(bare, peer, listener);
    ASSERT_NE(challenge, 0u);

    // Number 1 never comes: 2, 3, ... wait, 1100 payload bytes each.
    const Bytes payload(1100, 0x11);
    // With 4 MiB this is 4194304 / 1100, rounded down to 3813. As the numbers start at 2, those
    // held are 2 to 3814 and the first one dropped is 3815, which is held + 2.
    const std::uint32_t held = static_cast<std::uint32_t>(Internal::UdpChannel::MAX_WAITING_BYTES / payload.size());
    const std::uint32_t last = held + 40;
    std::vector<bool> acked(last + 2, false);
    // Marks the numbers acknowledged on channel 6. Anything above last is passed over, which keeps
    // the index inside the vector.
    const auto collect = [&] {
        for (const Bytes& d : bare.receive())
            for (const Command& c : commandsOf(d))
                if (c.type == 1 && c.channel == 6 && get32(c.rest.data()) <= last)
                    acked[get32(c.rest.data())] = true;
    };
    for (std::uint32_t n = 2; n <= last; ++n) {
        bare.send(packet(challenge, {command(6, 6, 1, n, {}, payload)}));
        // Servicing every 32 datagrams, about 36 KB, keeps the socket buffers from overflowing.
        // UDP would lose datagrams silently, and that would look like the drop under test.
        if (n % 32 == 0) {
            peer.service(false);
            collect();
        }
    }
    // Takes in the datagrams sent since the last multiple of 32, and the acknowledgements still on
    // their way.
    for (int i = 0; i < 20; ++i) {
        peer.service(false);
        collect();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(acked[held + 1]) << "held within the bound";
    EXPECT_FALSE(acked[held + 2]) << "past the bound";
    EXPECT_FALSE(acked[last]);
    EXPECT_EQ(peer.getQueuedIncomingCommands(), static_cast<int>(held));
    EXPECT_EQ(peer.getPeerState(), PeerState::CONNECTED);
}

namespace {

// A UDP socket owner whose socket the test can swap for a local datagram
// pair that pushes back (a loopback UDP send never does).
class JammableUdpConnect : public Internal::UdpConnect {
public:
    using UdpConnect::UdpConnect;
    // The descriptor number the connection uses, -1 until it has made its socket. The test swaps
    // what lies behind the number while the connection goes on using it.
    int socketFd = -1;

protected:
    int createSocket() override
    {
        socketFd = UdpConnect::createSocket();
        return socketFd;
    }
};

// Keeps the error values of the connection's callbacks, where 0 is success. Received data is
// ignored, as the test reads the far end of the pair itself.
class SendProbe : public Internal::BeamConnectListener {
public:
    void onConnected(int error) override { connected.push_back(error); }
    void onReceived(const unsigned char*, int, int) override {}
    void onSent(int error) override { sent.push_back(error); }
    std::vector<int> connected;
    std::vector<int> sent;
};

// Every datagram waiting on fd, in order.
std::vector<Bytes> drain(int fd)
{
    std::vector<Bytes> out;
    unsigned char buffer[2048];
    for (;;) {
        // MSG_DONTWAIT makes this one call non-blocking whatever the mode of the descriptor, so
        // the loop ends with an error once nothing is waiting.
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0)
            return out;
        out.emplace_back(buffer, buffer + got);
    }
}

} // namespace

// A full socket is set up by hand: connect to a real local port, put a full socket pair behind the
// same descriptor, send twice, make room, then let the connection flush. Boundaries matter as well
// as bytes: one datagram of 64 bytes in place of 40 and 24 would fail.
TEST(RelayUdpConnect, DatagramsThatWaitForTheSocketLeaveOneByOne)
{
    const Bytes first(40, 0x11);
    const Bytes second(24, 0x22);
    // Sent while jammed, then: the socket frees up and is serviced, or the
    // link is closed at once (as a disconnect or time-out notice is).
    for (const bool closeAtOnce : {false, true}) {
        SCOPED_TRACE(closeAtOnce ? "closed at once" : "serviced");
        // Exists to give the connection a real address to connect to; nothing is read from it.
        const int receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        socklen_t length = sizeof(address);
        ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
        SendProbe probe;
        JammableUdpConnect connection(probe);
        const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        ASSERT_TRUE(connection.connect(target.c_str()));
        connection.service();
        ASSERT_EQ(probe.connected, (std::vector<int>{0}));

        // The socket now leads into a local pair whose far end is full.
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        const unsigned char filler = 0;
        // Sends single zero bytes until the pair refuses one. errno is checked right behind the
        // loop, before another call can change it.
        while (::send(pair[0], &filler, 1, 0) == 1) {
        }
        ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
        // dup2 closes the UDP socket and makes its number refer to the pair. The non-blocking mode
        // comes along, because it belongs to the open socket and not to the descriptor.
        ASSERT_GE(::dup2(pair[0], connection.socketFd), 0);

        // A datagram that has to wait is still accepted with 0. The second must queue behind the
        // first even though it is smaller, and the pending bytes are 40 + 24 = 64.
        EXPECT_EQ(connection.sendPackage(first.data(), static_cast<int>(first.size())), 0);
        EXPECT_EQ(connection.getSendState(), Internal::BeamConnect::SEND_WAITING);
        EXPECT_EQ(connection.sendPackage(second.data(), static_cast<int>(second.size())), 0);
        EXPECT_EQ(connection.getPendingBytes(), first.size() + second.size());

        // Emptying the far end makes room again and also shows that neither datagram had slipped
        // out: once the filler bytes are removed, nothing is left.
        std::vector<Bytes> arrived = drain(pair[1]);
        arrived.erase(std::remove(arrived.begin(), arrived.end(), Bytes{0}), arrived.end());
        EXPECT_TRUE(arrived.empty());
        // Closing has to flush the queue itself, as no service call follows; otherwise a last
        // notice to the server would be lost.
        if (closeAtOnce)
            connection.disconnect();
        else
            connection.service();
        EXPECT_EQ(drain(pair[1]), (std::vector<Bytes>{first, second}));
        EXPECT_EQ(connection.getPendingBytes(), 0u);
        if (!closeAtOnce) {
            // Two datagrams waited, but one report is expected once the queue has emptied.
            EXPECT_EQ(probe.sent, (std::vector<int>{0}));
        }
        ::close(pair[0]);
        ::close(pair[1]);
        ::close(receiver);
    }
}
