// The realtime peer over TCP against the loopback room server on 127.0.0.1.

#include "BeamPeer.h"
#include "DictionaryBase.h"
#include "Hashtable.h"
#include "Internal/Encryption.h"
#include "Internal/FrameAssembler.h"
#include "Internal/PeerBase.h"
#include "Internal/TConnect.h"
#include "JString.h"
#include "RequestMessage.h"
#include "StatusCode.h"
#include "ValueObject.h"
#include "support/ManualClock.h"
#include "support/RoomServer.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Relay;
using namespace Relay::Beam;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Keeps a copy of everything the peer reports, in order of arrival, so tests can check afterwards
// what came, how often and in which service call.
class Recorder : public BeamListener {
public:
    void onDebugOutput(int, const Common::JString& text) override { debug.push_back(text); }
    void onOperationResponse(const ResponseMessage& response) override { responses.push_back(response); }
    void onStatusChanged(int code) override { statuses.push_back({code, call}); }
    void onEvent(const EventMessage& event) override { events.push_back(event); }

    bool saw(int code) const
    {
        return std::any_of(statuses.begin(), statuses.end(), [&](const auto& s) { return s.first == code; });
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const auto& s : statuses)
            out.push_back(s.first);
        return out;
    }

    std::vector<std::pair<int, int>> statuses;  // code, service call it came in
    std::vector<ResponseMessage> responses;
    std::vector<EventMessage> events;
    std::vector<Common::JString> debug;
    // Raised by the tests just before a service call, so that each status is stored with the
    // number of the call that delivered it. A call made without raising it shares the number of
    // the one before.
    int call = 0;
};

// Makes the protected transport reachable, for tests that set a fixed exponent, look at the
// connection state or hand over a message without a socket.
class TestPeer : public BeamPeer {
public:
    using BeamPeer::BeamPeer;
    Internal::PeerBase& transport() { return *getTransport(); }
};

Bytes frameOf(const Bytes& body)
{
    // The length field counts the whole frame, its own seven header bytes included, and is written
    // with the highest byte first. A body of 5 bytes therefore announces 12, or 0x0C.
    const std::uint32_t total = static_cast<std::uint32_t>(body.size() + 7);
    Bytes frame{0xFB, std::uint8_t(total >> 24), std::uint8_t(total >> 16), std::uint8_t(total >> 8),
                std::uint8_t(total), 0x00, 0x01};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An event frame: code, no parameters.
Bytes eventFrame(std::uint8_t code)
{
    return frameOf({0xF3, 0x04, code, 0x00, 0x00});
}

RequestMessage request(unsigned char code, const RequestMessage::Parameters& parameters = {})
{
    return RequestMessage(code, parameters);
}

class RelayPeer : public ::testing::Test {
protected:
    // Services the peer until done() or the time runs out (wall time).
    bool serviceUntil(const std::function<bool()>& done, int ms = 5000, bool dispatch = true)
    {
        // The deadline uses the steady clock rather than the time the peer sees, so it still runs
        // out in tests where a ManualClock holds the peer's time still.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before any work is done: if it already holds, the peer is not
        // serviced at all. With dispatch set to false, messages are received and stay in the
        // queue.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ++listener.call;
            peer.service(dispatch);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void serviceFor(int ms)
    {
        // The false result is expected and ignored; running out of time is the purpose here.
        serviceUntil([] { return false; }, ms);
    }
    void connect(const std::string& address, const char* name = nullptr)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so after a failed
        // connect the test continues and usually reports further failures. The first one is the
        // one to read.
        ASSERT_TRUE(peer.connect(Common::JString(address.c_str()), name));
        ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::CONNECT); })) << "no 1024";
        ASSERT_EQ(peer.getPeerState(), PeerState::CONNECTED);
    }
    void connect() { connect(server.masterAddress()); }
    void encrypt()
    {
        ASSERT_TRUE(peer.establishEncryption());
        ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::ENCRYPTION_ESTABLISHED); }));
    }
    // The last message the server took that matches, whatever else a slow
    // run let in after it; an empty one when none does.
    RoomServer::Received lastReceived(const std::function<bool(const RoomServer::Received&)>& match) const
    {
        // Works on a copy of the server's list, searched from the newest entry backwards. A caller
        // that needs a match must check the result, because an empty record comes back when there
        // is none.
        const auto all = server.messages();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (match(*it))
                return *it;
        return {};
    }
    // The key exchange request: envelope F3 06, operation 0.
    RoomServer::Received keyExchange() const
    {
        // The envelope starts at index 7, right after the frame header. The length is tested first
        // so that indexes 7 to 9 exist in shorter frames too.
        return lastReceived([](const RoomServer::Received& m) {
            return m.frame.size() >= 10 && m.frame[7] == 0xF3 && m.frame[8] == 0x06 && m.frame[9] == 0x00;
        });
    }

    // The peer refers to the listener and is declared after it, so it is destroyed before the
    // listener and the server.
    RoomServer server{RoomServer::recording()};
    Recorder listener;
    TestPeer peer{listener};
};

// ---- the wire as the server sees it ----------------------------------------------

