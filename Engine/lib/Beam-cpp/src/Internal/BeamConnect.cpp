/*
 * Drives one non-blocking socket from connect to close, polled by the owner through service(). A
 * numeric address goes straight to CONNECTING, while a host name first passes through LOOKING_UP
 * and HOST_KNOWN as a separate thread resolves it. sendPackage() queues bytes and tries to send
 * them at once; service() later retries what is left, reports the outcome through onSent and hands
 * received units to the listener. Listener callbacks run inside service() and may change the
 * connection, so the state is tested again after them. The lookup record is the only data shared
 * with another thread.
 */
#include "Internal/BeamConnect.h"

#include "Runtime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace Relay {
namespace Beam {
namespace Internal {

// A host-name lookup shared by the owner and its thread. The thread touches
// nothing but this record, which lives on the ordinary heap, never in the
// kit's pool; the owner polls the result and may abandon it at any time.
struct BeamConnect::Lookup {
    enum State { RUNNING = 0, FOUND = 1, NOT_FOUND = 2 };

    std::string host;
    std::atomic<int> state{RUNNING};
    in_addr address{};
};

// The job is a heap-allocated shared_ptr that this thread now owns. Its own reference keeps the
// record alive even if the owner drops the lookup or is destroyed meanwhile.
void BeamConnect::lookupThread(void* job)
{
    std::unique_ptr<std::shared_ptr<Lookup>> own(static_cast<std::shared_ptr<Lookup>*>(job));
    Lookup& lookup = **own;
    addrinfo hints{};
    // Restricting the results to IPv4 is what makes the cast to sockaddr_in below valid. Only the
    // first result is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(lookup.host.c_str(), nullptr, &hints, &found) == 0 && found) {
        lookup.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
        // The release store comes after the address is written and pairs with the acquire load in
        // service(), so an owner that sees FOUND also sees the complete address.
        lookup.state.store(Lookup::FOUND, std::memory_order_release);
    } else {
        if (found)
            freeaddrinfo(found);
        lookup.state.store(Lookup::NOT_FOUND, std::memory_order_release);
    }
}

BeamConnect::BeamConnect(BeamConnectListener& listener)
    : mListener(listener)
{
}

// Unlike disconnect(), this makes no last attempt to send waiting datagrams. A running lookup is
// not waited for.
BeamConnect::~BeamConnect()
{
    closeSocket();
}

namespace {

// Decimal 1..65535 only; anything else is 0.
std::uint16_t parsePort(const std::string& text)
{
    // Five digits reach at most 99999, so the sum below cannot overflow. "70000" passes this test
    // but fails the range test at the end and gives 0, which connect() rejects as a bad address.
    if (text.empty() || text.size() > 5)
        return 0;
    unsigned int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        port = port * 10 + static_cast<unsigned int>(c - '0');
    }
    return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

} // namespace

bool BeamConnect::connect(const char* address)
{
    disconnect();
    // FAILED stays in place on each early return below, so besides the false result the next
    // service() call reports onConnected(-1) once.
    mConnectionState = FAILED;
    mLastError = ERROR_NONE;
    mBytesOut = 0;
    mBytesIn = 0;
    if (!address || !*address) {
        mLastError = ERROR_ADDRESS;
        return false;
    }
    const std::string text(address);
    const std::size_t colon = text.find(':');
    // Without a colon the position is npos and the whole text is the host. The split is at the
    // first colon, so a text beginning with one has an empty host and is refused.
    const std::string host = text.substr(0, colon);
    const std::uint16_t port = colon == std::string::npos ? getDefaultPort() : parsePort(text.substr(colon + 1));
    if (host.empty() || port == 0) {
        mLastError = ERROR_ADDRESS;
        return false;
    }
    mAddress = sockaddr_in{};
    mAddress.sin_family = AF_INET;
    mAddress.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &mAddress.sin_addr) == 1) {
        startConnect();
        return mConnectionState == CONNECTING;
    }
    mHost = host;
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    // The thread gets its own reference through this allocation. It frees it when it ends, but if
    // it never started, the delete below has to.
    auto* job = new std::shared_ptr<Lookup>(lookup);
    if (Common::startThread(&BeamConnect::lookupThread, job) != 0) {
        delete job;
        mLastError = ERROR_SOCKET;
        return false;
    }
    mLookup = std::move(lookup);
    mConnectionState = LOOKING_UP;
    return true;
}

