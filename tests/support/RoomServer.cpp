/*
 * Runs a room server on one thread that polls a wake pipe, the listeners, the UDP sockets and the
 * clients. That thread owns the connections and rooms; others hand it work through post().
 * Messages cut from TCP streams or put in order from UDP commands meet in handleAndRecord, which
 * decodes them, answers from the script, the room logic or an echo, and records each request
 * before its answer leaves. The master port refers clients to the game port, and both share one
 * room table. m_mutex guards the tasks, script, records and advertised address.
 */
#include "RoomServer.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <iterator>
#include <stdexcept>

namespace {

// Limits the length a TCP frame claims for itself, header included; a larger claim closes the
// connection before any of it is waited for.
constexpr std::uint32_t kMaxFrame = 16 * 1024 * 1024;
constexpr int kMaxDepth = 32;
// recv calls of 64 KiB per connection and poll pass.
constexpr int kReadsPerPass = 4;

// A steady clock, so only differences between two readings mean anything, and changes to the
// system time do not disturb resends.
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void putBe16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Most significant byte first: 0x01020304 becomes 01 02 03 04.
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t be32(const std::uint8_t* p)
{
    // The casts come before the shifts, as a plain byte would be promoted to a signed int and a
    // high bit shifted by 24 would not fit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The server's own reader of typed values: checks every length against the
// bytes left and prints what it read.
class ValueReader {
public:
    // The reader borrows the bytes, which must outlive it. A copy is just two pointers, which lets
    // parseUntyped go back and read a value again.
    ValueReader(const std::uint8_t* data, std::size_t size) : m_at(data), m_end(data + size) {}

    bool byte(std::uint8_t& v)
    {
        if (m_end - m_at < 1)
            return false;
        v = *m_at++;
        return true;
    }
    // Signed on purpose: FF FF reads as -1, which is why callers that expect a count also test for
    // negative values.
    bool be16(std::int16_t& v)
    {
        if (m_end - m_at < 2)
            return false;
        v = static_cast<std::int16_t>((m_at[0] << 8) | m_at[1]);
        m_at += 2;
        return true;
    }
    // Compares n with the bytes left instead of moving the pointer first, so a huge length cannot
    // carry it past the end. start receives the beginning of the skipped span.
    bool skip(std::size_t n, const std::uint8_t** start = nullptr)
    {
        if (static_cast<std::size_t>(m_end - m_at) < n)
            return false;
        if (start)
            *start = m_at;
        m_at += n;
        return true;
    }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_at); }
    const std::uint8_t* position() const { return m_at; }

    // Reads a value that brings its own type byte; untyped() is for places where the type is
    // already known, such as the elements of an array.
    bool typed(std::string& out, int depth)
    {
        std::uint8_t type = 0;
        return depth <= kMaxDepth && byte(type) && untyped(type, out, depth);
    }

    // Appends a printed form to out as it reads. After a false return, out may hold the part
    // printed so far and the reader stands somewhere inside the value.
    bool untyped(std::uint8_t type, std::string& out, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        const std::uint8_t* p = nullptr;
        std::int16_t count = 0;
        char text[64];
        switch (type) {
        case '*':
            out += "null";
            return true;
        case 'b':
            if (!skip(1, &p))
                return false;
            out += std::to_string(p[0]) + "b";
            return true;
        case 'o':
            if (!skip(1, &p))
                return false;
            out += p[0] ? "true" : "false";
            return true;
        case 'k':
            if (!be16(count))
                return false;
            out += std::to_string(count) + "s";
            return true;
        case 'i':
        case 'f':
            if (!skip(4, &p))
                return false;
            if (type == 'i') {
                out += std::to_string(static_cast<std::int32_t>(be32(p)));
            } else {
                // The bits are copied instead of converted: 3F 80 00 00 is the float 1 and prints
                // as "1f".
                std::uint32_t bits = be32(p);
                float f = 0;
                std::memcpy(&f, &bits, 4);
                std::snprintf(text, sizeof(text), "%gf", static_cast<double>(f));
                out += text;
            }
            return true;
        case 'l':
        case 'd': {
            if (!skip(8, &p))
                return false;
            // The first four bytes are the upper half of the 64-bit value.
            const std::uint64_t bits = (std::uint64_t(be32(p)) << 32) | be32(p + 4);
            if (type == 'l') {
                out += std::to_string(static_cast<std::int64_t>(bits)) + "L";
            } else {
                double d = 0;
                std::memcpy(&d, &bits, 8);
                std::snprintf(text, sizeof(text), "%g", d);
                out += text;
            }
            return true;
        }
        case 's':
            if (!be16(count) || count < 0 || !skip(static_cast<std::size_t>(count), &p))
                return false;
            // Only the printed form is cut at 40 bytes; the reader has moved past the whole
            // string.
            out += "\"" + std::string(reinterpret_cast<const char*>(p), std::min<std::size_t>(count, 40))
                + (count > 40 ? "...\"" : "\"");
            return true;
        case 'h': {
            if (!be16(count) || count < 0)
                return false;
            out += "{";
            // Key and value each bring their own type byte: a count of 1 followed by b FF b 04
            // prints as {255b=4b}.
            for (int i = 0; i < count; ++i) {
                if (i)
                    out += ", ";
                if (!typed(out, depth + 1))
                    return false;
                out += "=";
                if (!typed(out, depth + 1))
                    return false;
            }
            out += "}";
            return true;
        }
        case 'x': {
            if (!skip(4, &p))
                return false;
            const std::uint32_t length = be32(p);
            // The 32-bit length is tested against the bytes left, so a message cannot claim more
            // than it holds.
            if (length > left() || !skip(length))
                return false;
            out += "bytes[" + std::to_string(length) + "]";
            return true;
        }
        case 'y':
            return typedArray(out, depth);
        case 'z': {
            if (!be16(count) || count < 0)
                return false;
            out += "[";
            // Unlike the elements of a 'y' array, each of these has a type byte of its own.
            for (int i = 0; i < count; ++i) {
                if (i)
                    out += ", ";
                if (!typed(out, depth + 1))
                    return false;
            }
            out += "]";
            return true;
        }
        case 'D':
            return dictionary(out, depth);
        case 'c':
            // One code byte, a length and that many bytes, whose content is not looked into.
            if (!skip(1, &p) || !be16(count) || count < 0 || !skip(static_cast<std::size_t>(count)))
                return false;
            out += "custom" + std::to_string(p[0]);
            return true;
        default:
            return false;
        }
    }

private:
    // One step of a dictionary's type header: the key type, the value type and how many array
    // dimensions stand before that value type.
    struct Level {
        std::uint8_t key;
        std::uint8_t value;
        int dimensions;
    };

    // The element type stands once, after the count, for all elements: 00 02 'i' 00 00 00 01 00 00
    // 00 02 prints as [1, 2].
    bool typedArray(std::string& out, int depth)
    {
        std::int16_t count = 0;
        std::uint8_t type = 0;
        if (!be16(count) || count < 0 || !byte(type))
            return false;
        out += "[";
        std::vector<Level> header;
        std::uint8_t custom = 0;
        // Dictionaries in an array share one type header, placed before the first element. An
        // empty array is read as having none.
        if (type == 'D' && count > 0 && !dictionaryHeader(header))
            return false;
        if (type == 'c' && !byte(custom))
            return false;
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ", ";
            bool ok = false;
            // Each inner array starts with a count and element type of its own.
            if (type == 'y')
                ok = typedArray(out, depth + 1);
            else if (type == 'D')
                ok = dictionaryBody(header, 0, out, depth + 1);
            else if (type == 'c') {
                // The custom code was read once for the whole array, so each element has only a
                // length and its bytes.
                std::int16_t length = 0;
                ok = be16(length) && length >= 0 && skip(static_cast<std::size_t>(length));
                out += "custom";
            } else if (type == '*' || type == 'x' || type == 'z')
                ok = false;
            else
                ok = untyped(type, out, depth + 1);
            if (!ok)
                return false;
        }
        out += "]";
        return true;
    }

    // Reads type pairs until a value type is not a dictionary. The types i, D, s, y, i give two
    // levels: key i with value D, then key s with value i and one dimension.
    bool dictionaryHeader(std::vector<Level>& header)
    {
        for (;;) {
            if (header.size() >= static_cast<std::size_t>(kMaxDepth))
                return false;
            Level level{};
            if (!byte(level.key))
                return false;
            std::uint8_t value = 0;
            if (!byte(value))
                return false;
            while (value == 'y') {
                ++level.dimensions;
                if (level.dimensions > kMaxDepth || !byte(value))
                    return false;
            }
            level.value = value;
            header.push_back(level);
            if (value != 'D')
                return true;
        }
    }

    // Decides whether an item brings its own type byte. It does when the header says 0 or 'z', or
    // when the value is an array; otherwise the header's type applies.
    bool entry(std::uint8_t type, bool typedValue, std::string& out, int depth)
    {
        if (type == 0 || type == 'z' || typedValue)
            return typed(out, depth);
        // An untyped dictionary value carries a header of its own.
        if (type == 'D')
            return dictionary(out, depth);
        return untyped(type, out, depth);
    }

    // Reads the count and then the pairs, using the types in header[level]. A dictionary used as a
    // value is read by entry() with its own header.
    bool dictionaryBody(const std::vector<Level>& header, std::size_t level, std::string& out, int depth)
    {
        std::int16_t count = 0;
        if (depth > kMaxDepth || !be16(count) || count < 0)
            return false;
        out += "D{";
        const Level& l = header[level];
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ", ";
            if (!entry(l.key, false, out, depth + 1))
                return false;
            out += "=";
            if (!entry(l.value, l.dimensions > 0, out, depth + 1))
                return false;
        }
        out += "}";
        return true;
    }

    bool dictionary(std::string& out, int depth)
    {
        std::vector<Level> header;
        return dictionaryHeader(header) && dictionaryBody(header, 0, out, depth);
    }

    const std::uint8_t* m_at;
    const std::uint8_t* m_end;
};

// count, then (key byte, typed value) pairs; all of them must read cleanly.
bool readParameters(ValueReader& reader, std::string& out)
{
    std::int16_t count = 0;
    if (!reader.be16(count) || count < 0)
        return false;
    out += "{";
    for (int i = 0; i < count; ++i) {
        std::uint8_t key = 0;
        if (!reader.byte(key))
            return false;
        if (i)
            out += ", ";
        out += std::to_string(key) + ":";
        if (!reader.typed(out, 1))
            return false;
    }
    out += "}";
    return true;
}

// AES-256-CBC in either direction with a 32-byte key and OpenSSL's standard block padding, so 5
// bytes encrypt to 16 and 16 bytes to 32. On failure out is left empty.
bool crypt(bool encrypting, const std::uint8_t* key, const std::vector<std::uint8_t>& in,
           std::vector<std::uint8_t>& out)
{
    out.clear();
    // Padding adds at least one byte, so valid ciphertext is never empty and fills whole blocks.
    if (!encrypting && (in.empty() || in.size() % 16 != 0))
        return false;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const std::uint8_t iv[16] = {0};
    // Padding can add up to one full block of 16 bytes; the size is cut to what was really written
    // afterwards.
    out.resize(in.size() + 16);
    int written = 0;
    int last = 0;
    const bool ok = context && EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv, encrypting) == 1
        && EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size())) == 1
        && EVP_CipherFinal_ex(context, out.data() + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    out.resize(ok ? static_cast<std::size_t>(written + last) : 0);
    return ok;
}