TEST_F(RelayPeer, InitFrameCarriesTheApplicationName)
{
    // A null name is replaced by Lite. The third name has 40 characters and is cut to 31, so the
    // 32-byte field still ends in a zero byte.
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {nullptr, "Lite"},
        {"TowerGame", "TowerGame"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
    };
    for (const auto& c : cases) {
        // Each row needs a new connection, since the name travels in the first frame and that is
        // sent once per connect.
        RoomServer local{RoomServer::recording()};
        Recorder recorder;
        BeamPeer client(recorder);
        ASSERT_TRUE(client.connect(Common::JString(local.masterAddress().c_str()), c.name));
        for (int i = 0; i < 3000 && !recorder.saw(StatusCode::CONNECT); ++i) {
            client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(recorder.saw(StatusCode::CONNECT)) << c.expected;
        const auto messages = local.messages();
        ASSERT_FALSE(messages.empty());
        // The announced length 0x30 is 48: the 16 bytes listed here and the 32-byte name field.
        // Unused name bytes are zero and are compared as well, so leftover memory in the field
        // would be noticed.
        Bytes expected{0xFB, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0xF3, 0x00, 0x01, 0x06, 0x01, 0x03, 0x02, 0x05, 0x07};
        Bytes name(32, 0);
        std::copy(c.expected.begin(), c.expected.end(), name.begin());
        expected.insert(expected.end(), name.begin(), name.end());
        EXPECT_EQ(messages[0].frame, expected) << c.expected;
    }
}

TEST_F(RelayPeer, JoinLobbyGoesOutAsTwelveBytesAndIsAnswered)
{
    connect();
    ASSERT_TRUE(peer.opCustom(request(229), true));
    ASSERT_TRUE(serviceUntil([&] { return !listener.responses.empty(); }));
    const auto messages = server.messages();
    // The init frame is message 0, so the operation is message 1.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].frame, (Bytes{0xFB, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x01, 0xF3, 0x02, 0xE5, 0x00, 0x00}));
    EXPECT_EQ(listener.responses[0].getOperationCode(), 229);
    EXPECT_EQ(listener.responses[0].getReturnCode(), 0);
    // An answered operation is reported through onOperationResponse alone and adds no status code.
    EXPECT_EQ(listener.codes(), (std::vector<int>{StatusCode::CONNECT}));
}

TEST_F(RelayPeer, ScriptedAnswerCarriesReturnCodeMessageAndParameters)
{
    RoomServer::Answer answer;
    answer.returnCode = -2;
    answer.hasDebugMessage = true;
    answer.debugMessage = "no room";
    answer.parameters.add(255, RoomServer::Parameters::typedString("lobby")).add(7, RoomServer::Parameters::typedInt(42));
    // The answer is tied to operation 226 and set before the request goes out; the server would
    // otherwise answer before it knew the script.
    server.scriptAnswer(226, answer);
    connect();
    ASSERT_TRUE(peer.opCustom(request(226), true));
    ASSERT_TRUE(serviceUntil([&] { return !listener.responses.empty(); }));
    const ResponseMessage& response = listener.responses[0];
    EXPECT_EQ(response.getReturnCode(), -2);
    EXPECT_EQ(response.getDebugMessage(), Common::JString(L"no room"));
    // The typed read gives an empty string for a missing parameter or another type, so this one
    // comparison checks presence, type and text.
    EXPECT_EQ(Common::ValueObject<Common::JString>(response.getParameterForCode(255)).getDataCopy(),
              Common::JString(L"lobby"));
    EXPECT_EQ(Common::ValueObject<int>(response.getParameterForCode(7)).getDataCopy(), 42);
}

// ---- encryption ----------------------------------------------------------------

TEST_F(RelayPeer, EncryptedRequestAnswerAndEvent)
{
    connect();
    RequestMessage::Parameters parameters;
    parameters.put(1, Common::ValueObject<Common::JString>(Common::JString(L"secret text")));
    // Encryption has to be established first. The request is refused instead of being sent in the
    // clear, so a caller must look at the result.
    EXPECT_FALSE(peer.opCustom(request(230, parameters), true, 0, true)) << "encrypted before the key exchange";
    encrypt();
    EXPECT_TRUE(peer.getIsEncryptionAvailable());

    const auto exchange = keyExchange();
    // F3 06, op 0, one parameter 1 of type 'x' with the client key.
    ASSERT_GE(exchange.frame.size(), 7u + 12u);
    // Seven bytes follow the frame header: the envelope F3 06, operation 0, a count of 1, key 1
    // and type 'x'. The key's length and bytes come after them.
    EXPECT_EQ(Bytes(exchange.frame.begin() + 7, exchange.frame.begin() + 14), (Bytes{0xF3, 0x06, 0x00, 0x00, 0x01, 0x01, 0x78}));

    ASSERT_TRUE(peer.opCustom(request(230, parameters), true, 0, true));
    ASSERT_TRUE(serviceUntil([&] { return !listener.responses.empty(); }));
    // Pings or other traffic may follow the request, so the newest encrypted message is looked up.
    // If there is none, an empty record is returned, which the next check catches.
    const auto sent = lastReceived([](const RoomServer::Received& m) { return m.encrypted; });
    EXPECT_TRUE(sent.encrypted);
    EXPECT_TRUE(sent.wellFormed);
    // op, count, key 1, 's', length 11, text: 19 plain bytes become 32.
    const Bytes plain{0xE6, 0x00, 0x01, 0x01, 0x73, 0x00, 0x0B, 's', 'e', 'c', 'r', 'e', 't', ' ', 't', 'e', 'x', 't'};
    EXPECT_EQ(sent.plain, plain);
    // The expected plain content is 7 bytes of structure and 11 of text, 18 in all, and leaves as
    // 32 encrypted bytes. The frame header and the two envelope bytes stay readable in front of
    // them.
    EXPECT_EQ(sent.frame.size(), 7u + 2u + 32u);
    // An encrypted message has the high bit set in its type byte: a request is 0x02 in the clear
    // and 0x82 here, just as an event is 0x04 or 0x84.
    EXPECT_EQ(sent.frame[8], 0x82);
    EXPECT_EQ(Common::ValueObject<Common::JString>(listener.responses[0].getParameterForCode(1)).getDataCopy(),
              Common::JString(L"secret text"));

    RoomServer::Parameters content;
    content.add(245, RoomServer::Parameters::typedInt(7));
    // The other direction: the event is encrypted by the server and must reach the listener with
    // its parameter readable.
    server.sendEvent(200, content, true);
    ASSERT_TRUE(serviceUntil([&] { return !listener.events.empty(); }));
    EXPECT_EQ(listener.events[0].getCode(), 200);
    EXPECT_EQ(Common::ValueObject<int>(listener.events[0].getParameterForCode(245)).getDataCopy(), 7);
}

TEST_F(RelayPeer, FailedKeyExchangesReport1049)
{
    // Four ways for the exchange to fail: an error code, an answer without a key, a key that is
    // too long, and a key of value one. All must end in the same status.
    const RoomServer::KeyExchange modes[] = {RoomServer::KeyExchange::ReturnCode, RoomServer::KeyExchange::NoKey,
                                             RoomServer::KeyExchange::LongKey, RoomServer::KeyExchange::KeyOne};
    for (const auto mode : modes) {
        // Each mode gets its own server and client, so no status or key from one round can affect
        // the next.
        RoomServer local;
        local.setKeyExchange(mode);
        Recorder recorder;
        BeamPeer client(recorder);
        ASSERT_TRUE(client.connect(Common::JString(local.masterAddress().c_str())));
        for (int i = 0; i < 3000 && !recorder.saw(StatusCode::CONNECT); ++i) {
            client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // True means that the request was accepted, not that a key exists. The outcome arrives
        // later as a status code, for success and failure alike.
        ASSERT_TRUE(client.establishEncryption());
        for (int i = 0; i < 3000 && !recorder.saw(StatusCode::ENCRYPTION_FAILED_TO_ESTABLISH); ++i) {
            client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(recorder.saw(StatusCode::ENCRYPTION_FAILED_TO_ESTABLISH)) << int(mode);
        EXPECT_FALSE(recorder.saw(StatusCode::ENCRYPTION_ESTABLISHED)) << int(mode);
        EXPECT_FALSE(client.getIsEncryptionAvailable());
        // A failed exchange leaves the peer as it was before: encrypted requests are still
        // refused.
        EXPECT_FALSE(client.opCustom(request(1), true, 0, true));
    }
}

TEST_F(RelayPeer, PublicKeyWithZeroTopByteIsSentAs95Bytes)
{
    connect();
    // 22 to this power modulo the prime has a zero top byte.
    const Bytes exponent{0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF, 0x12, 0x34,
                         0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0xE1};
    // Has to come before encrypt, because the public key in the request is computed from this
    // exponent. A random one would rarely give a key with a zero top byte.
    peer.transport().setFixedPrivateExponent(exponent);
    encrypt();
    const auto exchange = keyExchange();
    // The 11 bytes are the envelope, operation, count, key and type, 7 in all, and a 4-byte
    // length. The key itself is one byte shorter than usual since its zero top byte is left out.
    ASSERT_EQ(exchange.frame.size(), 7u + 11u + 95u);
    // The length field has to announce 95 too; with the full size in it the server would expect a
    // byte that is not there.
    EXPECT_EQ(Bytes(exchange.frame.begin() + 14, exchange.frame.begin() + 18), (Bytes{0x00, 0x00, 0x00, 95}));
    EXPECT_NE(exchange.frame[18], 0x00);
}

TEST(RelayKeyExchange, TheSecretExponentTakesTheConstantTimePaths)
{
    Internal::Encryption::SecretBytes exponent;
    ASSERT_TRUE(Internal::Encryption::makePrivateExponent(exponent));
    const Internal::Encryption::SecretNumber number = Internal::Encryption::secretExponent(exponent);
    ASSERT_TRUE(number);
    // OpenSSL looks at this flag on the exponent when it chooses how to do a modular
    // exponentiation. Without it the running time may depend on the exponent's bits. The flag
    // belongs to the BIGNUM, so it must be set on the number that is really used.
    EXPECT_NE(BN_get_flags(number.get(), BN_FLG_CONSTTIME), 0);
    // The flagged number is the exponent itself.
    Bytes bytes(static_cast<std::size_t>(BN_num_bytes(number.get())));
    // BN_bn2bin writes the highest byte first and fills exactly the BN_num_bytes the buffer was
    // sized for.
    BN_bn2bin(number.get(), bytes.data());
    EXPECT_EQ(bytes, Bytes(exponent.data(), exponent.data() + exponent.size()));
}

// ---- addresses and links -----------------------------------------------------------

class ConnectProbe : public Internal::BeamConnectListener {
public:
    void onConnected(int error) override { connected.push_back(error); }
    void onReceived(const unsigned char*, int, int) override {}
    void onSent(int) override {}
    std::vector<int> connected;
};

TEST(RelayAddress, AddressesAreSplitIntoHostAndPort)
{
    // Without a colon the port is 4530, but a colon with nothing usable behind it is an error and
    // does not fall back to that port. A numeric address goes straight to CONNECTING, a host name
    // waits in LOOKING_UP. Rejected addresses leave the state FAILED with error 14.
    const struct {
        const char* address;
        bool accepted;
        int state;        // connection state right after connect
        int error;
        std::uint16_t port;
    } cases[] = {
        {"127.0.0.1", true, Internal::BeamConnect::CONNECTING, 0, 4530},
        {"127.0.0.1:5056", true, Internal::BeamConnect::CONNECTING, 0, 5056},
        {":5056", false, Internal::BeamConnect::FAILED, 14, 0},
        {"127.0.0.1:0", false, Internal::BeamConnect::FAILED, 14, 0},
        {"127.0.0.1:", false, Internal::BeamConnect::FAILED, 14, 0},
        {"127.0.0.1:port", false, Internal::BeamConnect::FAILED, 14, 0},
        {"", false, Internal::BeamConnect::FAILED, 14, 0},
        {"localhost:5056", true, Internal::BeamConnect::LOOKING_UP, 0, 5056},
    };
    for (const auto& c : cases) {
        ConnectProbe probe;
        Internal::TConnect connection(probe);
        EXPECT_EQ(connection.connect(c.address), c.accepted) << c.address;
        EXPECT_EQ(connection.getConnectionState(), c.state) << c.address;
        EXPECT_EQ(connection.getLastError(), c.error) << c.address;
        if (c.accepted) {
            // sin_port is in network byte order. For localhost the port is already stored although
            // the address is still being looked up.
            EXPECT_EQ(ntohs(connection.getServerAddress().sin_port), c.port) << c.address;
        } else {
            // A rejected address is reported twice: by the result of connect and, after a service
            // call, by one onConnected(-1). An owner that handles both must not count them as two
            // failures.
            connection.service();
            EXPECT_EQ(probe.connected, std::vector<int>{-1}) << c.address;
        }
        connection.disconnect();
    }
}

TEST_F(RelayPeer, HostNameIsLookedUpOnItsThread)
{
    const std::string address = "localhost:" + std::to_string(server.masterPort());
    ASSERT_TRUE(peer.connect(Common::JString(address.c_str())));
    // Checked before any service call. The lookup runs on its own thread, so connect returns
    // without waiting for it, and the state moves on when the peer is serviced.
    EXPECT_EQ(peer.transport().getConnection().getConnectionState(), Internal::BeamConnect::LOOKING_UP);
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::CONNECT); }));
    // The address is kept as it was given; the host name is not replaced by the number it resolved
    // to.
    EXPECT_EQ(peer.getServerAddress(), address);
}

