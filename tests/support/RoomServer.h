#pragma once
// A loopback room server for tests and for a person trying the client: a master
// and a game listener on 127.0.0.1 (port 0 picks a free port), served by a
// thread of its own. It speaks the realtime protocol over TCP with its own
// codec (none of the client's types): it answers the init frame, pings and
// the key exchange, decrypts encrypted requests and answers them encrypted,
// and answers every operation with a scripted answer or, without one, with
// return code 0 and the request's parameters echoed. With rooms on, the master
// port authenticates, matches and names rooms and sends clients on to the game
// port, which keeps the rooms with their players, relays events and reports
// joins, leaves and property changes; both answer FindFriends from the users
// they hold, and an operation they do not know with return code -2 and a
// debug message. Test hooks: scripted answers, events and raw bytes pushed to
// the clients, closing, silence, frames written one byte at a time, not
// reading, failed key exchanges, and (when asked for) the record of what was
// received.
//
// The same master and game serve UDP clients on ports of their own: the
// server keeps one session per client address with its own reliable,
// ordered and fragmented commands, and carries the same messages over them.
// A master reached over UDP sends clients on to the game's UDP address (or
// the one set with advertiseUdpGameAddress, for a relay in between).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

class RoomServer {
public:
    struct Options {
        std::uint16_t masterPort = 0;
        std::uint16_t gamePort = 0;
        std::uint16_t udpMasterPort = 0;
        std::uint16_t udpGamePort = 0;
        // Checked by Authenticate when not empty.
        std::string appId;
        // Master and game behaviour in place of the echo.
        bool rooms = false;
        // With rooms, operations they do not know are still echoed.
        bool echoUnknown = false;
        // Receives one line per message handled (no line break); may be empty.
        std::function<void(const std::string&)> log;
        // Keep what was received for received(), messages(), waitForMessages()
        // and datagrams(); off unless a test asks for it. At most recordLimit
        // bytes are kept, the oldest going first.
        bool record = false;
        std::size_t recordLimit = std::size_t(64) << 20;
    };
    // Options with the record kept.
    static Options recording()
    {
        Options options;
        options.record = true;
        return options;
    }

    // How the key exchange is answered.
    enum class KeyExchange { Normal, ReturnCode, NoKey, LongKey, KeyOne };

    // Parameters of an answer or event: the int16 count and the (key, typed
    // value) pairs, built with the typed-value helpers.
    class Parameters {
    public:
        Parameters& add(std::uint8_t key, const std::vector<std::uint8_t>& typedValue);
        std::vector<std::uint8_t> bytes() const;
        static std::vector<std::uint8_t> typedInt(std::int32_t value);
        static std::vector<std::uint8_t> typedByte(std::uint8_t value);
        static std::vector<std::uint8_t> typedBool(bool value);
        static std::vector<std::uint8_t> typedString(const std::string& utf8);
        static std::vector<std::uint8_t> typedBytes(const std::vector<std::uint8_t>& bytes);
        static std::vector<std::uint8_t> typedNull();

    private:
        int m_count = 0;
        std::vector<std::uint8_t> m_pairs;
    };

    struct Answer {
        std::int16_t returnCode = 0;
        bool hasDebugMessage = false;
        std::string debugMessage;
        Parameters parameters;
    };

    // One unit received from a client.
    struct Received {
        int connection = 0;                // 1, 2, ... in accept order
        bool game = false;                 // received on the game listener
        std::vector<std::uint8_t> frame;   // as received (header included; a ping's 5 bytes; over UDP the message)
        std::vector<std::uint8_t> plain;   // the message, decrypted when it was encrypted
        bool ping = false;
        bool encrypted = false;
        bool wellFormed = true;            // envelope, payload and values all read cleanly
    };

    // One UDP datagram received or sent by the server.
    struct Datagram {
        int connection = 0;
        bool game = false;
        bool fromServer = false;
        std::vector<std::uint8_t> bytes;
    };

    RoomServer();
    explicit RoomServer(Options options);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    std::uint16_t masterPort() const { return m_masterPort; }
    std::uint16_t gamePort() const { return m_gamePort; }
    std::string masterAddress() const;
    std::string gameAddress() const;
    std::uint16_t udpMasterPort() const { return m_udpMasterPort; }
    std::uint16_t udpGamePort() const { return m_udpGamePort; }
    std::string udpMasterAddress() const;
    std::string udpGameAddress() const;
    // The game address the master hands to UDP clients from now on.
    void advertiseUdpGameAddress(const std::string& address);