// Big-endian without leading zeros, so the result can be shorter than the modulus, and zero gives
// an empty vector.
std::vector<std::uint8_t> bnBytes(const BIGNUM* n)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(n)));
    if (!out.empty())
        BN_bn2bin(n, out.data());
    return out;
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Port 0 lets the kernel choose, and bound receives the number in use. The socket is non-blocking
// because accept() takes clients until none is left, and its buffer size is set before listen() so
// that accepted sockets inherit it.
int listenOn(std::uint16_t port, std::uint16_t& bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("RoomServer: socket failed");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Small receive buffers make a client that is not read from block soon.
    const int buffer = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        throw std::runtime_error("RoomServer: cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound = ntohs(address.sin_port);
    return fd;
}

// Non-blocking, since readUdp() reads until the socket is empty. On failure the socket is closed
// before the throw, so the caller has nothing to release.
int bindUdp(std::uint16_t port, std::uint16_t& bound)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("RoomServer: udp socket failed");
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        throw std::runtime_error("RoomServer: cannot bind udp 127.0.0.1:" + std::to_string(port));
    }
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound = ntohs(address.sin_port);
    return fd;
}

// Meant for log lines: a 30-byte input shows its first 24 bytes as 48 digits followed by "...".
std::string hexHead(const std::vector<std::uint8_t>& bytes, std::size_t limit = 24)
{
    std::string out;
    char two[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        std::snprintf(two, sizeof(two), "%02X", bytes[i]);
        out += two;
    }
    if (bytes.size() > limit)
        out += "...";
    return out;
}

} // namespace

// One UDP client's session: the server's side of the reliable, ordered and
// fragmented commands.
struct RoomServer::UdpLink {
    // One command of a packet, received or to be sent. The fields up to sequence are in every
    // header; the others count only for certain types.
    struct Command {
        // Types used here: 1 acknowledges, 2 connects, 3 answers a connect, 4 disconnects, 6 is a
        // whole reliable message, 7 an unreliable one and 8 a fragment.
        std::uint8_t type = 0;
        std::uint8_t channel = 0;
        std::uint8_t flags = 0;
        // disconnectUdpClients() carries its reason in this byte.
        std::uint8_t reserved = 4;
        std::int32_t sequence = 0;
        std::int32_t unreliable = 0;
        // For fragments: the sequence of the first one, how many there are, this one's index from
        // 0, the size of the whole message and where this piece belongs in it.
        std::int32_t start = 0, count = 0, number = 0, total = 0, offset = 0;
        std::vector<std::uint8_t> payload;
        // The sender's time from the packet header, sent back in the acknowledgement.
        std::uint32_t packetTime = 0;
        // Sent reliable commands.
        std::int64_t lastSend = 0;
        // The current wait before the next resend, set by flushUdp() at each sending.
        int timeout = 0;
        int sends = 0;

        // All commands have 12 bytes in common. Type 7 adds one number, 12 + 4 = 16, and type 8
        // adds five, 12 + 20 = 32.
        std::size_t header() const { return type == 7 ? 16 : type == 8 ? 32 : 12; }
        void write(std::vector<std::uint8_t>& out) const
        {
            out.push_back(type);
            out.push_back(channel);
            out.push_back(flags);
            out.push_back(reserved);
            // The length covers header and payload: a type 6 command with 10 bytes says 22. The
            // receiver finds the next command by it.
            putBe32(out, static_cast<std::uint32_t>(header() + payload.size()));
            putBe32(out, static_cast<std::uint32_t>(sequence));
            if (type == 7)
                putBe32(out, static_cast<std::uint32_t>(unreliable));
            if (type == 8)
                for (std::int32_t v : {start, count, number, total, offset})
                    putBe32(out, static_cast<std::uint32_t>(v));
            out.insert(out.end(), payload.begin(), payload.end());
        }
    };
    // The out numbers are the last ones given out. inReliable is the last number taken in order
    // without a gap, and inUnreliable the highest one seen.
    struct Channel {
        std::int32_t outReliable = 0;
        std::int32_t outUnreliable = 0;
        std::int32_t inReliable = 0;
        std::int32_t inUnreliable = 0;
        // Reliable commands that have arrived but not had their turn, sorted by sequence so that
        // begin() is the next candidate.
        std::map<std::int32_t, Command> waiting;
    };
    static constexpr std::size_t kMaxPacket = 1200;
    // Chosen to fit one packet: 1155 bytes plus the 32-byte fragment header and the 12-byte packet
    // header make 1199, within kMaxPacket.
    static constexpr std::size_t kFragment = 1155;
    // The wait doubles with each sending up to 1000 ms: 30, 60, 120, 240, 480, 960, then 1000.
    // Twelve unanswered sendings add up to 7890 ms before the session counts as lost.
    static constexpr int kFirstResendMs = 30;
    static constexpr int kMaxSends = 12;

    sockaddr_in address{};
    int socket = -1;
    std::uint16_t peerId = 0;
    // Taken from the client's connect and repeated in each packet. A datagram from the same
    // address with another value belongs to another session.
    std::uint32_t challenge = 0;
    std::int64_t startMs = 0;
    // The channel of the message being handled, so that queueMessage() answers on the same one.
    std::uint8_t currentChannel = 0;
    std::map<std::uint8_t, Channel> channels;   // 255 for the system channel
    // A reliable command waits here, moves to sent when it goes out and leaves there once
    // acknowledged, or returns to the front of this queue when its time-out passes.
    // Acknowledgements go out once and are not kept.
    std::deque<Command> outgoing;
    std::vector<Command> sent;
    std::vector<Command> acks;

    // Channels 20 and 255 share one set of sequence numbers.
    static std::uint8_t key(std::uint8_t channel) { return channel == 20 ? 255 : channel; }

    // Gives the command its number, so the order of these calls is the order in which the other
    // side delivers. Flag 1 asks for an acknowledgement. Nothing is sent until flushUdp().
    void queueReliable(Command command)
    {
        command.flags = 1;
        command.sequence = ++channels[key(command.channel)].outReliable;
        outgoing.push_back(std::move(command));
    }
    // One message (envelope included), cut into fragments when long.
    void queueMessage(std::uint8_t channel, const std::vector<std::uint8_t>& message)
    {
        // A message of exactly 1155 bytes still goes whole.
        if (message.size() <= kFragment) {
            Command command;
            command.type = 6;
            command.channel = channel;
            command.payload = message;
            queueReliable(std::move(command));
            return;
        }
        // Rounded up: 2400 bytes give 3 fragments of 1155, 1155 and 90 bytes.
        const std::int32_t count = static_cast<std::int32_t>((message.size() + kFragment - 1) / kFragment);
        // Foretells the number queueReliable() gives the first fragment: after 7 it is 8, and
        // three fragments become 8, 9 and 10. Nothing else may be queued on the channel between
        // them.
        const std::int32_t start = channels[key(channel)].outReliable + 1;
        for (std::int32_t i = 0; i < count; ++i) {
            Command fragment;
            fragment.type = 8;
            fragment.channel = channel;
            fragment.start = start;
            fragment.count = count;
            fragment.number = i;
            fragment.total = static_cast<std::int32_t>(message.size());
            fragment.offset = static_cast<std::int32_t>(i * kFragment);
            const std::size_t end = std::min(message.size(), (i + 1) * kFragment);
            fragment.payload.assign(message.begin() + fragment.offset, message.begin() + static_cast<std::ptrdiff_t>(end));
            queueReliable(std::move(fragment));
        }
    }
    std::uint32_t time(std::int64_t nowMs) const { return static_cast<std::uint32_t>(nowMs - startMs); }
    // A packet header for count commands.
    std::vector<std::uint8_t> packet(std::uint8_t count, std::int64_t nowMs) const
    {
        // Twelve bytes: peer id (2), a zero, the command count, the time (4) and the challenge
        // (4). flushUdp() passes 0 as the count and writes the real one into byte 3 later.
        std::vector<std::uint8_t> out;
        putBe16(out, peerId);
        out.push_back(0);
        out.push_back(count);
        putBe32(out, time(nowMs));
        putBe32(out, challenge);
        return out;
    }
};

// One client of either kind. A TCP client has a descriptor and no link; a UDP client has a link,
// keeps fd at -1 and is open as long as udpOpen is set.
struct RoomServer::Connection {
    int fd = -1;
    bool udp = false;
    bool udpOpen = true;
    std::unique_ptr<UdpLink> link;
    std::string room;   // the room joined on the game port
    std::string user;   // the user id it authenticated with
    // 0 while the client is in no room.
    int actor = 0;
    // Room members refer to a connection by this number, not by pointer, so erasing a connection
    // leaves no dangling reference in a room.
    int id = 0;
    bool game = false;
    // Received bytes that do not yet make up a complete frame.
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    // How much of out has been sent. Both are reset once everything has gone.
    std::size_t outOffset = 0;
    bool hasKey = false;
    std::uint8_t key[32] = {0};

    ~Connection()
    {
        // A plain memset just before the memory is released may be dropped by the optimiser; this
        // call is not.
        OPENSSL_cleanse(key, sizeof(key));
        if (fd >= 0)
            ::close(fd);
    }
    bool isOpen() const { return udp ? udpOpen : fd >= 0; }
    std::string name() const
    {
        return std::string(game ? "game" : "master") + (udp ? " udp" : "") + " #" + std::to_string(id);
    }
};

// ---- parameters ---------------------------------------------------------------

RoomServer::Parameters& RoomServer::Parameters::add(std::uint8_t key, const std::vector<std::uint8_t>& typedValue)
{
    // Pairs are written in the order added, and a key added twice appears twice.
    m_pairs.push_back(key);
    m_pairs.insert(m_pairs.end(), typedValue.begin(), typedValue.end());
    ++m_count;
    return *this;
}

std::vector<std::uint8_t> RoomServer::Parameters::bytes() const
{
    std::vector<std::uint8_t> out;
    // The count comes first, so the pairs are kept apart until here. A single key 1 holding the
    // byte 5 gives 00 01 01 62 05.
    putBe16(out, static_cast<std::uint16_t>(m_count));
    out.insert(out.end(), m_pairs.begin(), m_pairs.end());
    return out;
}

std::vector<std::uint8_t> RoomServer::Parameters::typedInt(std::int32_t value)
{
    std::vector<std::uint8_t> out{'i'};
    putBe32(out, static_cast<std::uint32_t>(value));
    return out;
}

std::vector<std::uint8_t> RoomServer::Parameters::typedByte(std::uint8_t value)
{
    return {'b', value};
}

std::vector<std::uint8_t> RoomServer::Parameters::typedBool(bool value)
{
    return {'o', static_cast<std::uint8_t>(value ? 1 : 0)};
}