TEST_F(RelayPeer, RefusedConnectReports1023AndStaysDisconnected)
{
    // A server is started to obtain a port and destroyed when the lambda returns, which leaves a
    // port number on which nothing listens.
    const std::uint16_t closed = [] {
        RoomServer probe;
        return probe.masterPort();
    }();
    const std::string address = "127.0.0.1:" + std::to_string(closed);
    ASSERT_TRUE(peer.connect(Common::JString(address.c_str())));
    // connect returned true because the attempt had started; the refusal shows up while servicing,
    // and the state ends as DISCONNECTED without a separate call to disconnect.
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::EXCEPTION_ON_CONNECT); }));
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
    EXPECT_FALSE(listener.saw(StatusCode::CONNECT));
}

TEST_F(RelayPeer, ConnectIsRefusedWithoutAnAddressOrWhenNotDisconnected)
{
    EXPECT_FALSE(peer.connect(Common::JString(L"")));
    connect();
    // A second connect does not replace the running connection; it must be disconnected first.
    EXPECT_FALSE(peer.connect(Common::JString(server.masterAddress().c_str())));
}

TEST_F(RelayPeer, ServerCloseReports1039)
{
    connect();
    server.closeConnections();
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION); }));
}

TEST_F(RelayPeer, AServerClosingInsideAFrameIsReportedOnce)
{
    connect();
    // A header announcing 100 bytes, 10 of them, then the close.
    server.sendRaw(concat({{0xFB, 0x00, 0x00, 0x00, 0x64, 0x00, 0x01}, Bytes(10, 0xF3)}));
    server.closeConnections();
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION); }));
    // A closed socket reads as closed again on each attempt. These extra calls would turn up
    // repeated reports.
    for (int i = 0; i < 50; ++i) {
        ++listener.call;
        peer.service();
    }
    const auto codes = listener.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), StatusCode::INTERNAL_RECEIVE_EXCEPTION), 1);
    EXPECT_TRUE(listener.events.empty());
    // The next send finds the link gone.
    ASSERT_TRUE(peer.opCustom(request(229), true));
    // The close noticed while receiving does not end the connected state, which is why the request
    // above is still accepted. The failing send then leads to EXCEPTION and DISCONNECT.
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::DISCONNECT); }));
    EXPECT_TRUE(listener.saw(StatusCode::EXCEPTION));
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
}