void BeamConnect::startConnect()
{
    mConnectionState = FAILED;
    if (mAddress.sin_port == 0) {
        mLastError = ERROR_ADDRESS;
        return;
    }
    if (mSocket < 0) {
        mSocket = createSocket();
        if (mSocket < 0) {
            mLastError = ERROR_SOCKET;
            return;
        }
    }
    const int result = ::connect(mSocket, reinterpret_cast<const sockaddr*>(&mAddress), sizeof(mAddress));
    // EINPROGRESS is the usual answer of a non-blocking socket. After EINTR the attempt also goes
    // on in the background, so service() polls for the outcome instead of calling connect again.
    if (result == 0 || errno == EINPROGRESS || errno == EAGAIN || errno == EINTR) {
        mConnectionState = CONNECTING;
        mLastError = ERROR_NONE;
        return;
    }
    // errno is saved first because closing the socket may overwrite it.
    const int error = errno;
    closeSocket();
    mLastError = (error == ENETDOWN || error == ENETUNREACH) ? ERROR_NETWORK : ERROR_OTHER;
}

void BeamConnect::fail(int error)
{
    closeSocket();
    mConnectionState = FAILED;
    mLastError = error;
}

// The blocks follow the order of the states, so one call can take a finished lookup through
// startConnect() to the readiness check, or to the failure report.
void BeamConnect::service()
{
    if (mConnectionState == LOOKING_UP) {
        const int state = mLookup ? mLookup->state.load(std::memory_order_acquire) : Lookup::NOT_FOUND;
        if (state == Lookup::RUNNING)
            return;
        if (state == Lookup::FOUND) {
            mAddress.sin_addr = mLookup->address;
            mConnectionState = HOST_KNOWN;
        } else {
            mConnectionState = FAILED;
            mLastError = ERROR_SOCKET;
        }
        mLookup.reset();
    }
    if (mConnectionState == HOST_KNOWN)
        startConnect();
    if (mConnectionState == FAILED) {
        // Moving to IDLE before the callback makes the failure reported once, and leaves a new
        // connect() made inside the callback undisturbed.
        mConnectionState = IDLE;
        if (mLastError == ERROR_NONE)
            mLastError = ERROR_OTHER;
        mListener.onConnected(-1);
        return;
    }
    if (mConnectionState == CONNECTING) {
        const int ready = isConnectionReady();
        if (ready < 0) {
            fail(ERROR_NETWORK);
            mConnectionState = IDLE;
            mListener.onConnected(-1);
            return;
        }
        if (ready == 0)
            return;
        mConnectionState = CONNECTED;
        mListener.onConnected(0);
        // The listener may have disconnected or reconnected inside onConnected; the old connection
        // must then not be serviced further.
        if (mConnectionState != CONNECTED)
            return;
    }
    if (mConnectionState != CONNECTED)
        return;

    // Finish the send state first.
    if (mSendState == SEND_WAITING) {
        const int result = flush();
        if (result != ERROR_WOULD_BLOCK) {
            mSendState = SEND_IDLE;
            mListener.onSent(result);
        }
    } else if (mSendState == SEND_SENT) {
        mSendState = SEND_IDLE;
        mListener.onSent(ERROR_NONE);
    } else if (mSendState == SEND_FAILED) {
        mSendState = SEND_IDLE;
        mListener.onSent(mSendError != ERROR_NONE ? mSendError : ERROR_OTHER);
    }

    // A bounded share per call: what arrives faster waits in the socket, and
    // an owner that dispatches every call keeps its incoming queue short.
    const std::uint32_t before = mBytesIn;
    // The budget is tested before each unit, so the last one may exceed it. The unsigned
    // difference stays right when the byte counter wraps around.
    while (mConnectionState == CONNECTED && mSocket >= 0 && mBytesIn - before < RECEIVE_BUDGET) {
        const int result = receiveUnit(mUnit);
        if (result == ERROR_NONE) {
            mListener.onReceived(mUnit.data(), static_cast<int>(mUnit.size()), ERROR_NONE);
            continue;
        }
        if (result == ERROR_WOULD_BLOCK)
            break;
        // A stream closed by the server, broken or out of step: nothing more
        // can be read, so the error is reported once and the next send fails.
        if (result == ERROR_BAD_FRAME || !sendsDatagrams())
            closeSocket();
        mListener.onReceived(nullptr, 0, result);
        break;
    }
}