std::vector<std::uint8_t> RoomServer::Parameters::typedString(const std::string& utf8)
{
    std::vector<std::uint8_t> out{'s'};
    // The length is in bytes, not characters. ValueReader takes it as signed, so 32767 bytes is
    // the longest string it reads back.
    putBe16(out, static_cast<std::uint16_t>(utf8.size()));
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

std::vector<std::uint8_t> RoomServer::Parameters::typedBytes(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> out{'x'};
    // Four bytes of length here, against two for a string.
    putBe32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<std::uint8_t> RoomServer::Parameters::typedNull()
{
    return {'*'};
}

// ---- life -----------------------------------------------------------------------

RoomServer::RoomServer()
    : RoomServer(Options{})
{
}

RoomServer::RoomServer(Options options)
    : m_options(std::move(options))
{
    m_startMs = steadyMs();
    // Non-blocking at both ends: the server thread drains the pipe until it is empty, and a full
    // pipe does not hold up whoever calls post().
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("RoomServer: pipe failed");
    m_masterListen = listenOn(m_options.masterPort, m_masterPort);
    // A constructor that throws gets no destructor call, so the sockets opened so far are closed
    // here. m_udpGame is not listed because bindUdp() closes its own socket when it fails.
    try {
        m_gameListen = listenOn(m_options.gamePort, m_gamePort);
        m_udpMaster = bindUdp(m_options.udpMasterPort, m_udpMasterPort);
        m_udpGame = bindUdp(m_options.udpGamePort, m_udpGamePort);
    } catch (...) {
        for (int fd : {m_masterListen, m_gameListen, m_udpMaster})
            if (fd >= 0)
                ::close(fd);
        throw;
    }
    // The real address holds until advertiseUdpGameAddress() replaces it. The server thread reads
    // it, so it is set before that thread starts.
    m_udpGameAdvertised = udpGameAddress();
    m_thread = std::thread([this] { run(); });
}

RoomServer::~RoomServer()
{
    // The server thread must have ended before the pipe it polls is closed.
    stop();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Marks the server stopped, wakes both waiting callers and the server thread, and joins the thread
// before it touches connections and sockets. Further calls return at once.
void RoomServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    m_changed.notify_all();   // a postAndWait waits no more
    const char byte = 1;
    (void)!::write(m_wake[1], &byte, 1);
    if (m_thread.joinable())
        m_thread.join();
    // Needs no lock: the thread that owned the connections has ended.
    m_connections.clear();
    ::close(m_masterListen);
    ::close(m_gameListen);
    ::close(m_udpMaster);
    ::close(m_udpGame);
    m_masterListen = m_gameListen = m_udpMaster = m_udpGame = -1;
}

std::string RoomServer::masterAddress() const
{
    return "127.0.0.1:" + std::to_string(m_masterPort);
}

std::string RoomServer::gameAddress() const
{
    return "127.0.0.1:" + std::to_string(m_gamePort);
}

std::string RoomServer::udpMasterAddress() const
{
    return "127.0.0.1:" + std::to_string(m_udpMasterPort);
}

std::string RoomServer::udpGameAddress() const
{
    return "127.0.0.1:" + std::to_string(m_udpGamePort);
}

void RoomServer::advertiseUdpGameAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_udpGameAdvertised = address;
}

// Puts bytes through the same handling as a real TCP client's, without one. It waits for the
// server thread, so it must be called from another thread while the server runs.
void RoomServer::feedStream(const std::vector<std::uint8_t>& bytes, bool game)
{
    std::promise<void> done;
    post([&] {
        // ends[0] plays the accepted socket and ends[1] the client, which takes in the answers but
        // is not read from.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
            done.set_value();
            return;
        }
        auto owned = std::make_unique<Connection>();
        Connection& connection = *owned;
        connection.fd = ends[0];
        connection.id = ++m_accepted;
        connection.game = game;
        ++m_open;
        m_connections.push_back(std::move(owned));
        connection.in = bytes;
        handleInput(connection);
        // The client goes: as the run loop does for a closed connection.
        ::close(ends[1]);
        // handleInput() may have closed the descriptor already, after a bad frame header.
        if (connection.fd >= 0) {
            ::close(connection.fd);
            connection.fd = -1;
        }
        // run() would do this too, but here it happens before the caller is released, so the room
        // has been left when feedStream() returns.
        if (!connection.room.empty())
            leaveRoom(connection, true);
        done.set_value();
    });
    done.get_future().wait();
}

// Hands datagrams to the UDP handling directly. Like feedStream(), it blocks until the server
// thread has done the work, and so needs another thread and a running server.
void RoomServer::feedDatagrams(const std::vector<std::vector<std::uint8_t>>& datagrams, bool game)
{
    std::promise<void> done;
    post([&] {
        // All datagrams appear to come from one address, so they belong to one session as long as
        // their challenge stays the same.
        const sockaddr_in from = loopback(9);
        for (const auto& datagram : datagrams)
            handleDatagram(game ? m_udpGame : m_udpMaster, game, from, datagram);
        serviceUdp();
        done.set_value();
    });
    done.get_future().wait();
}

// Tasks run on the server thread in the order posted, at the start of its next pass. The byte in
// the pipe ends a poll in progress, so the task does not wait for the time-out.
void RoomServer::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    const char byte = 1;
    (void)!::write(m_wake[1], &byte, 1);
}

// Returns at once when the server has stopped, and also if it stops during the wait. It must not
// be called on the server thread, which would then wait for itself.
void RoomServer::postAndWait(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopped)
        return;
    bool done = false;
    m_tasks.push_back([this, &done, task = std::move(task)] {
        task();
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            done = true;
        }
        m_changed.notify_all();
    });
    const char byte = 1;
    (void)!::write(m_wake[1], &byte, 1);
    // m_changed also announces new records, so the condition is tested at each wake-up.
    m_changed.wait(lock, [&] { return done || m_stopped; });
}

void RoomServer::log(const std::string& line)
{
    if (m_options.log)
        m_options.log(line);
}

std::int32_t RoomServer::clock() const
{
    // Milliseconds since the server was made, as sent in ping answers.
    return static_cast<std::int32_t>(steadyMs() - m_startMs);
}

// ---- hooks ----------------------------------------------------------------------

void RoomServer::scriptAnswer(std::uint8_t operation, Answer answer)
{
    // Answers for one operation are used in the order given, once each, and go ahead of the room
    // logic.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script[operation].push_back(std::move(answer));
}

// The payload is built on the caller's thread and sent on the server's to every connection there
// is by then. A client without a key gets it unencrypted even when encrypt is set.
void RoomServer::sendEvent(std::uint8_t code, const Parameters& parameters, bool encrypt)
{
    std::vector<std::uint8_t> payload{code};
    const std::vector<std::uint8_t> bytes = parameters.bytes();
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    post([this, payload, encrypt] {
        for (auto& connection : m_connections)
            queueMessage(*connection, 4, payload, encrypt && connection->hasKey);
    });
}

void RoomServer::sendUnreliableEvent(std::uint8_t code, const Parameters& parameters, std::uint8_t channel)
{
    // The first two bytes are what queueMessage() would put there for an event. They are written
    // by hand because that path would make the message reliable.
    std::vector<std::uint8_t> message{0xF3, 0x04, code};
    const std::vector<std::uint8_t> bytes = parameters.bytes();
    message.insert(message.end(), bytes.begin(), bytes.end());
    post([this, message, channel] {
        for (auto& connection : m_connections) {
            if (!connection->udp || !connection->udpOpen)
                continue;
            UdpLink& link = *connection->link;
            UdpLink::Channel& numbers = link.channels[UdpLink::key(channel)];
            UdpLink::Command command;
            command.type = 7;
            command.channel = channel;
            command.flags = 0;
            // The command repeats the channel's last reliable number and takes the next unreliable
            // one. It is not kept in sent, so a lost one is not repeated.
            command.sequence = numbers.outReliable;
            command.unreliable = ++numbers.outUnreliable;
            command.payload = message;
            std::vector<std::uint8_t> packet = link.packet(1, steadyMs());
            command.write(packet);
            sendUdp(*connection, packet);
        }
    });
}

void RoomServer::sendRaw(const std::vector<std::uint8_t>& bytes)
{
    // A TCP client gets the bytes added to its stream as they are; a UDP client gets them as one
    // datagram with no packet header added.
    post([this, bytes] {
        for (auto& connection : m_connections)
            queueFrame(*connection, bytes);
    });
}

// Ends all connections and drops all rooms at once, so nobody is told that others have left. reset
// matters for TCP only.
void RoomServer::closeConnections(bool reset)
{
    post([this, reset] {
        for (auto& connection : m_connections) {
            if (connection->udp) {
                // Flags of 0 ask for no acknowledgement, as the session is gone right after this
                // packet.
                UdpLink::Command bye;
                bye.type = 4;
                bye.channel = 255;
                bye.flags = 0;
                bye.reserved = 0;
                std::vector<std::uint8_t> packet = connection->link->packet(1, steadyMs());
                bye.write(packet);
                sendUdp(*connection, packet);
            } else if (reset) {
                // Lingering for zero seconds makes the close send a reset instead of an orderly
                // end of stream.
                const linger hard{1, 0};
                ::setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            }
            log(connection->name() + ": closed by the server");
        }
        // The connections are removed here, not by run(), which lowers the count only for those it
        // erases itself.
        m_open -= static_cast<int>(m_connections.size());
        m_connections.clear();
        m_rooms.clear();
    });
}

void RoomServer::disconnectUdpClients(std::uint8_t reason)
{
    post([this, reason] {
        for (auto& connection : m_connections) {
            if (!connection->udp || !connection->udpOpen)
                continue;
            UdpLink::Command bye;
            bye.type = 4;
            bye.channel = 255;
            bye.flags = 0;
            bye.reserved = reason;
            std::vector<std::uint8_t> packet = connection->link->packet(1, steadyMs());
            bye.write(packet);
            sendUdp(*connection, packet);
            // Only marked: run() lets the client leave its room, with notice to the others, and
            // erases the connection at the end of the pass.
            connection->udpOpen = false;
            log(connection->name() + ": sent away, reason " + std::to_string(reason));
        }
    });
}

void RoomServer::setSilent(bool silent)
{
    m_silent = silent;
    // The empty task just wakes the thread, so the setting takes effect now and not after a poll
    // of up to 200 ms.
    post([] {});
}

void RoomServer::setByteByByte(bool byteByByte)
{
    m_byteByByte = byteByByte;
    post([] {});
}

void RoomServer::setReading(bool reading)
{
    // Clients keep their connection while reading is off; their data piles up in the socket
    // buffers until their sends stall.
    m_reading = reading;
    // The server thread may be inside a read: once this task has run, the
    // next poll is built with the new setting.
    if (std::this_thread::get_id() != m_thread.get_id())
        postAndWait([] {});
}

void RoomServer::setKeyExchange(KeyExchange mode)
{
    m_keyExchangeMaster = mode;
    m_keyExchangeGame = mode;
    post([] {});
}

void RoomServer::setKeyExchange(KeyExchange mode, bool game)
{
    (game ? m_keyExchangeGame : m_keyExchangeMaster) = mode;
    post([] {});
}

// Zero lets clients authenticate again; any other value becomes the return code of the refusal.
void RoomServer::setAuthenticateFailure(bool game, std::int16_t returnCode)
{
    (game ? m_authFailureGame : m_authFailureMaster) = returnCode;
}

void RoomServer::dropJoinEvents(int count)
{
    m_dropJoinEvents = count;
}

std::vector<RoomServer::Received> RoomServer::received() const
{
    // Returns a copy. Old entries may be missing, as record() drops them once recordLimit is
    // passed.
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<Received>(m_received.begin(), m_received.end());
}

