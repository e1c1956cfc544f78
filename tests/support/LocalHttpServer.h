#pragma once
// A small HTTP/1.1 server for tests, listening on 127.0.0.1 on a port of its
// own. It records the exact bytes of every request it reads and answers with
// scripted responses (status, headers, body), optionally after a delay, or
// closes the connection without an answer, or holds it open until the
// server stops. Every connection is closed after its answer. In HTTPS mode
// it speaks TLS with a self-signed certificate for 127.0.0.1 made when it
// starts, which no client trusts.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LocalHttpServer {
public:
    struct Request {
        std::string raw;      // the request line, headers and body as received
        std::string method;
        std::string target;   // path and query, as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The value of the first header of that name (any case); empty when absent.
        std::string header(const std::string& name) const;
        bool hasHeader(const std::string& name) const;
    };

    struct Response {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        int delayMs = 0;                  // wait this long before answering
        bool closeWithoutAnswer = false;  // read the request, then close
        bool hold = false;                // read the request, never answer

        static Response ok(std::string body);
        static Response withStatus(int code, std::string reason, std::string body = std::string());
    };

    enum class Mode { Http, Https };
    // Port 0 picks a free one.
    explicit LocalHttpServer(Mode mode = Mode::Http, uint16_t port = 0);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:PORT" (or https) followed by the path.
    std::string url(const std::string& path = "/") const;

    // Answers for the coming requests, in order; once they are used up every
    // request gets the default answer (200, empty body, unless set).
    void enqueue(Response response);
    void setDefaultResponse(Response response);
    // Answers every request in place of the script (on the server's threads).
    using Handler = std::function<Response(const Request&)>;
    void setHandler(Handler handler);
    // The self-signed certificate in PEM (HTTPS mode; empty otherwise), for
    // a client that is meant to trust it.
    std::string certificatePem() const;
    // TLS handshakes that did not complete (HTTPS mode).
    size_t failedHandshakes() const { return m_failedHandshakes; }

    std::vector<Request> requests() const;
    size_t requestCount() const;
    // Waits until at least count requests were read; false after timeoutMs.
    // It blocks the calling thread: a client driven from the main-thread
    // queue (the engine's HTTP transport) needs a loop that drains the queue
    // and polls requestCount() instead.
    bool waitForRequests(size_t count, int timeoutMs) const;

    // Closes every connection and the listening socket (the destructor does it too).
    void stop();

    // A port of 127.0.0.1 on which nothing listens right now.
    static uint16_t closedPort();

private:
    struct Connection;
    struct Tls;

    void acceptLoop();
    void serve(int fd);
    bool readRequest(Connection& connection, Request& request);
    // Sleeps up to ms, or until stop; false when stopping.
    bool pause(int ms);
    Response nextResponse();

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    bool m_stopped = false;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Request> m_requests;
    std::deque<Response> m_script;
    Response m_default;
    Handler m_handler;
    Mode m_mode;
    std::unique_ptr<Tls> m_tls;
    std::atomic<size_t> m_failedHandshakes{0};

    std::thread m_acceptor;
    std::mutex m_workersMutex;
    std::vector<std::thread> m_workers;
};