    // The next request of that operation gets this answer (each is used once, in order).
    void scriptAnswer(std::uint8_t operation, Answer answer);
    // To every client; encrypted with each client's key (a client without one gets it plain).
    void sendEvent(std::uint8_t code, const Parameters& parameters, bool encrypt = false);
    // To every UDP client as an unreliable message on that channel.
    void sendUnreliableEvent(std::uint8_t code, const Parameters& parameters, std::uint8_t channel);
    // Bytes exactly as given, to every client (one datagram to a UDP client).
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    // Closes every client connection; with reset the peer sees a reset, not an orderly close.
    void closeConnections(bool reset = false);
    // Tells every UDP client to go with this reason byte and forgets it.
    void disconnectUdpClients(std::uint8_t reason);
    // Silent: read everything, write nothing (over UDP not even acknowledgements).
    void setSilent(bool silent);
    // Every frame goes out one byte at a time, with a pause between the bytes.
    void setByteByByte(bool byteByByte);
    // While not reading, the clients' bytes stay in the socket. Takes effect
    // before it returns: nothing more is read once it has.
    void setReading(bool reading);
    void setKeyExchange(KeyExchange mode);
    // On one port only.
    void setKeyExchange(KeyExchange mode, bool game);
    // Authenticate on that port answers this code (0: normal again).
    void setAuthenticateFailure(bool game, std::int16_t returnCode);
    // The next count player-joined events are not sent.
    void dropJoinEvents(int count);

    std::vector<Received> received() const;
    std::vector<Datagram> datagrams() const;
    // Messages received (pings left out).
    std::vector<Received> messages() const;
    std::size_t messageCount() const;
    bool waitForMessages(std::size_t count, int timeoutMs) const;
    int connectionCount() const;
    int acceptedCount() const;

    void stop();

    // For the fuzz targets: the bytes as received on a fresh connection of
    // the master (or game) port, which then closes; and datagrams from one
    // loopback address to the master's (or game's) UDP port. Both are
    // handled on the server's thread and have been when they return.
    void feedStream(const std::vector<std::uint8_t>& bytes, bool game);
    void feedDatagrams(const std::vector<std::vector<std::uint8_t>>& datagrams, bool game);

private:
    struct Connection;
    struct UdpLink;

    void run();
    void post(std::function<void()> task);
    // Posts a task and waits until the server thread has run it.
    void postAndWait(std::function<void()> task);
    void accept(int listener, bool game);
    void adopt(int fd, bool game);
    void readFrom(Connection& connection);
    void writeTo(Connection& connection);
    bool handleInput(Connection& connection);
    void handleMessage(Connection& connection, Received& record);
    void handleAndRecord(Connection& connection, Received record);
    void releaseWrites();
    void answerKeyExchange(Connection& connection, const std::vector<std::uint8_t>& plain, Received& record);
    void answerRequest(Connection& connection, const std::vector<std::uint8_t>& plain, bool encrypted,
                       Received& record);
    void queueMessage(Connection& connection, std::uint8_t type, const std::vector<std::uint8_t>& payload,
                      bool encrypt);
    void queueFrame(Connection& connection, const std::vector<std::uint8_t>& frame);
    bool answerRoomOperation(Connection& connection, const std::vector<std::uint8_t>& plain, bool encrypted);
    void leaveRoom(Connection& connection, bool notify);
    void sendToRoom(const std::string& room, std::uint8_t code, const std::vector<std::uint8_t>& parameters,
                    int exceptConnection, const std::vector<int>* onlyActors = nullptr);
    void readUdp(int socket, bool game);
    void handleDatagram(int socket, bool game, const sockaddr_in& from, const std::vector<std::uint8_t>& datagram);
    void deliverUdp(Connection& connection, std::vector<std::uint8_t> message, std::uint8_t channel);
    void flushUdp(Connection& connection);
    void serviceUdp();
    void sendUdp(Connection& connection, const std::vector<std::uint8_t>& datagram);
    void record(Received record);
    void recordDatagram(Datagram datagram);
    void log(const std::string& line);
    std::int32_t clock() const;

    Options m_options;
    int m_masterListen = -1;
    int m_gameListen = -1;
    int m_udpMaster = -1;
    int m_udpGame = -1;
    std::uint16_t m_udpMasterPort = 0;
    std::uint16_t m_udpGamePort = 0;
    std::string m_udpGameAdvertised;   // under m_mutex
    std::deque<Datagram> m_datagrams;  // under m_mutex
    std::size_t m_datagramBytes = 0;   // under m_mutex
    int m_wake[2] = {-1, -1};
    std::uint16_t m_masterPort = 0;
    std::uint16_t m_gamePort = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopped = false;
    std::vector<std::function<void()>> m_tasks;
    std::deque<Received> m_received;
    std::size_t m_receivedBytes = 0;
    std::map<std::uint8_t, std::vector<Answer>> m_script;

    // Server-thread state.
    struct ServerRoom;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::map<std::string, std::shared_ptr<ServerRoom>> m_rooms;
    int m_roomsMade = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_open{0};
    // Set by the hooks at once, read by the server thread.
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_byteByByte{false};
    std::atomic<bool> m_reading{true};
    bool m_holdWrites = false;   // server thread: answers wait in the buffers
    std::atomic<KeyExchange> m_keyExchangeMaster{KeyExchange::Normal};
    std::atomic<KeyExchange> m_keyExchangeGame{KeyExchange::Normal};
    std::atomic<int> m_authFailureMaster{0};
    std::atomic<int> m_authFailureGame{0};
    std::atomic<int> m_dropJoinEvents{0};
    std::int64_t m_startMs = 0;

    std::thread m_thread;
};
