/*
 * Accepts connections on one thread and serves each on a worker thread, which reads a single
 * request, picks an answer from the handler, the script or the default, records the request and
 * then answers. m_mutex guards the script, the handler and the records, while m_workersMutex
 * guards the list of workers. The byte that stop() writes to m_wake is not read back, so it ends
 * the waits in acceptLoop, readRequest and pause alike.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace {

// Compared before each further read, so the collected bytes can pass it by at most one read
// buffer.
constexpr size_t kMaxRequestBytes = 16 * 1024 * 1024;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The sizes are compared first because strncasecmp looks at a.size() characters only, and
// "Content" would otherwise match "Content-Length".
bool sameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// The self-signed certificate and its key, made once per server.
struct LocalHttpServer::Tls {
    SSL_CTX* context = nullptr;
    std::string pem;

    // Builds the key, then the certificate, then its PEM copy and last the context. Any step that
    // leaves no usable context throws, so a constructed Tls has one.
    Tls()
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        if (!key || !certificate)
            throw std::runtime_error("LocalHttpServer: no key or certificate");
        // The field counts from zero, so 2 means X.509 v3, the version that allows the extension
        // added below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Starts an hour in the past, so that a client whose clock runs slightly behind still
        // finds the certificate valid.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which is what makes the certificate self-signed.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
        // Clients that check the host look for an IP entry here when the URL holds an address; the
        // common name alone does not satisfy many of them.
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(certificate, san, -1);
            X509_EXTENSION_free(san);
        }
        // Signing comes after every field and extension is set, since the signature covers them
        // all.
        X509_sign(certificate, key, EVP_sha256());
        if (BIO* out = BIO_new(BIO_s_mem())) {
            PEM_write_bio_X509(out, certificate);
            char* data = nullptr;
            // data points into the BIO's own memory, so the text is copied before BIO_free.
            const long size = BIO_get_mem_data(out, &data);
            if (data && size > 0)
                pem.assign(data, static_cast<size_t>(size));
            BIO_free(out);
        }
        context = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to both objects, which is why they can be freed
        // right after, whether or not this worked.
        const bool ready = context && SSL_CTX_use_certificate(context, certificate) == 1 &&
                           SSL_CTX_use_PrivateKey(context, key) == 1;
        X509_free(certificate);
        EVP_PKEY_free(key);
        if (!ready)
            throw std::runtime_error("LocalHttpServer: TLS set-up failed");
    }
    ~Tls() { SSL_CTX_free(context); }
};

// One accepted socket, plain or TLS.
struct LocalHttpServer::Connection {
    // Not closed by this struct: the worker closes it after serve() has returned and the SSL
    // object is gone.
    int fd = -1;
    SSL* ssl = nullptr;

    ~Connection() { SSL_free(ssl); }
    // Bytes that OpenSSL has already decrypted no longer make the socket readable, so a poll could
    // wait for data that is here already.
    bool pending() const { return ssl && SSL_pending(ssl) > 0; }
    // Zero or less means that nothing more will come. For TLS an orderly close and an error both
    // give -1; a plain socket gives 0 at the end of the stream.
    ssize_t receive(char* buffer, size_t size)
    {
        if (ssl) {
            const int n = SSL_read(ssl, buffer, static_cast<int>(size));
            return n > 0 ? n : -1;
        }
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    // Loops because one call may take only part of the bytes. MSG_NOSIGNAL turns a vanished client
    // into an error return instead of a SIGPIPE that would end the process.
    bool sendAll(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n;
            if (ssl) {
                const int w = SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
                n = w > 0 ? w : -1;
            } else {
                n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
            }
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
};

// An absent header and an empty one both give an empty string; hasHeader() tells them apart.
std::string LocalHttpServer::Request::header(const std::string& name) const
{
    for (const auto& h : headers)
        if (sameNameNoCase(h.first, name))
            return h.second;
    return std::string();
}

bool LocalHttpServer::Request::hasHeader(const std::string& name) const
{
    for (const auto& h : headers)
        if (sameNameNoCase(h.first, name))
            return true;
    return false;
}

LocalHttpServer::Response LocalHttpServer::Response::ok(std::string body)
{
    Response r;
    r.body = std::move(body);
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::withStatus(int code, std::string reason, std::string body)
{
    Response r;
    r.status = code;
    r.reason = std::move(reason);
    r.body = std::move(body);
    return r;
}

// Throws when the server cannot start. The thread comes last because acceptLoop uses the listener
// and the pipe at once.
LocalHttpServer::LocalHttpServer(Mode mode, uint16_t port) : m_mode(mode)
{
    if (mode == Mode::Https)
        m_tls = std::make_unique<Tls>();
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("LocalHttpServer: pipe failed");
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw std::runtime_error("LocalHttpServer: socket failed");
    // Lets a fixed port be bound again while connections of an earlier server are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address = loopback(port);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listen, 16) != 0)
        throw std::runtime_error("LocalHttpServer: bind/listen failed");
    // With port 0 the kernel has chosen the number, so it is read back from the socket.
    socklen_t length = sizeof(address);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Joins the threads first; they poll the pipe until they end, so it may be closed only
    // afterwards.
    stop();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return std::string(m_mode == Mode::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LocalHttpServer::enqueue(Response response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(std::move(response));
}

void LocalHttpServer::setDefaultResponse(Response response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = std::move(response);
}

std::string LocalHttpServer::certificatePem() const
{
    return m_tls ? m_tls->pem : std::string();
}

void LocalHttpServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    // The caller gets a copy and can look through it while workers go on adding requests.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t LocalHttpServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

bool LocalHttpServer::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before the first wait, so requests that came before the call count
    // too.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

// Sets the flag, wakes the threads, joins the acceptor and then the workers. The acceptor must end
// first, because until then it can add workers. A second call returns at once.
void LocalHttpServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    const char byte = 1;
    (void)!::write(m_wake[1], &byte, 1);
    if (m_acceptor.joinable())
        m_acceptor.join();
    // Taken out under the lock and joined without it, so that no lock is held while waiting for a
    // worker.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_workersMutex);
        workers.swap(m_workers);
    }
    for (auto& worker : workers)
        worker.join();
    ::close(m_listen);
    m_listen = -1;
}

// The kernel picks a free port and the socket is closed again without listening, so the number is
// known to be unused only at that moment.
uint16_t LocalHttpServer::closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void LocalHttpServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the listener, so a client still waiting in the backlog is not taken on
        // once stop() has begun.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_workersMutex);
        // serve() destroys its Connection, and with it the SSL object, before the descriptor is
        // closed here.
        m_workers.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

// A negative ms waits without limit until stop(). True means that the whole time has passed.
bool LocalHttpServer::pause(int ms)
{
    pollfd wake{m_wake[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Worked out anew in each round, so an interrupted poll does not lengthen the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // poll takes a negative time-out as endless, so a deadline already passed is raised to 0.
        const int timeout = ms < 0 ? -1 : static_cast<int>(std::max<int64_t>(left.count(), 0));
        const int n = ::poll(&wake, 1, timeout);
        if (n > 0)
            return false;
        if (n == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Collects bytes until the head is complete, learns the full size from Content-Length and reads on
// until that many are there. Without that header the body counts as empty. False means a malformed
// first line, too many bytes, a closed connection or a stopping server.
bool LocalHttpServer::readRequest(Connection& connection, Request& request)
{
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t wanted = std::string::npos;
    char buffer[4096];
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                // Moved past the blank line. "POST /a HTTP/1.1" with "Content-Length: 3" and body
                // "abc" gives headerEnd = 16 + 2 + 17 + 4 = 39 and wanted = 42.
                headerEnd += 4;
                // Parse the head once it is complete.
                const std::string head = data.substr(0, headerEnd - 4);
                size_t lineEnd = head.find("\r\n");
                const std::string first = head.substr(0, lineEnd);
                const size_t s1 = first.find(' ');
                const size_t s2 = first.find(' ', s1 == std::string::npos ? s1 : s1 + 1);
                if (s1 == std::string::npos || s2 == std::string::npos)
                    return false;
                request.method = first.substr(0, s1);
                request.target = first.substr(s1 + 1, s2 - s1 - 1);
                size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
                while (pos < head.size()) {
                    size_t end = head.find("\r\n", pos);
                    if (end == std::string::npos)
                        end = head.size();
                    const std::string line = head.substr(pos, end - pos);
                    const size_t colon = line.find(':');
                    if (colon != std::string::npos)
                        request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
                    pos = end + 2;
                }
                const std::string length = request.header("Content-Length");
                wanted = headerEnd + (length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10));
            }
        }
        if (wanted != std::string::npos && data.size() >= wanted)
            break;
        if (data.size() > kMaxRequestBytes)
            return false;

        // Skipped when OpenSSL still holds decrypted bytes, because the socket might then stay
        // quiet although the request is complete.
        if (!connection.pending()) {
            pollfd fds[2] = {{connection.fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (fds[1].revents)
                return false;
        }
        const ssize_t n = connection.receive(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    // Cut at the announced size; bytes that came in beyond it are dropped.
    request.raw = data.substr(0, wanted);
    request.body = data.substr(headerEnd, wanted - headerEnd);
    return true;
}

// A scripted answer is moved out and used once, while the default is copied so that it can serve
// again.
LocalHttpServer::Response LocalHttpServer::nextResponse()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_script.empty())
        return m_default;
    Response response = std::move(m_script.front());
    m_script.pop_front();
    return response;
}

void LocalHttpServer::serve(int fd)
{
    Connection connection;
    connection.fd = fd;
    if (m_tls) {
        // A client that refuses the certificate ends the handshake; a
        // receive time-out keeps a silent one from holding the thread.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        connection.ssl = SSL_new(m_tls->context);
        if (!connection.ssl || SSL_set_fd(connection.ssl, fd) != 1 || SSL_accept(connection.ssl) != 1) {
            ERR_clear_error();
            ++m_failedHandshakes;
            return;
        }
    }
    Request request;
    if (!readRequest(connection, request))
        return;
    // Copied under the lock and called without it, so a handler may itself call enqueue() or
    // requests(), which take the same mutex.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = m_handler;
    }
    const Response response = handler ? handler(request) : nextResponse();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before anything is sent: a client that holds its answer can rely on finding the
        // request in requests().
        m_requests.push_back(request);
    }
    m_changed.notify_all();

    if (response.hold) {
        pause(-1);
        return;
    }
    // If the server stops during the delay, the connection closes without an answer.
    if (response.delayMs > 0 && !pause(response.delayMs))
        return;
    if (response.closeWithoutAnswer)
        return;

    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    bool hasLength = false;
    for (const auto& h : response.headers) {
        out += h.first + ": " + h.second + "\r\n";
        // A scripted Content-Length is sent as given, even when it differs from the body size, and
        // no second one is added.
        hasLength = hasLength || sameNameNoCase(h.first, "Content-Length");
    }
    if (!hasLength)
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    connection.sendAll(out);
    // The TLS close message has to go out before the sending side of the socket is shut down.
    if (connection.ssl)
        SSL_shutdown(connection.ssl);
    ::shutdown(fd, SHUT_WR);
}