std::vector<RoomServer::Datagram> RoomServer::datagrams() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<Datagram>(m_datagrams.begin(), m_datagrams.end());
}

std::vector<RoomServer::Received> RoomServer::messages() const
{
    std::vector<Received> out;
    for (auto& r : received())
        if (!r.ping)
            out.push_back(r);
    return out;
}

std::size_t RoomServer::messageCount() const
{
    return messages().size();
}

// Counts the records kept at the moment, without pings, so entries dropped for recordLimit no
// longer count.
bool RoomServer::waitForMessages(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<std::size_t>(std::count_if(m_received.begin(), m_received.end(),
                                                      [](const Received& r) { return !r.ping; }))
            >= count;
    });
}

int RoomServer::connectionCount() const
{
    return m_open;
}

int RoomServer::acceptedCount() const
{
    return m_accepted;
}

void RoomServer::record(Received received)
{
    if (m_options.record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_receivedBytes += received.frame.size() + received.plain.size();
        m_received.push_back(std::move(received));
        // Drops the oldest entries until the total fits again. An entry that is larger than the
        // limit by itself is dropped at once, too.
        while (m_receivedBytes > m_options.recordLimit && !m_received.empty()) {
            m_receivedBytes -= m_received.front().frame.size() + m_received.front().plain.size();
            m_received.pop_front();
        }
    }
    m_changed.notify_all();
}

void RoomServer::recordDatagram(Datagram datagram)
{
    if (m_options.record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_datagramBytes += datagram.bytes.size();
        m_datagrams.push_back(std::move(datagram));
        while (m_datagramBytes > m_options.recordLimit && !m_datagrams.empty()) {
            m_datagramBytes -= m_datagrams.front().bytes.size();
            m_datagrams.pop_front();
        }
    }
    m_changed.notify_all();
}

// ---- the server thread -----------------------------------------------------------

void RoomServer::run()
{
    // One pass runs the posted tasks, polls, accepts, reads and writes TCP, reads UDP, resends,
    // lets closed clients leave their rooms and finally erases them.
    for (;;) {
        // Taken out under the lock and run without it, since tasks lock the mutex themselves, for
        // instance when they record something.
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return;
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();

        // The code below relies on this order: entries 0 to 4 are fixed, and connection i stands
        // at i + kFixed.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0},   {m_masterListen, POLLIN, 0}, {m_gameListen, POLLIN, 0},
                                {m_udpMaster, POLLIN, 0}, {m_udpGame, POLLIN, 0}};
        constexpr std::size_t kFixed = 5;
        bool trickling = false;
        bool resending = false;
        for (auto& connection : m_connections) {
            if (connection->udp) {
                resending = resending || !connection->link->sent.empty();
                // UDP clients share the sockets above. The placeholder, which poll ignores, keeps
                // the two lists aligned.
                fds.push_back({-1, 0, 0});
                continue;
            }
            short events = m_reading ? POLLIN : 0;
            if (connection->outOffset < connection->out.size()) {
                // In this mode the time-out sets the pace. POLLOUT would fire at once and push the
                // bytes out without a gap.
                if (m_byteByByte)
                    trickling = true;
                else
                    events |= POLLOUT;
            }
            // Not reading and nothing to write: not polled at all, so that a
            // hang-up waits too.
            fds.push_back({events ? connection->fd : -1, events, 0});
        }
        // Waits 2 ms between single bytes, 5 ms while UDP commands await acknowledgement, and
        // otherwise up to 200 ms.
        if (::poll(fds.data(), fds.size(), trickling ? 2 : resending ? 5 : 200) < 0 && errno != EINTR)
            return;
        if (fds[0].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof(drain)) > 0) {
            }
        }
        if (fds[1].revents & POLLIN)
            accept(m_masterListen, false);
        if (fds[2].revents & POLLIN)
            accept(m_gameListen, true);
        // Clients accepted just above are in m_connections but have no entry in fds; they have
        // their turn in the next pass.
        const std::size_t polled = fds.size() - kFixed;
        for (std::size_t i = 0; i < polled && i < m_connections.size(); ++i) {
            Connection& connection = *m_connections[i];
            const short revents = fds[i + kFixed].revents;
            // A client handled earlier in this pass can have closed this one, when an event for
            // its room could not be sent.
            if (connection.fd < 0)
                continue;
            // Hang-ups and errors go through the read as well, because recv is what reports them
            // and leads to the close.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                readFrom(connection);
            // While trickling, every connection is tried; writeTo() does nothing for one without
            // waiting bytes.
            if (connection.fd >= 0 && (trickling || (revents & POLLOUT)))
                writeTo(connection);
        }
        if (fds[3].revents & POLLIN)
            readUdp(m_udpMaster, false);
        if (fds[4].revents & POLLIN)
            readUdp(m_udpGame, true);
        serviceUdp();
        // Leaving can close further connections (a failed send), so until none is left.
        for (bool leaving = true; leaving;) {
            leaving = false;
            for (auto& connection : m_connections) {
                if (!connection->isOpen() && !connection->room.empty()) {
                    leaveRoom(*connection, true);
                    leaving = true;
                }
            }
        }
        const auto before = m_connections.size();
        // Erasing is left to the end of the pass, when no handler holds a reference to a
        // connection any more.
        m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                           [](const std::unique_ptr<Connection>& c) { return !c->isOpen(); }),
                            m_connections.end());
        m_open -= static_cast<int>(before - m_connections.size());
    }
}

void RoomServer::accept(int listener, bool game)
{
    // Everyone waiting, not one per pass: a burst of clients fills the backlog.
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // An aborted client concerns only itself, so the rest of the queue is still taken.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        adopt(fd, game);
    }
}

// Takes over the descriptor: from here the Connection closes it.
void RoomServer::adopt(int fd, bool game)
{
    // Without this, small answers could be held back while earlier ones are unacknowledged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->id = ++m_accepted;
    connection->game = game;
    ++m_open;
    log(connection->name() + ": connected");
    m_connections.push_back(std::move(connection));
}

void RoomServer::readFrom(Connection& connection)
{
    // Four reads of 64 KiB allow 256 KiB per connection and pass. What remains stays in the
    // kernel, and the next poll reports it again.
    std::uint8_t buffer[64 * 1024];
    // A bounded share per pass, so that one flooding client cannot hold up the others.
    for (int reads = 0; reads < kReadsPerPass && m_reading; ++reads) {
        const ssize_t got = ::recv(connection.fd, buffer, sizeof(buffer), 0);
        if (got > 0) {
            connection.in.insert(connection.in.end(), buffer, buffer + got);
            // Handling the input may close the connection, and then its descriptor must not be
            // read again.
            if (!handleInput(connection) || connection.fd < 0)
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        log(connection.name() + ": closed by the client");
        ::close(connection.fd);
        connection.fd = -1;
        return;
    }
}

// Cuts the collected bytes into pings and frames and handles each in turn. An incomplete one stays
// in connection.in until more arrives. False means a bad frame header, after which the stream
// cannot be followed and is closed.
bool RoomServer::handleInput(Connection& connection)
{
    std::size_t at = 0;
    auto& in = connection.in;
    bool open = true;
    while (open && connection.fd >= 0 && at < in.size()) {
        Received r;
        r.connection = connection.id;
        r.game = connection.game;
        // A ping is the mark and four bytes. The answer has nine: the mark, the server's clock and
        // the client's four bytes again.
        if (in[at] == 0xF0) {
            if (in.size() - at < 5)
                break;
            r.frame.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at) + 5);
            r.ping = true;
            at += 5;
            if (!m_silent) {
                std::vector<std::uint8_t> answer{0xF0};
                putBe32(answer, static_cast<std::uint32_t>(clock()));
                answer.insert(answer.end(), r.frame.begin() + 1, r.frame.end());
                // The answer stays in the buffer until the ping is recorded; releaseWrites() sends
                // it.
                m_holdWrites = true;
                queueFrame(connection, answer);
                m_holdWrites = false;
            }
            record(std::move(r));
            releaseWrites();
            continue;
        }
        // The header takes seven bytes: the mark, a four-byte length and two more.
        if (in.size() - at < 7)
            break;
        const std::uint32_t length = be32(&in[at + 1]);
        // The length includes the header itself, so less than 7 is impossible.
        if (in[at] != 0xFB || length < 7 || length > kMaxFrame) {
            log(connection.name() + ": bad frame header " + hexHead(std::vector<std::uint8_t>(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(std::min(in.size(), at + 7)))) + ", closing");
            ::close(connection.fd);
            connection.fd = -1;
            open = false;
            break;
        }
        if (in.size() - at < length)
            break;
        r.frame.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        handleAndRecord(connection, std::move(r));
    }
    // Handled bytes are removed once per call, not once per frame, which would move the rest of
    // the buffer each time.
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
    return open;
}

// Checks and decrypts one message and passes it on by type: 0 is answered with 1, a request 2 with
// 3, a key exchange 6 with 7. Anything unreadable is marked in r and gets no answer, but the
// connection stays open.
void RoomServer::handleMessage(Connection& connection, Received& r)
{
    // A TCP frame has seven header bytes before the message; a UDP message has none.
    const std::vector<std::uint8_t> body(r.frame.begin() + (connection.udp ? 0 : 7), r.frame.end());
    if (body.size() < 2 || body[0] != 0xF3) {
        r.wellFormed = false;
        log(connection.name() + ": not a message: " + hexHead(body));
        return;
    }
    // The top bit says whether the rest is encrypted, the lower seven are the type: 0x82 is an
    // encrypted request.
    const std::uint8_t type = body[1] & 0x7F;
    r.encrypted = (body[1] & 0x80) != 0;
    std::vector<std::uint8_t> plain(body.begin() + 2, body.end());
    if (r.encrypted) {
        std::vector<std::uint8_t> sealed;
        sealed.swap(plain);
        // Without a completed key exchange there is nothing to decrypt with, so the message counts
        // as malformed.
        if (!connection.hasKey || !crypt(false, connection.key, sealed, plain)) {
            r.wellFormed = false;
            log(connection.name() + ": encrypted message that does not decrypt (" + std::to_string(sealed.size())
                + " bytes)");
            return;
        }
    }
    r.plain = plain;
    switch (type) {
    case 0: {
        static const std::uint8_t fixed[7] = {0x01, 0x06, 0x01, 0x03, 0x02, 0x05, 0x07};
        // Seven fixed bytes and a 32-byte name field make 39.
        if (plain.size() != 39 || !std::equal(fixed, fixed + 7, plain.begin())) {
            r.wellFormed = false;
            log(connection.name() + ": malformed init");
            return;
        }
        // strnlen stops at the end of the field, as a name that fills all 32 bytes has no
        // terminator.
        const std::string name(reinterpret_cast<const char*>(plain.data() + 7),
                               strnlen(reinterpret_cast<const char*>(plain.data() + 7), 32));
        log(connection.name() + ": init \"" + name + "\"");
        if (!m_silent)
            queueMessage(connection, 1, {}, false);
        return;
    }
    case 2:
        answerRequest(connection, plain, r.encrypted, r);
        return;
    case 6:
        answerKeyExchange(connection, plain, r);
        return;
    default:
        r.wellFormed = false;
        log(connection.name() + ": unexpected message type " + std::to_string(type));
        return;
    }
}