int BeamConnect::flush()
{
    // Sends from the front of the queue until it is empty or the socket refuses. If 60 bytes of a
    // 100-byte package go out, the offset becomes 60 and the next call resumes there.
    while (!mOut.empty()) {
        const std::vector<unsigned char>& package = mOut.front();
        // MSG_NOSIGNAL turns a write to a closed stream into an EPIPE error; otherwise SIGPIPE
        // could end the process.
        const ssize_t written =
            ::send(mSocket, package.data() + mOutOffset, package.size() - mOutOffset, MSG_NOSIGNAL);
        if (written > 0) {
            mOutOffset += static_cast<std::size_t>(written);
            mPendingBytes -= static_cast<std::size_t>(written);
            mBytesOut += static_cast<std::uint32_t>(written);
            if (mOutOffset >= package.size()) {
                mOut.pop_front();
                mOutOffset = 0;
            }
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ERROR_WOULD_BLOCK;
        const int error = written < 0 ? sendError(errno) : ERROR_OTHER;
        // A hard error discards every queued package, not just the one that failed.
        dropPending();
        return error;
    }
    mOutOffset = 0;
    return ERROR_NONE;
}

void BeamConnect::dropPending()
{
    mOut.clear();
    mOutOffset = 0;
    mPendingBytes = 0;
}

// ERROR_NONE can mean sent or merely queued; the final outcome arrives through onSent from
// service(). Several sends between two service() calls share one report.
int BeamConnect::sendPackage(const unsigned char* data, int size)
{
    if (!data || size <= 0)
        return ERROR_NONE;
    // A failure stays in force until service() has reported it, and packages offered before then
    // are not queued.
    if (mSendState == SEND_FAILED)
        return mSendError;
    if (mSocket < 0 || mConnectionState != CONNECTED) {
        // Nothing can go out: report it through onSent like any failed send.
        mSendState = SEND_FAILED;
        mSendError = ERROR_CLOSED;
        return ERROR_CLOSED;
    }
    // Datagrams keep their boundaries, one queue entry each. Stream bytes join the waiting entry:
    // with 60 of 100 bytes sent, adding 50 makes it 150 long with 90 pending, and the offset of 60
    // remains valid.
    if (sendsDatagrams() || mOut.empty())
        mOut.emplace_back(data, data + size);
    else
        mOut.back().insert(mOut.back().end(), data, data + size);
    mPendingBytes += static_cast<std::size_t>(size);
    // Earlier bytes are still waiting, so the new ones only join the queue and leave the retry to
    // service().
    if (mSendState == SEND_WAITING)
        return ERROR_NONE;
    const int result = flush();
    if (result == ERROR_NONE) {
        mSendState = SEND_SENT;
    } else if (result == ERROR_WOULD_BLOCK) {
        mSendState = SEND_WAITING;
        return ERROR_NONE;
    } else {
        mSendState = SEND_FAILED;
        mSendError = result;
    }
    return result;
}

// Ends in IDLE without calling the listener, so an unreported send result is discarded. The flush
// has to come before the socket is closed and the queue cleared.
void BeamConnect::disconnect()
{
    mLookup.reset();
    // Datagrams still waiting (a disconnect notice among them) get one more
    // try, each on its own; what the socket still refuses is dropped.
    if (sendsDatagrams() && mSocket >= 0 && mConnectionState == CONNECTED)
        flush();
    closeSocket();
    mConnectionState = IDLE;
    mSendState = SEND_IDLE;
    mSendError = ERROR_NONE;
    dropPending();
    resetReceiving();
}

void BeamConnect::closeSocket()
{
    if (mSocket >= 0) {
        ::close(mSocket);
        // The -1 makes repeated calls harmless and prevents closing a descriptor number that the
        // system has since given to something else.
        mSocket = -1;
    }
}

int BeamConnect::sendError(int error)
{
    switch (error) {
    case ENETDOWN:
    case ENETUNREACH:
        return ERROR_NETWORK;
    case ECONNRESET:
    case ENOTCONN:
    case EPIPE:
        return ERROR_CLOSED;
    case EMSGSIZE:
        return ERROR_TOO_LONG;
    default:
        return ERROR_OTHER;
    }
}

int BeamConnect::receiveError(int error)
{
    switch (error) {
    case ENETDOWN:
    // On a connected datagram socket this typically means that an earlier datagram reached a port
    // where nobody listens.
    case ECONNREFUSED:
        return ERROR_NETWORK;
    default:
        return ERROR_OTHER;
    }
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
