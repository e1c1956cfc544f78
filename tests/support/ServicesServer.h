#pragma once
// The online services as the tests (and build/servicesserver) see them, over
// LocalHttpServer: the "Services" document at kConfigPath, and for every
// other path the request's form, multipart or query fields decoded and its
// "sig" recomputed with the secret. A wrong or missing one is answered with
// {"errorCode":1,"errorMessage":"bad signature"}; the others get the answers
// scripted for their path, in order, then the path's default (200, "{}").
// With the memory backup on, the backup paths under the slug keep saved
// profiles in memory instead, listed newest first. With the memory accounts on as well (see
// ServicesServerAccounts.cpp), the login paths keep users by device, every
// backup or binding request needs the "sid" of a live session, and each
// user sees the snapshots saved under that user only.

#include "LocalHttpServer.h"
#include "ServicesTournament.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ServicesServer {
public:
    using Fields = std::multimap<std::string, std::string>;

    struct Request {
        LocalHttpServer::Request http;
        std::string path;                          // the target without its query
        Fields fields;                             // text fields, decoded
        std::map<std::string, std::string> files;  // multipart parts with a file name
        std::string boundary;                      // of a multipart body
        bool signatureChecked = false;             // false for the configuration
        bool signatureValid = false;
        int sessionUser = 0;                       // the user of a live "sid", 0 when none
    };

    // A saved profile as uploaded (data: the compressed snapshot's bytes).
    struct StoredProfile {
        int id = 0;
        int userId = 0;
        std::string humanName;
        int score = 0;
        std::string hash, data;
    };

    static constexpr const char* kTestSecret = "0123456789abcdef0123456789ABCDEF";
    static constexpr const char* kConfigPath = "/config/services.xml";
    static constexpr const char* kSlug = "/bg";

    explicit ServicesServer(std::string secret = kTestSecret,
                            LocalHttpServer::Mode mode = LocalHttpServer::Mode::Http, uint16_t port = 0);
    // Stops the server's threads before the state they use goes.
    ~ServicesServer() { m_http.stop(); }
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    uint16_t port() const { return m_http.port(); }
    std::string url(const std::string& path = "") const { return m_http.url(path); }
    std::string configUrl() const { return url(kConfigPath); }

    // The document served at kConfigPath; by default every service is this
    // server and the slug kSlug.
    void setConfiguration(std::string document);
    std::string defaultConfiguration() const;

    void answer(const std::string& path, LocalHttpServer::Response response);
    void setDefaultAnswer(const std::string& path, LocalHttpServer::Response response);
    void enableMemoryBackup();
    std::vector<StoredProfile> storedProfiles() const;

    // Memory accounts: "/register/simple", "/login/simple" and
    // "/bind_social_network" under the slug, users by device from
    // kFirstUserId on, one session key per user.
    static constexpr int kFirstUserId = 1001;
    void enableMemoryAccounts();
    // The user a device registered or was bound to; 0 when none.
    int userOfDevice(const std::string& deviceId) const;
    // A snapshot kept for that user as if uploaded; its profile id.
    int seedProfile(int userId, const std::string& humanName, int score, const std::string& hash,
                    const std::string& data);
    // The next request to the path is answered with this error object.
    void answerError(const std::string& path, int code, const std::string& message);
    // The tournament, party-tournament and server-time paths under the slug
    // answered by an in-memory tournament (ServicesTournament).
    void enableMemoryTournament();
    // One line per request: method, path and whether its signature held
    // (never the query or a field's value).
    void setLog(std::function<void(const std::string&)> log);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    // Every request but the configuration's carried a valid "sig".
    bool everySignatureValid() const;

    // The signature the server expects: the text fields other than "sig"
    // sorted by name then value, name=value each, the secret appended,
    // HMAC-SHA1 under the secret, Base64 with "+" as "-" and "/" as "_".
    static std::string signatureOf(const Fields& fields, const std::string& secret);

    // Decoders: "%XX" and "+" (a blank) in a form or query text.
    static std::string percentDecode(const std::string& text);
    static Fields formFields(const std::string& text);
    // The query part of a target ("" when it has none).
    static Fields queryFields(const std::string& target);
    // The boundary parameter of a multipart Content-Type ("" when none).
    static std::string boundaryOf(const std::string& contentType);
    // The text parts into fields, the parts with a file name into files;
    // false when the body does not follow the boundary.
    static bool multipartFields(const std::string& body, const std::string& boundary, Fields& fields,
                                std::map<std::string, std::string>& files);

private:
    LocalHttpServer::Response handle(const LocalHttpServer::Request& request);
    LocalHttpServer::Response memoryBackup(const std::string& operation, const Request& request);
    // The accounts' part (ServicesServerAccounts.cpp); m_mutex is held.
    int sessionUserOf(const Request& request) const;
    bool memoryAccount(const std::string& operation, const Request& request, LocalHttpServer::Response& response);
    std::string newSessionKey();

    std::string m_secret;
    LocalHttpServer m_http;

    mutable std::mutex m_mutex;
    std::string m_configuration;
    std::map<std::string, std::deque<LocalHttpServer::Response>> m_answers;
    std::map<std::string, LocalHttpServer::Response> m_defaults;
    std::vector<Request> m_requests;
    bool m_memoryBackup = false;
    std::unique_ptr<ServicesTournament> m_tournament;
    std::function<void(const std::string&)> m_log;
    std::vector<StoredProfile> m_stored;

    struct sAccount {
        int userId = 0;
        std::vector<std::string> devices;
        std::string sessionKey;
        std::map<int, std::string> social;   // network kind -> account id
    };
    bool m_memoryAccounts = false;
    std::map<int, sAccount> m_accounts;
    std::map<std::string, int> m_sessions;   // session key -> user
    uint64_t m_sessionCounter = 0;
};