TEST_F(RelayPeer, SendOnAResetLinkReports1026Then1025InOneCall)
{
    connect();
    server.closeConnections(true);
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION); }));
    // The condition itself queues a new request in each round, so there is something to send until
    // a send fails. Its result is ignored because the peer refuses operations once it is
    // disconnected.
    ASSERT_TRUE(serviceUntil([&] {
        peer.opCustom(request(229), true);
        return listener.saw(StatusCode::DISCONNECT);
    }));
    auto at = std::find_if(listener.statuses.begin(), listener.statuses.end(),
                           [](const auto& s) { return s.first == StatusCode::EXCEPTION; });
    ASSERT_NE(at, listener.statuses.end());
    // Without this check the lines below would read past the end of the list if EXCEPTION were the
    // last status.
    ASSERT_NE(at + 1, listener.statuses.end());
    EXPECT_EQ((at + 1)->first, StatusCode::DISCONNECT);
    // The second member is the number of the service call, so equal numbers mean that no call lay
    // between the two codes.
    EXPECT_EQ((at + 1)->second, at->second) << "1026 and 1025 come in the same service call";
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
}

TEST_F(RelayPeer, DisconnectReports1025InTheNextService)
{
    connect();
    peer.disconnect();
    // The state changes at once but the listener is not called from inside disconnect. The status
    // waits for the next service call, so an owner that stops servicing does not see it.
    EXPECT_FALSE(listener.saw(StatusCode::DISCONNECT));
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
    ++listener.call;
    peer.service();
    EXPECT_EQ(listener.codes().back(), StatusCode::DISCONNECT);
}