// Does the server's half of a Diffie-Hellman exchange: it takes the client's public number,
// answers with its own and derives the AES key from the shared secret. m_keyExchangeMaster and
// m_keyExchangeGame select faulty answers for tests.
void RoomServer::answerKeyExchange(Connection& connection, const std::vector<std::uint8_t>& plain, Received& r)
{
    ValueReader reader(plain.data(), plain.size());
    std::uint8_t operation = 0, key = 0, type = 0;
    std::int16_t count = 0;
    const std::uint8_t* lengthBytes = nullptr;
    const std::uint8_t* clientKey = nullptr;
    std::uint32_t length = 0;
    // Accepts exactly one parameter, key 1, holding a byte array that runs to the end of the
    // message.
    bool ok = reader.byte(operation) && reader.be16(count) && count == 1 && reader.byte(key) && key == 1
        && reader.byte(type) && type == 'x' && reader.skip(4, &lengthBytes);
    if (ok) {
        length = be32(lengthBytes);
        // 96 bytes are 768 bits, the size of the prime, so a longer number cannot be a reduced
        // public value.
        ok = length > 0 && length <= 96 && reader.skip(length, &clientKey) && reader.left() == 0;
    }
    if (!ok) {
        r.wellFormed = false;
        log(connection.name() + ": malformed key exchange");
        return;
    }
    log(connection.name() + ": key exchange, client key of " + std::to_string(length) + " bytes");
    BN_CTX* context = BN_CTX_new();
    BIGNUM* p = BN_get_rfc2409_prime_768(nullptr);
    BIGNUM* g = BN_new();
    BIGNUM* y = BN_secure_new();
    BIGNUM* mine = BN_new();
    BIGNUM* a = BN_bin2bn(clientKey, static_cast<int>(length), nullptr);
    BIGNUM* secret = BN_secure_new();
    BN_set_word(g, 22);
    BN_priv_rand(y, 160, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    // mine is g^y mod p and goes to the client; secret is a^y mod p. The client reaches the same
    // secret from mine and its own private number.
    BN_mod_exp(mine, g, y, p, context);
    BN_mod_exp(secret, a, y, p, context);
    std::vector<std::uint8_t> serverKey = bnBytes(mine);
    // Leading zeros are missing here, so the client must hash the same shortened form to arrive at
    // the same key.
    std::vector<std::uint8_t> shared = bnBytes(secret);
    std::int16_t returnCode = 0;
    bool withKey = true;
    // Only Normal stores a key. In the other modes the connection keeps the state it had before.
    switch (connection.game ? m_keyExchangeGame.load() : m_keyExchangeMaster.load()) {
    case KeyExchange::Normal:
        SHA256(shared.data(), shared.size(), connection.key);
        connection.hasKey = true;
        break;
    case KeyExchange::ReturnCode:
        returnCode = 1;
        break;
    case KeyExchange::NoKey:
        withKey = false;
        break;
    case KeyExchange::LongKey:
        // Padded in front to 97 bytes, one more than the prime has. The key itself has at most 96,
        // so the count cannot go below 1.
        serverKey.insert(serverKey.begin(), 97 - serverKey.size(), 0x01);
        break;
    case KeyExchange::KeyOne:
        // 1 to any power is 1, so a client that accepted this would end up with a secret anyone
        // knows.
        serverKey = {0x01};
        break;
    }
    OPENSSL_cleanse(shared.data(), shared.size());
    BN_free(a);
    BN_clear_free(secret);
    BN_free(mine);
    BN_clear_free(y);
    BN_free(g);
    BN_free(p);
    BN_CTX_free(context);
    // Tested after the work is done: a silent server in Normal mode has stored the key but does
    // not answer.
    if (m_silent)
        return;
    // Operation 0, the return code, '*' for no debug message, then the parameters.
    std::vector<std::uint8_t> payload{0};
    putBe16(payload, static_cast<std::uint16_t>(returnCode));
    payload.push_back('*');
    if (withKey) {
        putBe16(payload, 1);
        payload.push_back(1);
        const std::vector<std::uint8_t> typed = Parameters::typedBytes(serverKey);
        payload.insert(payload.end(), typed.begin(), typed.end());
    } else {
        putBe16(payload, 0);
    }
    // Sent unencrypted, because the client needs it to work out the key.
    queueMessage(connection, 7, payload, false);
}

// Looks for an answer in three places: a scripted one, then the room logic, then an echo of the
// request's own parameters.
void RoomServer::answerRequest(Connection& connection, const std::vector<std::uint8_t>& plain, bool encrypted,
                               Received& r)
{
    ValueReader reader(plain.data(), plain.size());
    std::uint8_t operation = 0;
    std::string printed;
    // Reads the whole request before anything is answered, and bytes left over count as malformed
    // too.
    if (!reader.byte(operation) || !readParameters(reader, printed) || reader.left() != 0) {
        r.wellFormed = false;
        log(connection.name() + ": malformed request " + hexHead(plain));
        return;
    }
    log(connection.name() + ": request " + std::to_string(operation) + (encrypted ? " (encrypted) " : " ") + printed);
    if (m_silent)
        return;
    std::vector<std::uint8_t> payload{operation};
    Answer answer;
    bool scripted = false;
    {
        // Held for the script only. The room logic locks the same mutex to read the advertised
        // address.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_script.find(operation);
        if (found != m_script.end() && !found->second.empty()) {
            answer = found->second.front();
            found->second.erase(found->second.begin());
            scripted = true;
        }
    }
    // False means that the room logic leaves the operation to the echo below.
    if (!scripted && m_options.rooms && answerRoomOperation(connection, plain, encrypted))
        return;
    putBe16(payload, static_cast<std::uint16_t>(answer.returnCode));
    if (answer.hasDebugMessage) {
        const std::vector<std::uint8_t> text = Parameters::typedString(answer.debugMessage);
        payload.insert(payload.end(), text.begin(), text.end());
    } else {
        payload.push_back('*');
    }
    if (scripted) {
        const std::vector<std::uint8_t> bytes = answer.parameters.bytes();
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    } else {
        // The echo takes all that follows the operation byte, which already begins with the
        // parameter count.
        payload.insert(payload.end(), plain.begin() + 1, plain.end());
    }
    // An answer is encrypted only when its request was.
    queueMessage(connection, 3, payload, encrypted && connection.hasKey);
}

// Builds a complete TCP frame in either case; for UDP the first seven bytes are left off, since
// the commands carry their own lengths.
void RoomServer::queueMessage(Connection& connection, std::uint8_t type, const std::vector<std::uint8_t>& payload,
                              bool encrypt)
{
    // Bytes 1 to 4 are filled in below, when the size is known. Only the payload is encrypted, not
    // the message mark or the type.
    std::vector<std::uint8_t> frame{0xFB, 0, 0, 0, 0, 0, 1, 0xF3, static_cast<std::uint8_t>(type | (encrypt ? 0x80 : 0))};
    if (encrypt) {
        std::vector<std::uint8_t> sealed;
        crypt(true, connection.key, payload, sealed);
        frame.insert(frame.end(), sealed.begin(), sealed.end());
    } else {
        frame.insert(frame.end(), payload.begin(), payload.end());
    }
    if (connection.udp) {
        if (connection.udpOpen) {
            connection.link->queueMessage(connection.link->currentChannel,
                                          std::vector<std::uint8_t>(frame.begin() + 7, frame.end()));
            // While writes are held back, the command stays queued and releaseWrites() sends it.
            if (!m_holdWrites)
                flushUdp(connection);
        }
        return;
    }
    // Counts the whole frame: the answer to an init has no payload and so says 9.
    const std::uint32_t total = static_cast<std::uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i)
        frame[1 + i] = static_cast<std::uint8_t>(total >> (24 - 8 * i));
    queueFrame(connection, frame);
}

// Sends at once where it may. Held bytes wait for releaseWrites(), and in byte-by-byte mode run()
// sends them.
void RoomServer::queueFrame(Connection& connection, const std::vector<std::uint8_t>& frame)
{
    if (connection.udp) {
        sendUdp(connection, frame);
        return;
    }
    connection.out.insert(connection.out.end(), frame.begin(), frame.end());
    if (!m_byteByByte && !m_holdWrites)
        writeTo(connection);
}

// Sends what the socket takes and keeps the rest, for which run() then polls. A failed send closes
// only the descriptor; the room and the Connection are dealt with at the end of the pass.
void RoomServer::writeTo(Connection& connection)
{
    while (connection.fd >= 0 && connection.outOffset < connection.out.size()) {
        const std::size_t chunk = m_byteByByte ? 1 : connection.out.size() - connection.outOffset;
        const ssize_t sent = ::send(connection.fd, connection.out.data() + connection.outOffset, chunk, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (sent <= 0) {
            log(connection.name() + ": send failed, closing");
            ::close(connection.fd);
            connection.fd = -1;
            return;
        }
        connection.outOffset += static_cast<std::size_t>(sent);
        if (m_byteByByte)
            break;
    }
    // The buffer is emptied only when all of it has gone; until then outOffset marks the sent
    // part.
    if (connection.outOffset == connection.out.size()) {
        connection.out.clear();
        connection.outOffset = 0;
    }
}

// ---- rooms ------------------------------------------------------------------------

namespace {

// A value of a request as the rooms need it: its bytes (type included) and,
// for the types they read, what it holds.
struct Value {
    std::uint8_t type = '*';
    // Lets the rooms keep and pass on a value byte for byte, even of a type they cannot read.
    std::vector<std::uint8_t> raw;
    std::int64_t number = 0;                          // b, o, k, i
    std::string text;                                 // s
    std::vector<std::pair<Value, Value>> entries;     // h
    std::vector<Value> elements;                      // arrays of b, o, i, s

    bool isByte(std::uint8_t key) const { return type == 'b' && number == key; }
    bool isString() const { return type == 's'; }
};

bool parseUntyped(ValueReader& reader, std::uint8_t type, Value& value, int depth);

// Reads the type and the value, then stores everything in between as raw, so that raw alone is a
// complete typed value.
bool parseValue(ValueReader& reader, Value& value, int depth)
{
    const std::uint8_t* start = reader.position();
    std::uint8_t type = 0;
    if (depth > kMaxDepth || !reader.byte(type) || !parseUntyped(reader, type, value, depth))
        return false;
    value.raw.assign(start, reader.position());
    return true;
}

// Does not set raw, since the type byte may stand elsewhere; the caller does that. Types the rooms
// do not read are just passed over.
bool parseUntyped(ValueReader& reader, std::uint8_t type, Value& value, int depth)
{
    value.type = type;
    const std::uint8_t* p = nullptr;
    std::int16_t count = 0;
    switch (type) {
    case 'b':
    case 'o':
        if (!reader.skip(1, &p))
            return false;
        value.number = p[0];
        return true;
    case 'k':
        if (!reader.be16(count))
            return false;
        value.number = count;
        return true;
    case 'i':
        if (!reader.skip(4, &p))
            return false;
        value.number = static_cast<std::int32_t>(be32(p));
        return true;
    case 's':
        if (!reader.be16(count) || count < 0 || !reader.skip(static_cast<std::size_t>(count), &p))
            return false;
        value.text.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(count));
        return true;
    case 'h':
        if (!reader.be16(count) || count < 0)
            return false;
        for (int i = 0; i < count; ++i) {
            Value key, entry;
            if (!parseValue(reader, key, depth + 1) || !parseValue(reader, entry, depth + 1))
                return false;
            value.entries.emplace_back(std::move(key), std::move(entry));
        }
        return true;
    case 'y': {
        // Arrays of other element types are read again from here by ValueReader, just to find
        // their end. Their elements stay empty.
        const ValueReader saved = reader;
        std::uint8_t elementType = 0;
        if (reader.be16(count) && count >= 0 && reader.byte(elementType)
            && (elementType == 'b' || elementType == 'o' || elementType == 'i' || elementType == 's')) {
            for (int i = 0; i < count; ++i) {
                Value element;
                const std::uint8_t* at = reader.position();
                if (!parseUntyped(reader, elementType, element, depth + 1))
                    return false;
                // The array names its type only once, so it is put before each element to make raw
                // a typed value of its own.
                element.raw.push_back(elementType);
                element.raw.insert(element.raw.end(), at, reader.position());
                value.elements.push_back(std::move(element));
            }
            return true;
        }
        reader = saved;
        std::string ignored;
        return reader.untyped(type, ignored, depth);
    }
    default: {
        std::string ignored;
        return reader.untyped(type, ignored, depth);
    }
    }
}

using Entries = std::vector<std::pair<Value, Value>>;

// An equal key (same bytes) takes the new value in place; a null value removes it.
void mergeEntries(Entries& into, const Entries& changes)
{
    for (const auto& change : changes) {
        // Keys are compared with their type byte, so the byte 1 and the integer 1 are different
        // keys.
        auto found = std::find_if(into.begin(), into.end(),
                                  [&](const std::pair<Value, Value>& e) { return e.first.raw == change.first.raw; });
        if (change.second.type == '*') {
            if (found != into.end())
                into.erase(found);
        } else if (found != into.end()) {
            found->second = change.second;
        } else {
            into.push_back(change);
        }
    }
}

// Puts the stored raw bytes together again, so values reach other clients exactly as they were
// received.
std::vector<std::uint8_t> typedTable(const Entries& entries)
{
    std::vector<std::uint8_t> out{'h'};
    putBe16(out, static_cast<std::uint16_t>(entries.size()));
    for (const auto& entry : entries) {
        out.insert(out.end(), entry.first.raw.begin(), entry.first.raw.end());
        out.insert(out.end(), entry.second.raw.begin(), entry.second.raw.end());
    }
    return out;
}

// The type stands once before the numbers: 1 and 3 become 'y' 00 02 'i' 00 00 00 01 00 00 00 03.
std::vector<std::uint8_t> typedIntArray(const std::vector<int>& values)
{
    std::vector<std::uint8_t> out{'y'};
    putBe16(out, static_cast<std::uint16_t>(values.size()));
    out.push_back('i');
    for (int value : values)
        putBe32(out, static_cast<std::uint32_t>(value));
    return out;
}

// A parameter of another type counts as missing, and both cases give null. The pointer leads into
// the map and is valid only as long as the map is.
const Value* parameter(const std::map<std::uint8_t, Value>& parameters, std::uint8_t key, std::uint8_t type)
{
    auto found = parameters.find(key);
    return found != parameters.end() && found->second.type == type ? &found->second : nullptr;
}

} // namespace

