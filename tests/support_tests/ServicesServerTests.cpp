// The test HTTP server's HTTPS mode and the servicesserver program, seen by
// libcurl on 127.0.0.1: a client that trusts the self-signed certificate is
// served, one that does not is refused; the program names its configuration
// URL, serves it, refuses an unsigned request and a backup without a session.

#include "LocalHttpServer.h"
#include "ServicesServer.h"

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child
// inherits the test's environment.
extern char** environ;

namespace {

// Called once per piece of the body; returning the full count tells libcurl to go on.
size_t append(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A blocking GET; the body, or empty with ok false on a transfer error.
std::string fetch(const std::string& url, bool& ok, const std::string& trustedPem = std::string())
{
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // With CURL_BLOB_COPY libcurl takes its own copy of the certificate. The cast is needed
    // because the struct's pointer is not const.
    curl_blob blob{const_cast<char*>(trustedPem.data()), trustedPem.size(), CURL_BLOB_COPY};
    // Without a certificate the option is left unset, so libcurl checks against its default trust
    // store.
    if (!trustedPem.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    ok = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_cleanup(easy);
    return body;
}

} // namespace

TEST(LocalHttpServerHttps, ServesAClientThatTrustsItsCertificateOnly)
{
    LocalHttpServer server(LocalHttpServer::Mode::Https);
    server.setDefaultResponse(LocalHttpServer::Response::ok("over tls"));
    // rfind with position 0 matches only at the start, so this tests the prefix without fixing the
    // port.
    ASSERT_EQ(server.url("/x").rfind("https://127.0.0.1:", 0), 0u);
    ASSERT_NE(server.certificatePem().find("BEGIN CERTIFICATE"), std::string::npos);

    bool ok = false;
    EXPECT_EQ(fetch(server.url("/x"), ok, server.certificatePem()), "over tls");
    EXPECT_TRUE(ok);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/x");

    // No certificate is passed, so the client gives up during the TLS handshake. The count below
    // stays at 1 because no HTTP request was ever sent.
    EXPECT_EQ(fetch(server.url("/y"), ok), "");
    EXPECT_FALSE(ok) << "the system's trust store does not hold it";
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(ServicesServerProgram, NamesServesAndChecksSignatures)
{
    // Must come before the spawn, since the child gets a copy of this environment.
    unsetenv("BRICKGUARD_SERVICES_SECRET");   // the program's default: the test secret
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and it closes the read end, which
    // only the test uses.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Port 0 lets the system choose a free port; the test learns it from the URL the program
    // prints.
    char* argv[] = {const_cast<char*>(SERVICESSERVER_PROGRAM), const_cast<char*>("--port"), const_cast<char*>("0"),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SERVICESSERVER_PROGRAM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the test held its own write end, read could never report the end of output after the
    // program exits.
    close(out[1]);

    // Everything read is kept across calls, so a later readUntil also finds text that came early,
    // and the final search for the signature covers all output so far.
    std::string output;
    auto readUntil = [&](const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd entry{out[0], POLLIN, 0};
            // Waits in steps of 100 ms so that the five-second deadline is checked even when
            // nothing is printed.
            if (poll(&entry, 1, 100) <= 0)
                continue;
            char chunk[512];
            const ssize_t got = read(out[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            output.append(chunk, static_cast<size_t>(got));
        }
        return output.find(text) != std::string::npos;
    };
    // Waiting for the newline as well makes sure the URL has arrived whole before it is cut out.
    ASSERT_TRUE(readUntil("/config/services.xml\n")) << output;
    const size_t at = output.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string configUrl = output.substr(at, output.find('\n', at) - at);
    const std::string base = configUrl.substr(0, configUrl.find("/config/"));

    bool ok = false;
    const std::string document = fetch(configUrl, ok);
    EXPECT_NE(document.find("<backupService>" + base + "</backupService>"), std::string::npos) << document;
    // The request has neither signature nor session, and the answer names the signature: that
    // check comes first.
    EXPECT_EQ(fetch(base + "/bg/list_profiles?app_id=a", ok), R"({"errorCode":1,"errorMessage":"bad signature"})");
    ServicesServer::Fields fields{{"app_id", "a"}};
    // The signature covers the fields without sig itself, and they must match the query sent
    // below.
    const std::string sig = ServicesServer::signatureOf(fields, ServicesServer::kTestSecret);
    EXPECT_EQ(fetch(base + "/bg/list_profiles?app_id=a&sig=" + sig, ok),
              R"({"errorCode":107,"errorMessage":"not logged in"})")
        << "a signed list without a session asks for a login";
    // Waits for this request's log line first; otherwise the search for the signature could run
    // before the line was printed.
    EXPECT_TRUE(readUntil("GET /bg/list_profiles signature ok")) << output;
    EXPECT_EQ(output.find(sig), std::string::npos) << "no field is printed";

    kill(pid, SIGINT);
    EXPECT_TRUE(readUntil("servicesserver: stopped")) << output;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program that SIGINT simply killed would not count as exited, so this proves it handled the
    // signal and returned 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(out[0]);
}