TEST_F(RelayPeer, SilentServerIsPingedThenTimesOut)
{
    // From here on the peer's time moves when the test moves it. Ping interval and timeout can
    // then be crossed exactly, without real waiting.
    ManualClock clock;
    connect();
    peer.setTimePingInterval(200);
    peer.setDisconnectTimeout(1000);
    // received() counts pings too, unlike messageCount, which the other tests use for requests.
    ASSERT_TRUE(serviceUntil([&] { return server.received().size() >= 2; }));  // init and the first ping
    // Gives the answer to the first ping time to arrive. If it came after the server fell silent,
    // it would restart the waiting period being measured.
    serviceFor(50);
    server.setSilent(true);
    const auto pings = [&] {
        const auto all = server.received();
        return std::count_if(all.begin(), all.end(), [](const RoomServer::Received& r) { return r.ping; });
    };
    const auto before = pings();
    // 250 ms is more than the interval of 200 and less than the timeout of 1000, so a ping is due
    // but the link must hold.
    clock.advance(250);
    peer.serviceBasic();
    peer.serviceBasic();
    ASSERT_TRUE(serviceUntil([&] { return pings() >= before + 2; })) << "a ping per serviceBasic while silent";
    EXPECT_FALSE(listener.saw(StatusCode::TIMEOUT_DISCONNECT));
    // Now 250 + 800 = 1050 ms have passed without an answer, just over the limit of 1000.
    clock.advance(800);
    ++listener.call;
    peer.service();
    const auto codes = listener.codes();
    // CONNECT and the two codes of the timeout make at least three; the check keeps the index
    // below within the list.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[codes.size() - 2], StatusCode::TIMEOUT_DISCONNECT);
    EXPECT_EQ(codes.back(), StatusCode::DISCONNECT);
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
}

// ---- dispatch ------------------------------------------------------------------

TEST_F(RelayPeer, AMessageThatIsNotOneEndsTheDispatchingOfThatCall)
{
    // A body starting with 0xF3 is queued even when too short to be a message;
    // any other body is dropped on receipt.
    const struct {
        Bytes body;
        int queued;
        // For the body {0xF3}, three messages are queued. The first call delivers event 1, takes
        // the short message and stops, leaving event 2, so the remaining count is 2 - 1 = 1. The
        // other two bodies never enter the queue and both events come in the first call.
        std::size_t dispatchedInFirstCall;
    } cases[] = {
        {{0xF3}, 3, 1},
        {{0xF4, 0x04, 0x01, 0x00, 0x00}, 2, 2},
        {{0x00}, 2, 2},
    };
    connect();
    for (const auto& c : cases) {
        listener.events.clear();
        server.sendRaw(concat({eventFrame(1), frameOf(c.body), eventFrame(2)}));
        // Receive without dispatching until both events wait.
        ASSERT_TRUE(serviceUntil([&] { return peer.getQueuedIncomingCommands() >= c.queued; }, 5000, false));
        ++listener.call;
        peer.service();
        ASSERT_EQ(listener.events.size(), c.dispatchedInFirstCall);
        EXPECT_EQ(listener.events[0].getCode(), 1);
        EXPECT_EQ(peer.getQueuedIncomingCommands(), static_cast<int>(2 - c.dispatchedInFirstCall));
        // One bad message costs a call, not the messages behind it: event 2 is delivered now.
        ++listener.call;
        peer.service();
        ASSERT_EQ(listener.events.size(), 2u);
        EXPECT_EQ(listener.events[1].getCode(), 2);
    }
}