// A room as both ports see it. The master port may enter one to reserve its name; it can be joined
// only once the game port has made it live, and it goes when its last member leaves.
struct RoomServer::ServerRoom {
    struct Member {
        int actor = 0;
        int connection = 0;
        Entries properties;
    };
    std::string name;
    bool live = false;   // created on the game port
    Entries properties;
    // 0 means no limit.
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    std::vector<Member> members;
    // Numbers are not given out again after somebody leaves, and they start at 1 because 0 stands
    // for no actor.
    int nextActor = 1;

    // Stores all changes and mirrors the ones the server acts on: key 255 is the maximum, 253 open
    // and 254 visible. A value of another type is stored but changes no field.
    void apply(const Entries& changes)
    {
        mergeEntries(properties, changes);
        for (const auto& change : changes) {
            if (change.first.isByte(255) && change.second.type == 'b')
                maxPlayers = static_cast<int>(change.second.number);
            else if (change.first.isByte(253) && change.second.type == 'o')
                open = change.second.number != 0;
            else if (change.first.isByte(254) && change.second.type == 'o')
                visible = change.second.number != 0;
        }
    }
    bool full() const { return maxPlayers != 0 && static_cast<int>(members.size()) >= maxPlayers; }
    std::vector<int> actors() const
    {
        std::vector<int> out;
        for (const auto& member : members)
            out.push_back(member.actor);
        return out;
    }
    // Every expected string property equal, and the maximum when it was sent.
    bool matches(const Entries& expected) const
    {
        // Other keys in the filter are ignored, and an empty filter fits every room.
        for (const auto& want : expected) {
            if (want.first.isByte(255)) {
                if (want.second.number != maxPlayers)
                    return false;
            } else if (want.first.isString()) {
                auto found = std::find_if(properties.begin(), properties.end(), [&](const std::pair<Value, Value>& e) {
                    return e.first.isString() && e.first.text == want.first.text;
                });
                if (found == properties.end() || found->second.raw != want.second.raw)
                    return false;
            }
        }
        return true;
    }
};

// True means that the request is dealt with, possibly without an answer; false leaves it to the
// echo in answerRequest(). The first switch holds what does not depend on a room, then the master
// and the game port part ways.
bool RoomServer::answerRoomOperation(Connection& connection, const std::vector<std::uint8_t>& plain, bool encrypted)
{
    ValueReader reader(plain.data(), plain.size());
    std::uint8_t operation = 0;
    std::int16_t count = 0;
    std::map<std::uint8_t, Value> parameters;
    if (!reader.byte(operation) || !reader.be16(count) || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t key = 0;
        Value value;
        if (!reader.byte(key) || !parseValue(reader, value, 1))
            return false;
        // If a key appears twice, the later value counts.
        parameters[key] = std::move(value);
    }

    // Code, debug message and parameters, encrypted like the request. An empty message is sent as
    // null.
    const auto respond = [&](std::int16_t returnCode, const std::string& message, const Parameters& answer) {
        std::vector<std::uint8_t> payload{operation};
        putBe16(payload, static_cast<std::uint16_t>(returnCode));
        if (message.empty()) {
            payload.push_back('*');
        } else {
            const std::vector<std::uint8_t> text = Parameters::typedString(message);
            payload.insert(payload.end(), text.begin(), text.end());
        }
        const std::vector<std::uint8_t> bytes = answer.bytes();
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        queueMessage(connection, 3, payload, encrypted && connection.hasKey);
    };
    const auto fail = [&](std::int16_t returnCode, const std::string& message) {
        log(connection.name() + ": answer " + std::to_string(operation) + " code " + std::to_string(returnCode) + " \""
            + message + "\"");
        respond(returnCode, message, Parameters());
    };
    const Value* nameValue = parameter(parameters, 255, 's');
    const std::string requestedName = nameValue ? nameValue->text : std::string();
    const Value* roomProperties = parameter(parameters, 248, 'h');
    const Value* playerProperties = parameter(parameters, 249, 'h');

    switch (operation) {
    case 230: {   // Authenticate
        // A failure set by the test comes first, then the application id, which is checked only if
        // the options name one.
        const int failure = connection.game ? m_authFailureGame.load() : m_authFailureMaster.load();
        const Value* appId = parameter(parameters, 224, 's');
        if (failure) {
            fail(static_cast<std::int16_t>(failure), "authentication refused");
        } else if (!m_options.appId.empty() && (!appId || appId->text != m_options.appId)) {
            fail(3, "unknown application");
        } else {
            const Value* user = parameter(parameters, 225, 's');
            // Kept so that FindFriends can find the client by its user id.
            connection.user = user ? user->text : std::string();
            log(connection.name() + ": authenticated");
            respond(0, "", Parameters());
        }
        return true;
    }
    case 229:   // JoinLobby
    case 228:   // LeaveLobby
        // On the game port this leads to the unknown() answer below.
        if (connection.game)
            break;
        respond(0, "", Parameters());
        return true;
    case 222: { // FindFriends: online flags and room names, in the order asked
        const Value* names = parameter(parameters, 1, 'y');
        if (!names) {
            fail(-2, "no user names");
            return true;
        }
        // Two arrays with one entry per name asked for: whether the user is online, and the room
        // or an empty string.
        std::vector<std::uint8_t> online{'y'};
        std::vector<std::uint8_t> rooms{'y'};
        putBe16(online, static_cast<std::uint16_t>(names->elements.size()));
        putBe16(rooms, static_cast<std::uint16_t>(names->elements.size()));
        online.push_back('o');
        rooms.push_back('s');
        for (const Value& name : names->elements) {
            bool found = false;
            std::string in;
            for (const auto& other : m_connections) {
                // Clients without a user id are passed over, or an empty name in the question
                // would match them all.
                if (!other->isOpen() || other->user.empty() || other->user != name.text)
                    continue;
                found = true;
                // A user can have several connections at once; the name comes from the first one
                // that is in a room.
                if (in.empty() && m_rooms.count(other->room))
                    in = other->room;
            }
            online.push_back(found ? 1 : 0);
            putBe16(rooms, static_cast<std::uint16_t>(in.size()));
            rooms.insert(rooms.end(), in.begin(), in.end());
        }
        Parameters answer;
        answer.add(1, online).add(2, rooms);
        respond(0, "", answer);
        return true;
    }
    default:
        break;
    }
    const auto unknown = [&] {
        // Returning false here makes answerRequest() echo the request.
        if (m_options.echoUnknown)
            return false;
        fail(-2, "unknown operation " + std::to_string(operation));
        return true;
    };
    if (connection.game && (operation == 229 || operation == 228))
        return unknown();

    if (!connection.game) {
        // The master port only picks or reserves a room and names the game server's address;
        // joining happens there.
        std::shared_ptr<ServerRoom> room;
        switch (operation) {
        case 225: {   // JoinRandomRoom
            const Entries none;
            for (auto& entry : m_rooms) {
                const ServerRoom& candidate = *entry.second;
                // Rooms that are only reserved are left out, because the game port would refuse to
                // let anyone join them.
                if (candidate.live && candidate.open && candidate.visible && !candidate.full()
                    && candidate.matches(roomProperties ? roomProperties->entries : none)) {
                    room = entry.second;
                    break;
                }
            }
            if (!room) {
                fail(1, "no matching room");
                return true;
            }
            break;
        }
        case 227: {   // CreateRoom
            std::string name = requestedName;
            if (name.empty())
                name = "room-" + std::to_string(++m_roomsMade);
            // A taken name gets a number: with "arena" and "arena-2" in use the result is
            // "arena-3". Without a requested name the counter simply goes on.
            for (int suffix = 2; m_rooms.count(name); ++suffix)
                name = requestedName.empty() ? "room-" + std::to_string(++m_roomsMade)
                                             : requestedName + "-" + std::to_string(suffix);
            room = std::make_shared<ServerRoom>();
            room->name = name;
            // Not live yet, but the entry keeps others from being given the same name.
            m_rooms[name] = room;
            break;
        }
        case 226: {   // JoinRoom
            auto found = m_rooms.find(requestedName);
            if (found == m_rooms.end()) {
                fail(4, "no such room");
                return true;
            }
            // Whether the room is live, open or full is tested on the game port, not here.
            room = found->second;
            break;
        }
        default:
            return unknown();
        }
        std::string game = gameAddress();
        if (connection.udp) {
            // A test may change the address from its own thread at any time.
            std::lock_guard<std::mutex> lock(m_mutex);
            game = m_udpGameAdvertised;
        }
        log(connection.name() + ": request " + std::to_string(operation) + " sent to room \"" + room->name + "\" on "
            + game);
        Parameters answer;
        answer.add(230, Parameters::typedString(game)).add(255, Parameters::typedString(room->name));
        respond(0, "", answer);
        return true;
    }

    // The game port.
    switch (operation) {
    case 227:   // CreateRoom
    case 226: { // JoinRoom
        if (!connection.room.empty()) {
            fail(6, "already in a room");
            return true;
        }
        auto found = m_rooms.find(requestedName);
        std::shared_ptr<ServerRoom> room = found == m_rooms.end() ? nullptr : found->second;
        if (operation == 227) {
            if (requestedName.empty()) {
                fail(4, "no room name");
                return true;
            }
            // An entry that is not live is the reservation made on the master port, which this
            // request now takes up.
            if (room && room->live) {
                fail(5, "room already exists");
                return true;
            }
            // A client may also come straight to the game port, without a reservation.
            if (!room) {
                room = std::make_shared<ServerRoom>();
                room->name = requestedName;
                m_rooms[requestedName] = room;
            }
            room->live = true;
            if (roomProperties)
                room->apply(roomProperties->entries);
        } else {
            if (!room || !room->live) {
                fail(4, "no such room");
                return true;
            }
            if (room->full()) {
                fail(2, "room full");
                return true;
            }
            if (!room->open) {
                fail(2, "room closed");
                return true;
            }
        }
        ServerRoom::Member member;
        member.actor = room->nextActor++;
        member.connection = connection.id;
        if (playerProperties)
            member.properties = playerProperties->entries;
        // Added before the answer is built, so the player list and the actor numbers below include
        // the newcomer.
        room->members.push_back(member);
        connection.room = room->name;
        connection.actor = member.actor;

        // A table from actor number to that player's own property table.
        std::vector<std::uint8_t> players{'h'};
        putBe16(players, static_cast<std::uint16_t>(room->members.size()));
        for (const auto& m : room->members) {
            const std::vector<std::uint8_t> key = Parameters::typedInt(m.actor);
            const std::vector<std::uint8_t> props = typedTable(m.properties);
            players.insert(players.end(), key.begin(), key.end());
            players.insert(players.end(), props.begin(), props.end());
        }
        Parameters answer;
        answer.add(254, Parameters::typedInt(member.actor))
            .add(248, typedTable(room->properties))
            .add(249, players);
        // Queued ahead of the join event, so the newcomer learns its own number before the event
        // mentions it.
        respond(0, "", answer);
        log(connection.name() + ": actor " + std::to_string(member.actor) + " joined room \"" + room->name + "\" ("
            + std::to_string(room->members.size()) + " in the room)");

        // Only the event is left out: the player has joined and has its answer.
        if (m_dropJoinEvents > 0) {
            --m_dropJoinEvents;
            log(connection.name() + ": join event dropped");
            return true;
        }
        Parameters joined;
        joined.add(254, Parameters::typedInt(member.actor))
            .add(249, typedTable(member.properties))
            .add(252, typedIntArray(room->actors()));
        // The exception 0 leaves nobody out, so the newcomer gets the event as well.
        sendToRoom(room->name, 255, joined.bytes(), 0);
        return true;
    }
    case 253: {   // RaiseEvent
        // Event requests get no answer, not even when they are refused; the log is the only trace.
        const Value* code = parameter(parameters, 244, 'b');
        auto content = parameters.find(245);
        if (connection.room.empty() || !code) {
            log(connection.name() + ": event outside a room or without a code");
            return true;
        }
        Parameters relayed;
        relayed.add(254, Parameters::typedInt(connection.actor));
        // Passed on as raw bytes, so the content may be of any type the reader can get past.
        if (content != parameters.end())
            relayed.add(245, content->second.raw);
        std::vector<int> targets;
        const Value* targetList = parameter(parameters, 252, 'y');
        if (targetList)
            for (const auto& element : targetList->elements)
                targets.push_back(static_cast<int>(element.number));
        log(connection.name() + ": event " + std::to_string(code->number) + " from actor "
            + std::to_string(connection.actor) + " in room \"" + connection.room + "\"");
        // The sender is left out even if its own actor number is among the targets. A list that is
        // present but empty reaches nobody; without a list everyone else gets the event.
        sendToRoom(connection.room, static_cast<std::uint8_t>(code->number), relayed.bytes(), connection.id,
                   targetList ? &targets : nullptr);
        return true;
    }
    case 252: {   // SetProperties
        const Value* changes = parameter(parameters, 251, 'h');
        auto found = m_rooms.find(connection.room);
        if (connection.room.empty() || found == m_rooms.end() || !changes) {
            fail(7, "not in a room");
            return true;
        }
        ServerRoom& room = *found->second;
        // With an actor number the changes go to that player, without one to the room.
        const Value* actor = parameter(parameters, 254, 'i');
        int target = 0;
        if (actor) {
            auto member = std::find_if(room.members.begin(), room.members.end(),
                                       [&](const ServerRoom::Member& m) { return m.actor == actor->number; });
            if (member == room.members.end()) {
                fail(8, "no such player");
                return true;
            }
            mergeEntries(member->properties, changes->entries);
            target = member->actor;
        } else {
            room.apply(changes->entries);
        }
        respond(0, "", Parameters());
        Parameters changed;
        // The changes are sent as received, nulls included, so that members can remove the same
        // entries. Target 0 stands for the room.
        changed.add(253, Parameters::typedInt(target)).add(251, changes->raw);
        // The client that made the change gets the event too.
        sendToRoom(room.name, 253, changed.bytes(), 0);
        return true;
    }
    case 254:   // Leave
        respond(0, "", Parameters());
        leaveRoom(connection, true);
        return true;
    default:
        return unknown();
    }
}

// Takes the client out of its room and, with notify, tells those who remain. Calling it again does
// nothing, which run() relies on when it repeats its search for closed clients.
void RoomServer::leaveRoom(Connection& connection, bool notify)
{
    if (connection.room.empty())
        return;
    // Copied because the connection's own fields are cleared before anyone is told; from then on
    // sendToRoom() no longer counts it as a member.
    const std::string name = connection.room;
    const int actor = connection.actor;
    connection.room.clear();
    connection.actor = 0;
    auto found = m_rooms.find(name);
    if (found == m_rooms.end())
        return;
    ServerRoom& room = *found->second;
    room.members.erase(std::remove_if(room.members.begin(), room.members.end(),
                                      [&](const ServerRoom::Member& m) { return m.connection == connection.id; }),
                       room.members.end());
    log(connection.name() + ": actor " + std::to_string(actor) + " left room \"" + name + "\" ("
        + std::to_string(room.members.size()) + " in the room)");
    // The last one out removes the room, and its name is free again. room must not be used after
    // the erase.
    if (room.members.empty()) {
        m_rooms.erase(found);
        return;
    }
    if (notify) {
        Parameters left;
        left.add(254, Parameters::typedInt(actor));
        sendToRoom(name, 254, left.bytes(), connection.id);
    }
}

// Sends an unencrypted event to the open connections in the room. A send that fails only marks its
// connection closed, so the list does not change during the loop.
void RoomServer::sendToRoom(const std::string& room, std::uint8_t code, const std::vector<std::uint8_t>& parameters,
                            int exceptConnection, const std::vector<int>* onlyActors)
{
    std::vector<std::uint8_t> payload{code};
    payload.insert(payload.end(), parameters.begin(), parameters.end());
    for (auto& connection : m_connections) {
        if (!connection->isOpen() || connection->room != room || connection->id == exceptConnection)
            continue;
        if (onlyActors && std::find(onlyActors->begin(), onlyActors->end(), connection->actor) == onlyActors->end())
            continue;
        queueMessage(*connection, 4, payload, false);
    }
}

// ---- UDP ---------------------------------------------------------------------------

void RoomServer::sendUdp(Connection& connection, const std::vector<std::uint8_t>& datagram)
{
    const UdpLink& link = *connection.link;
    ::sendto(link.socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&link.address),
             sizeof(link.address));
    // Recorded whatever sendto() returned. A lost reliable command needs nothing here, since
    // flushUdp() sends it again.
    recordDatagram({connection.id, connection.game, true, datagram});
}

// Reads until the non-blocking socket has nothing left, giving each datagram to handleDatagram().
void RoomServer::readUdp(int socket, bool game)
{
    std::uint8_t buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t got =
            ::recvfrom(socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return;
        handleDatagram(socket, game, from, std::vector<std::uint8_t>(buffer, buffer + got));
    }
}