TEST_F(RelayPeer, AnIncomingQueueTheOwnerDoesNotTakeClosesTheLink)
{
    connect();
    // Below the bound: each dispatch call takes one message.
    server.sendRaw(concat({eventFrame(1), eventFrame(2), eventFrame(3)}));
    ASSERT_TRUE(serviceUntil([&] { return peer.getQueuedIncomingCommands() == 3; }, 5000, false));
    // Takes a single message per call, unlike service, which goes on through the queue.
    EXPECT_TRUE(peer.dispatchIncomingCommands());
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(peer.getQueuedIncomingCommands(), 2);

    // 200,000 empty events while nothing is dispatched: far past the bound.
    Bytes flood;
    // 200,000 frames of 12 bytes are 2.4 million bytes, less than the burst that passes in the
    // next test. What differs is that nothing takes these from the queue.
    for (int i = 0; i < 200000; ++i) {
        const Bytes frame = eventFrame(4);
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    server.sendRaw(flood);
    // Dispatching is off and the status codes still arrive, so an owner that only receives does
    // learn that the link was closed.
    ASSERT_TRUE(serviceUntil([&] { return listener.saw(StatusCode::DISCONNECT); }, 10000, false));
    const auto codes = listener.codes();
    const auto failed = std::find(codes.begin(), codes.end(), StatusCode::INTERNAL_RECEIVE_EXCEPTION);
    ASSERT_NE(failed, codes.end());
    EXPECT_EQ(codes.back(), StatusCode::DISCONNECT);
    EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
    // The waiting messages are discarded with the connection. An owner that dispatches later finds
    // an empty queue and gets no events from a closed link.
    EXPECT_EQ(peer.getQueuedIncomingCommands(), 0);
    EXPECT_EQ(listener.events.size(), 1u) << "nothing dispatched after the close";
    ASSERT_TRUE(serviceUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(RelayPeer, AnOwnerThatDispatchesEveryCallKeepsTheLinkThroughABurst)
{
    connect();
    // 16 MiB of events at once, twice the incoming queue's bound.
    Bytes burst;
    // One parameter, key 1 of type 'x', with a four-byte length: 0x00008000 is 32,768, the size of
    // the block of 0x5A that follows.
    const Bytes body = concat({{0xF3, 0x04, 0x05, 0x00, 0x01, 0x01, 'x', 0x00, 0x00, 0x80, 0x00}, Bytes(32 * 1024, 0x5A)});
    const Bytes frame = frameOf(body);
    for (int i = 0; i < 512; ++i)
        burst.insert(burst.end(), frame.begin(), frame.end());
    server.sendRaw(burst);
    // Each round dispatches what it received before more is read, so the queue does not grow with
    // the total. All 512 events must come; a lost one would end in the timeout.
    ASSERT_TRUE(serviceUntil([&] { return listener.events.size() == 512; }, 20000))
        << listener.events.size() << " events";
    EXPECT_FALSE(listener.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION));
    EXPECT_EQ(peer.getPeerState(), PeerState::CONNECTED);
}

TEST_F(RelayPeer, AnUntypedDictionaryValueReachesTheServerWhole)
{
    connect();
    // The arrays describe the types level by level. The inner dictionary has one level, byte to
    // int.
    const unsigned char innerKeys[] = {Common::TypeCode::BYTE};
    const unsigned char innerValues[] = {Common::TypeCode::INTEGER};
    const unsigned int innerDimensions[] = {0};
    Common::DictionaryBase inner(innerKeys, innerValues, innerDimensions, 1);
    inner.getHashtable().put(static_cast<unsigned char>(2), 5);
    // The outer dictionary has two levels: byte to dictionary, then byte to int for the dictionary
    // inside. The second entries have to agree with the types of inner.
    const unsigned char keys[] = {Common::TypeCode::BYTE, Common::TypeCode::BYTE};
    const unsigned char values[] = {Common::TypeCode::DICTIONARY, Common::TypeCode::INTEGER};
    const unsigned int dimensions[] = {0, 0};
    Common::DictionaryBase outer(keys, values, dimensions, 2);
    outer.getHashtable().putObjects(Common::ValueObject<unsigned char>(1),
                                    Common::Object(&inner, Common::TypeCode::DICTIONARY, 0, true));
    RequestMessage::Parameters parameters;
    parameters.put(7, Common::Object(&outer, Common::TypeCode::DICTIONARY, 0, true));
    ASSERT_TRUE(peer.opCustom(request(50, parameters), true));
    ASSERT_TRUE(serviceUntil([&] { return !listener.responses.empty(); }));
    const auto sent = lastReceived([](const RoomServer::Received& m) { return !m.plain.empty() && m.plain[0] == 50; });
    EXPECT_TRUE(sent.wellFormed);
    // After the operation, the count and key 7 come 'D' and the types of both levels, b D b i.
    // Then follow one entry with key 1, the inner dictionary with its own types b i, its count of
    // 1, key 2 and the four bytes of 5. The inner types thus appear twice.
    EXPECT_EQ(sent.plain, (Bytes{50, 0x00, 0x01, 0x07, 'D', 'b', 'D', 'b', 'i', 0x00, 0x01, 0x01, 'b', 'i', 0x00, 0x01,
                                 0x02, 0x00, 0x00, 0x00, 0x05}));
    EXPECT_EQ(listener.responses[0].getOperationCode(), 50);
    EXPECT_EQ(listener.responses[0].getReturnCode(), 0);
    EXPECT_EQ(listener.responses[0].getParameterForCode(7).getType(), Common::TypeCode::DICTIONARY)
        << "echoed as sent";
}

TEST_F(RelayPeer, OnlyEnvelopedMessagesCountAsHandled)
{
    // Handled means that the envelope was recognised, not that something was delivered. Type 9 is
    // unknown and still counts, while a message of fewer than two bytes or with another first byte
    // does not.
    const struct {
        Bytes message;
        bool handled;
    } cases[] = {
        {{}, false}, {{0xF3}, false}, {{0xF4, 0x04}, false}, {{0xF3, 0x09}, true}, {{0xF3, 0x04, 0x01, 0x00, 0x00}, true},
    };
    // The transport is called directly and no connection is needed. For the empty message data()
    // may be null, so the length has to be tested before the first byte is read.
    for (const auto& c : cases)
        EXPECT_EQ(peer.transport().dispatchMessage(c.message.data(), static_cast<int>(c.message.size())), c.handled);
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(RelayPeer, DroppedMessagesDoNotReachTheListener)
{
    connect();
    // The third body announces 9 characters and holds one; the fourth has the count 0xFFFF, which
    // is -1 as a signed short. Neither may be read beyond its end or delivered in part.
    const struct {
        const char* what;
        Bytes body;
    } cases[] = {
        {"internal response other than the key exchange", {0xF3, 0x07, 0x05, 0x00, 0x00, 0x2A, 0x00, 0x00}},
        {"encrypted event before the key exchange", {0xF3, 0x84, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        {"event whose value runs past the end", {0xF3, 0x04, 0x01, 0x00, 0x01, 0x01, 0x73, 0x00, 0x09, 'a'}},
        {"response with a negative count", {0xF3, 0x03, 0x05, 0x00, 0x00, 0x2A, 0xFF, 0xFF}},
        {"message type 9", {0xF3, 0x09, 0x00}},
    };
    for (const auto& c : cases) {
        // Event 9 serves as a marker: messages are handled in order, so once it arrives the body
        // before it has been dealt with. Without it the test could only wait and hope that enough
        // time had passed.
        server.sendRaw(concat({frameOf(c.body), eventFrame(9)}));
        ASSERT_TRUE(serviceUntil([&] { return !listener.events.empty(); })) << c.what;
        EXPECT_TRUE(listener.responses.empty()) << c.what;
        ASSERT_EQ(listener.events.size(), 1u) << c.what << ": the message behind it is dispatched";
        listener.events.clear();
    }
}

TEST_F(RelayPeer, OperationsAreRefusedOutsideTheirLimits)
{
    EXPECT_FALSE(peer.opCustom(request(229), true)) << "not connected";
    connect();
    EXPECT_TRUE(peer.opCustom(request(229), true, 19));
    // Channels run from 0 to 19; 20 is the first one refused.
    EXPECT_FALSE(peer.opCustom(request(229), true, 20));
    EXPECT_FALSE(peer.opCustom(request(229), true, 0, true)) << "encrypted before 1048";
}

TEST_F(RelayPeer, RoundTripFollowsThePingAnswers)
{
    ManualClock clock(50000);
    connect();
    // The ping sent with the init answer comes back "5 ms before" it left.
    clock.advance(static_cast<std::uint32_t>(-5));
    ASSERT_TRUE(serviceUntil([&] { return peer.getBytesIn() >= 9u + 9u; }));
    // The sample of -5 ms is thrown away: the round trip keeps its starting value of 300 and no
    // server time offset is derived from it.
    EXPECT_EQ(peer.getRoundTripTime(), 300);
    EXPECT_EQ(peer.getServerTimeOffset(), 0);

    // The first valid sample replaces the starting value entirely, giving 100. The second is
    // smoothed: 180 is 80 above 100, an eighth of that is 10, and the result is 110.
    const struct {
        std::uint32_t delay;
        int roundTrip;
    } steps[] = {{100, 100}, {180, 110}};
    for (const auto& step : steps) {
        const std::uint32_t before = peer.getBytesIn();
        peer.fetchServerTimestamp();
        // The answer is read during the service calls below, so moving the clock between the
        // request and those calls fixes the measured delay at exactly this value, however fast the
        // real answer is.
        clock.advance(step.delay);
        ASSERT_TRUE(serviceUntil([&] { return peer.getBytesIn() >= before + 9; }));
        EXPECT_EQ(peer.getRoundTripTime(), step.roundTrip);
    }
    EXPECT_NE(peer.getServerTime(), 0);
}

// ---- the mended faults ------------------------------------------------------------

TEST_F(RelayPeer, FramesArrivingByteByByteAreAssembled)
{
    // Set before connecting, so the answer to the init frame arrives in single bytes too.
    server.setByteByByte(true);
    connect();
    RequestMessage::Parameters parameters;
    // The bytes of this number are 0xF0, the same as the first byte of a ping answer. An assembler
    // that looked for that byte inside a body would split the frame here.
    parameters.put(3, Common::ValueObject<int>(0xF0F0F0));
    ASSERT_TRUE(peer.opCustom(request(5, parameters), true));
    peer.fetchServerTimestamp();
    ASSERT_TRUE(serviceUntil([&] { return !listener.responses.empty(); }, 10000));
    EXPECT_EQ(Common::ValueObject<int>(listener.responses[0].getParameterForCode(3)).getDataCopy(), 0xF0F0F0);
    EXPECT_FALSE(listener.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION));
}

TEST(RelayFrames, SplitHeadersBodiesAndPingAnswersAreJoined)
{
    // A ping answer has no length field. Its first byte marks it, and it is nine bytes long.
    const Bytes ping{0xF0, 0, 0, 0, 1, 0, 0, 0, 2};
    const Bytes body{0xF3, 0x04, 0xF0, 0xF0, 0x00};  // 0xF0 inside a body is data
    const Bytes stream = concat({frameOf(body), ping, frameOf({}), frameOf(body)});
    // The steps place the cuts differently: 1 splits everything, 5 cuts inside the seven-byte
    // header, 8 leaves one body byte behind it, and the last passes all 40 bytes at once.
    for (const std::size_t step : {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(8), stream.size()}) {
        Internal::FrameAssembler frames;
        std::vector<Bytes> units;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            frames.feed(stream.data() + at, std::min(step, stream.size() - at));
            Bytes unit;
            // One feed can complete several units, so next is called until it has no more. A body
            // comes out without its frame header, a ping answer comes out whole, and a frame with
            // no body gives an empty unit.
            while (frames.next(unit) == Internal::FrameAssembler::UNIT)
                units.push_back(unit);
        }
        EXPECT_EQ(units, (std::vector<Bytes>{body, ping, {}, body})) << "step " << step;
        EXPECT_EQ(frames.buffered(), 0u);
    }
}

TEST_F(RelayPeer, FramesQueuedWhileTheServerDoesNotReadArriveInOrder)
{
    connect();
    server.setReading(false);
    const int count = 300;
    // 300 payloads of 32 KiB are about 9.8 million bytes, meant to be more than the socket buffers
    // take while the server is not reading.
    const Bytes payload(32 * 1024, 0x5A);
    bool backedUp = false;
    for (int i = 0; i < count; ++i) {
        RequestMessage::Parameters parameters;
        parameters.put(1, Common::ValueObject<int>(i));
        parameters.put(2, Common::Object(payload.data(), static_cast<int>(payload.size())));
        ASSERT_TRUE(peer.opCustom(request(10, parameters), true));
        peer.service();
        // After a service call, more than one waiting command means that the socket did not take
        // everything. opCustom must keep accepting requests in this state.
        backedUp = backedUp || peer.getQueuedOutgoingCommands() > 1;
    }
    EXPECT_TRUE(backedUp) << "the socket never pushed back; the test proves nothing";
    server.setReading(true);
    // One message more than count, because the init frame is message 0.
    ASSERT_TRUE(serviceUntil([&] { return server.messageCount() >= std::size_t(count) + 1; }, 30000));
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), std::size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        const Bytes& plain = messages[std::size_t(i) + 1].plain;
        ASSERT_TRUE(messages[std::size_t(i) + 1].wellFormed) << i;
        // op 10, count 2, key 1 'i' then the index.
        ASSERT_GE(plain.size(), 9u);
        // The index was written with the highest byte first. Comparing it with the position finds
        // a lost, repeated or reordered request as well as a frame damaged by a partial send.
        const int index = (plain[5] << 24) | (plain[6] << 16) | (plain[7] << 8) | plain[8];
        ASSERT_EQ(index, i);
    }
}

TEST_F(RelayPeer, ImpossibleFrameLengthsCloseTheLink)
{
    // A length of 3 is less than the seven header bytes it includes, and 0x80000000 is negative as
    // a signed number. Subtracting the header or allocating without a check would go wrong in both
    // cases.
    const Bytes headers[] = {{0xFB, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01}, {0xFB, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01}};
    for (const Bytes& header : headers) {
        RoomServer local;
        Recorder recorder;
        BeamPeer client(recorder);
        ASSERT_TRUE(client.connect(Common::JString(local.masterAddress().c_str())));
        for (int i = 0; i < 3000 && !recorder.saw(StatusCode::CONNECT); ++i) {
            client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The bytes after the header could be taken for messages. Once a length is wrong the start
        // of the next frame is unknown, so nothing after it may be used.
        local.sendRaw(concat({header, Bytes(64, 0xF3)}));
        for (int i = 0; i < 3000 && !recorder.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION); ++i) {
            client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(recorder.saw(StatusCode::INTERNAL_RECEIVE_EXCEPTION));
        ASSERT_FALSE(recorder.debug.empty());
        // The server notices the close on its own thread, so the count is polled instead of being
        // read once.
        for (int i = 0; i < 3000 && local.connectionCount() > 0; ++i) {
            client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(local.connectionCount(), 0) << "the link is closed";
    }
}

TEST_F(RelayPeer, DisconnectDuringConnectLeavesTheServerUntouched)
{
    // The two addresses stop the attempt at different stages: the host name during the lookup, the
    // numeric address while the socket is connecting.
    const std::string addresses[] = {"localhost:" + std::to_string(server.masterPort()), server.masterAddress()};
    for (const std::string& address : addresses) {
        listener.statuses.clear();
        ASSERT_TRUE(peer.connect(Common::JString(address.c_str())));
        peer.disconnect();
        ++listener.call;
        peer.service();
        EXPECT_EQ(listener.codes(), std::vector<int>{StatusCode::DISCONNECT}) << address;
        // Leaves time for the abandoned lookup or connect to finish. A late result must not reach
        // the listener or bring the peer back to life.
        serviceFor(300);
        EXPECT_EQ(listener.codes(), std::vector<int>{StatusCode::DISCONNECT}) << address;
        EXPECT_EQ(peer.getPeerState(), PeerState::DISCONNECTED);
    }
    // Not even an init frame may have been sent by either attempt.
    EXPECT_EQ(server.messageCount(), 0u);
}

TEST_F(RelayPeer, APeerDeletedDuringTheLookupNeverConnects)
{
    const std::string address = "localhost:" + std::to_string(server.masterPort());
    // How far the lookup has come when the peer is deleted varies, so the deletion is repeated to
    // meet it at different moments.
    for (int i = 0; i < 20; ++i) {
        Recorder recorder;
        auto doomed = std::make_unique<BeamPeer>(recorder);
        ASSERT_TRUE(doomed->connect(Common::JString(address.c_str())));
        doomed.reset();  // the lookup thread still runs and finishes on its own record
    }
    // Nothing is left to service; the wait lets the lookup threads end. A thread that opened the
    // connection itself, instead of leaving that to the peer, would show up in the accepted count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.acceptedCount(), 0);
}

} // namespace