// Splits a datagram into commands, finds or makes the session, notes acknowledgements and sorts
// reliable commands into their channels. It then delivers what is next in order and sends
// acknowledgements and answers together.
void RoomServer::handleDatagram(int socket, bool game, const sockaddr_in& from,
                                const std::vector<std::uint8_t>& datagram)
{
    using Command = UdpLink::Command;
    // The packet header alone has 12 bytes.
    if (datagram.size() < 12)
        return;
    const std::uint32_t challenge = be32(&datagram[8]);
    const std::uint32_t senderTime = be32(&datagram[4]);
    std::vector<Command> commands;
    std::size_t at = 12;
    // Byte 3 holds the number of commands. A damaged command ends the loop, as the start of the
    // next one is then unknown, but those before it still count.
    for (int i = 0; i < datagram[3]; ++i) {
        if (datagram.size() - at < 12)
            break;
        Command c;
        c.type = datagram[at];
        c.channel = datagram[at + 1];
        c.flags = datagram[at + 2];
        c.reserved = datagram[at + 3];
        const std::uint32_t length = be32(&datagram[at + 4]);
        // header() is 16 or 32 for types 7 and 8, so this also makes sure that the extra fields
        // read below are there.
        if (length < c.header() || length > datagram.size() - at)
            break;
        c.sequence = static_cast<std::int32_t>(be32(&datagram[at + 8]));
        if (c.type == 7)
            c.unreliable = static_cast<std::int32_t>(be32(&datagram[at + 12]));
        if (c.type == 8) {
            std::int32_t* fields[] = {&c.start, &c.count, &c.number, &c.total, &c.offset};
            for (int f = 0; f < 5; ++f)
                *fields[f] = static_cast<std::int32_t>(be32(&datagram[at + 12 + 4 * f]));
        }
        c.payload.assign(datagram.begin() + static_cast<std::ptrdiff_t>(at + c.header()),
                         datagram.begin() + static_cast<std::ptrdiff_t>(at + length));
        c.packetTime = senderTime;
        commands.push_back(std::move(c));
        at += length;
    }
    // Only a connect command can start a session; datagrams from unknown senders without one are
    // ignored.
    const bool connects = std::any_of(commands.begin(), commands.end(), [](const Command& c) { return c.type == 2; });

    Connection* connection = nullptr;
    for (auto& candidate : m_connections) {
        if (candidate->udp && candidate->udpOpen && candidate->game == game
            && candidate->link->address.sin_port == from.sin_port
            && candidate->link->address.sin_addr.s_addr == from.sin_addr.s_addr) {
            connection = candidate.get();
            break;
        }
    }
    if (connection && connection->link->challenge != challenge) {
        if (!connects)
            return;
        // The same address connecting anew: the old session is over.
        log(connection->name() + ": replaced by a new connect");
        connection->udpOpen = false;
        connection = nullptr;
    }
    if (!connection) {
        if (!connects)
            return;
        auto made = std::make_unique<Connection>();
        made->udp = true;
        made->game = game;
        made->id = ++m_accepted;
        made->link = std::make_unique<UdpLink>();
        made->link->address = from;
        made->link->socket = socket;
        // Derived from the connection number: id 3 becomes 0x4003.
        made->link->peerId = static_cast<std::uint16_t>(0x4000 + made->id);
        made->link->challenge = challenge;
        made->link->startMs = steadyMs();
        ++m_open;
        connection = made.get();
        m_connections.push_back(std::move(made));
        log(connection->name() + ": connected");
    }
    // Even a silent server records what it receives, but it handles nothing further.
    recordDatagram({connection->id, game, false, datagram});
    if (m_silent)
        return;

    UdpLink& link = *connection->link;
    bool leaving = false;
    for (Command& c : commands) {
        if (c.type == 1) {
            if (c.payload.size() >= 4) {
                // The payload starts with the number being acknowledged. A repeated
                // acknowledgement finds nothing to remove.
                const std::int32_t number = static_cast<std::int32_t>(be32(c.payload.data()));
                link.sent.erase(std::remove_if(link.sent.begin(), link.sent.end(),
                                               [&](const Command& s) {
                                                   return s.sequence == number
                                                       && UdpLink::key(s.channel) == UdpLink::key(c.channel);
                                               }),
                                link.sent.end());
            }
            continue;
        }
        if (c.type == 4) {
            // Only noted here, so that the acknowledgement and the other commands of the datagram
            // are still dealt with before the session closes.
            leaving = true;
            if (c.flags & 1) {
                Command ack;
                ack.type = 1;
                ack.channel = c.channel;
                ack.flags = 0;
                ack.sequence = c.sequence;
                putBe32(ack.payload, static_cast<std::uint32_t>(c.sequence));
                putBe32(ack.payload, c.packetTime);
                link.acks.push_back(std::move(ack));
            }
            continue;
        }
        if (c.type == 7 && !(c.flags & 1)) {
            // Late and repeated ones are dropped.
            UdpLink::Channel& channel = link.channels[UdpLink::key(c.channel)];
            // Only newer ones pass: after number 5 a late 4 is dropped, and a gap is not waited
            // for.
            if (c.unreliable > channel.inUnreliable) {
                channel.inUnreliable = c.unreliable;
                deliverUdp(*connection, std::move(c.payload), c.channel);
            }
            continue;
        }
        // Left here are the reliable commands. Those on channels 21 to 254 are ignored without an
        // acknowledgement; 20 counts as 255.
        if (!(c.flags & 1) || (UdpLink::key(c.channel) >= 20 && UdpLink::key(c.channel) != 255))
            continue;
        Command ack;
        ack.type = 1;
        ack.channel = c.channel;
        ack.flags = 0;
        ack.sequence = c.sequence;
        // The number and the sender's own time, from which the client can tell how long the round
        // trip took.
        putBe32(ack.payload, static_cast<std::uint32_t>(c.sequence));
        putBe32(ack.payload, c.packetTime);
        // Acknowledged before the test for repeats: a repeat may mean that the first
        // acknowledgement got lost, and without another one the client would keep resending.
        link.acks.push_back(std::move(ack));
        UdpLink::Channel& channel = link.channels[UdpLink::key(c.channel)];
        if (c.sequence <= channel.inReliable || channel.waiting.count(c.sequence))
            continue;
        channel.waiting.emplace(c.sequence, std::move(c));
    }

    // In order, per channel.
    for (auto& entry : link.channels) {
        // Answers queued during delivery may add channels to this map, which leaves the iterators
        // of a std::map valid.
        UdpLink::Channel& channel = entry.second;
        // Stops at the first gap: with inReliable at 4 and 6 and 7 waiting, nothing moves until 5
        // arrives. The 64-bit sum cannot overflow at the highest number.
        while (connection->udpOpen && !channel.waiting.empty()
               && std::int64_t(channel.waiting.begin()->first) == std::int64_t(channel.inReliable) + 1) {
            Command& c = channel.waiting.begin()->second;
            if (c.type == 8) {
                // The next in order has to be the first piece of its message. An impossible one is
                // used up like any other command, so that the channel goes on, and the limit of 1
                // MiB bounds the memory a header can ask for.
                if (c.number != 0 || c.count <= 0 || c.total <= 0 || c.total > (1 << 20) || c.count > c.total
                    || std::int64_t(c.start) + c.count - 1 > INT32_MAX) {
                    ++channel.inReliable;
                    channel.waiting.erase(channel.waiting.begin());
                    continue;
                }
                std::vector<std::uint8_t> message(static_cast<std::size_t>(c.total), 0);
                // Worked out now because c is erased in the copying loop below.
                const std::int32_t last = c.start + c.count - 1;
                std::int32_t present = 0;
                for (auto it = channel.waiting.begin(); it != channel.waiting.end() && it->first <= last; ++it)
                    if (it->second.type == 8 && it->second.start == c.start)
                        ++present;
                // Some fragments are still missing. They all stay in waiting, and the count is
                // repeated when the next datagram arrives.
                if (present != c.count)
                    break;
                for (auto it = channel.waiting.begin(); it != channel.waiting.end() && it->first <= last;) {
                    const Command& f = it->second;
                    // Each piece states its own position, which is tested against the message
                    // before anything is copied.
                    if (f.offset >= 0 && static_cast<std::size_t>(f.offset) + f.payload.size() <= message.size())
                        std::copy(f.payload.begin(), f.payload.end(), message.begin() + f.offset);
                    it = channel.waiting.erase(it);
                }
                // The whole group is used up at once: start 8 with 3 fragments leaves inReliable
                // at 10.
                channel.inReliable = last;
                deliverUdp(*connection, std::move(message), entry.first);
                continue;
            }
            // Moved out first, because c refers into the entry that is erased next.
            Command taken = std::move(c);
            channel.waiting.erase(channel.waiting.begin());
            ++channel.inReliable;
            // The answer to a connect tells the client its peer id in the first two bytes. Types
            // not named here have been acknowledged and counted, and need nothing more.
            if (taken.type == 2) {
                Command verify;
                verify.type = 3;
                verify.channel = 255;
                verify.payload.assign(32, 0);
                verify.payload[0] = static_cast<std::uint8_t>(link.peerId >> 8);
                verify.payload[1] = static_cast<std::uint8_t>(link.peerId);
                link.queueReliable(std::move(verify));
            } else if (taken.type == 6) {
                deliverUdp(*connection, std::move(taken.payload), entry.first);
            }
        }
    }
    // Comes before the session is closed, since flushUdp() sends nothing for a closed one.
    flushUdp(*connection);
    if (leaving) {
        log(connection->name() + ": disconnected");
        connection->udpOpen = false;
    }
}

// Handles a message like a TCP frame without its header. The channel is set just for that time, so
// that the answer goes back where the request came from and later events use channel 0.
void RoomServer::deliverUdp(Connection& connection, std::vector<std::uint8_t> message, std::uint8_t channel)
{
    Received r;
    r.connection = connection.id;
    r.game = connection.game;
    r.frame = std::move(message);
    connection.link->currentChannel = channel;
    handleAndRecord(connection, std::move(r));
    connection.link->currentChannel = 0;
}

void RoomServer::handleAndRecord(Connection& connection, Received r)
{
    // The answers wait until the request is recorded: whoever sees an answer
    // finds its request in the record.
    m_holdWrites = true;
    handleMessage(connection, r);
    m_holdWrites = false;
    record(std::move(r));
    releaseWrites();
}

void RoomServer::releaseWrites()
{
    // Goes through all connections, not only the one that asked, because a request can also have
    // queued events for others in its room.
    for (auto& other : m_connections) {
        if (other->udp) {
            if (other->udpOpen && (!other->link->outgoing.empty() || !other->link->acks.empty()))
                flushUdp(*other);
        } else if (other->fd >= 0 && other->outOffset < other->out.size() && !m_byteByByte) {
            writeTo(*other);
        }
    }
}

// Sends acknowledgements, due resends and new commands, packed into as few datagrams as they fit
// in order. A silent server sends nothing and keeps everything queued.
void RoomServer::flushUdp(Connection& connection)
{
    using Command = UdpLink::Command;
    UdpLink& link = *connection.link;
    if (!connection.udpOpen || m_silent)
        return;
    const std::int64_t now = steadyMs();
    // Due resends go out again first, in the order they were sent.
    std::vector<Command> due;
    for (auto it = link.sent.begin(); it != link.sent.end();) {
        if (now - it->lastSend < it->timeout) {
            ++it;
            continue;
        }
        // The last of the twelve sendings has had its time as well, so the client counts as gone.
        // run() takes it out of its room and erases it.
        if (it->sends >= UdpLink::kMaxSends) {
            log(connection.name() + ": timed out");
            connection.udpOpen = false;
            return;
        }
        due.push_back(std::move(*it));
        it = link.sent.erase(it);
    }
    // Placed before the new commands, so that the gap the other side is waiting on is filled
    // first.
    link.outgoing.insert(link.outgoing.begin(), std::make_move_iterator(due.begin()),
                         std::make_move_iterator(due.end()));
    while (!link.acks.empty() || !link.outgoing.empty()) {
        std::vector<std::uint8_t> packet = link.packet(0, now);
        int count = 0;
        // The count has a single byte in the header, hence 255, and size counts everything already
        // written, packet header included.
        const auto fits = [&](const Command& c) {
            return count < 255 && packet.size() + c.header() + c.payload.size() <= UdpLink::kMaxPacket;
        };
        std::size_t acks = 0;
        // Acknowledgements go first and are then forgotten; if one is lost, the client's resend
        // brings about another.
        for (; acks < link.acks.size() && fits(link.acks[acks]); ++acks, ++count)
            link.acks[acks].write(packet);
        link.acks.erase(link.acks.begin(), link.acks.begin() + static_cast<std::ptrdiff_t>(acks));
        while (!link.outgoing.empty() && fits(link.outgoing.front())) {
            Command c = std::move(link.outgoing.front());
            link.outgoing.pop_front();
            c.write(packet);
            ++count;
            c.lastSend = now;
            // 30 ms after the first sending, then twice the last wait, but no more than a second.
            c.timeout = c.sends == 0 ? UdpLink::kFirstResendMs : std::min(c.timeout * 2, 1000);
            ++c.sends;
            link.sent.push_back(std::move(c));
        }
        // A command that does not fit even into an empty packet would otherwise keep this loop
        // going for ever.
        if (count == 0)
            break;
        packet[3] = static_cast<std::uint8_t>(count);
        sendUdp(connection, packet);
    }
}

// Only sessions with unacknowledged commands need this regular visit, because new commands are
// sent by whoever queues them.
void RoomServer::serviceUdp()
{
    for (auto& connection : m_connections)
        if (connection->udp && connection->udpOpen && !connection->link->sent.empty())
            flushUdp(*connection);
}
