#pragma once
// The online-services hub: the registry of service clients by name, the
// "Services" configuration (fetched with a timed retry), request signing and
// the sending front every client talks through.

#include "Delegates.h"
#include "cSingleton.h"
#include "tgn/Transport.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class iXML;
}

namespace tgn {

namespace transports {
class cSha1Signer;
}

class cServiceManager;

class iServiceClient {
public:
    // The configuration's parameters by name.
    class cConfigParams {
    public:
        void set(const std::string& name, const std::string& value) { m_values[name] = value; }
        // The value's first blank-delimited token; empty when absent.
        std::string get(const std::string& name) const;
        bool has(const std::string& name) const { return m_values.count(name) != 0; }
        size_t size() const { return m_values.size(); }

    private:
        std::map<std::string, std::string> m_values;
    };

    using tErrorDelegate = tge::delegates::cMultiDelegate<int, int, std::string>;

    virtual ~iServiceClient() = default;
    virtual const char* getServiceName() const = 0;
    virtual void init(const cConfigParams& params) { (void)params; m_initialized = true; }
    virtual void deinit() { m_initialized = false; }
    virtual void update(float frameTime) { (void)frameTime; }
    virtual bool isInitialized() const { return m_initialized; }
    tErrorDelegate& errorDelegate() { return m_errorDelegate; }

    // The last step of every error path: fires the error delegate.
    void notifyError(int requestType, int errorCode, const std::string& message);

protected:
    bool m_initialized = false;

private:
    tErrorDelegate m_errorDelegate;
};

class cServiceManager : public Engine::cSingleton<cServiceManager> {
public:
    static constexpr float kRetryInterval = 6.0f;

    // The transport: the libcurl one when none is given.
    explicit cServiceManager(std::unique_ptr<transports::iHttpTransport> transport = nullptr);
    ~cServiceManager() override;

    void loadConfig(const Engine::iXML* root);
    // The configuration answer's text: it must hold "Services" and parse as
    // XML; false (with "Invalid services xml!") otherwise.
    bool loadConfigText(const std::string& text);
    // Asks for the configuration; without network, again in 6 s.
    void requestConfig(const std::string& url);
    void update(float frameTime);

    // Takes ownership; the client of the same name is unregistered first.
    // Answers still pending for a removed client are dropped.
    void registerClient(const std::string& serviceName, std::unique_ptr<iServiceClient> client);
    void registerClient(std::unique_ptr<iServiceClient> client);
    void unregisterClient(const std::string& serviceName);
    // The client of that service, or null.
    iServiceClient* getClient(const std::string& serviceName) const;
    template <class T>
    T* getClient() const
    {
        return dynamic_cast<T*>(getClient(T::kServiceName));
    }
    // The client when it is initialised, else null.
    iServiceClient* getInitializedClient(const std::string& serviceName) const;
    template <class T>
    T* getInitializedClient() const
    {
        return dynamic_cast<T*>(getInitializedClient(T::kServiceName));
    }
    size_t clientCount() const { return m_clients.size(); }

    tge::delegates::cMultiDelegate<cServiceManager*>& configLoadedDelegate() { return m_configLoaded; }

    void setSigner(const std::string& secret);
    void removeSigner();
    bool hasSigner() const { return m_signer != nullptr; }
    // Adds "sid" (with a session) and then "sig" (with a signer).
    void signParams(transports::tParams& params) const;

    int post(const std::string& url, int requestType, transports::tCompletion completion, void* userData,
             transports::tParams params);
    int getWithParams(const std::string& url, int requestType, transports::tCompletion completion, void* userData,
                      transports::tParams params);
    int get(const std::string& url, int requestType, transports::tCompletion completion, void* userData);

    const std::string& configurationUrl() const { return m_servicesUrl; }
    const iServiceClient::cConfigParams& configParams() const { return m_params; }
    bool hasConfiguration() const { return m_configured; }
    float retryCountdown() const { return m_retryCountdown; }

    uint32_t m_serviceMask = 0;
    int m_userId = 0;
    int m_platform = 0;

private:
    struct sPending {
        transports::tCompletion completion = nullptr;
        void* userData = nullptr;
        uint64_t registration = 0;   // 0: not sent by a registered client
    };

    static void onConfig(const int& requestType, const std::vector<uint8_t>& body, void* userData);
    static void onAnswer(const int& requestType, const std::vector<uint8_t>& body, void* userData);
    // Remembers the request; the transport gets onAnswer and its id.
    void* track(transports::tCompletion completion, void* userData);

    std::map<std::string, std::unique_ptr<iServiceClient>> m_clients;
    std::map<const iServiceClient*, uint64_t> m_registrations;
    uint64_t m_nextRegistration = 1;
    std::map<uintptr_t, sPending> m_pending;
    uintptr_t m_nextRequest = 1;
    std::unique_ptr<transports::iHttpTransport> m_transport;
    std::unique_ptr<transports::cSha1Signer> m_signer;
    iServiceClient::cConfigParams m_params;
    tge::delegates::cMultiDelegate<cServiceManager*> m_configLoaded;
    std::string m_servicesUrl;
    float m_retryCountdown = 0.0f;
    bool m_configured = false;
};

// Service masks tested on initServices' flags (any non-zero flags: login).
constexpr uint32_t kProfileBackupService = 2;
constexpr uint32_t kTournamentService = 4;
constexpr uint32_t kPartyTournamentService = 5;
constexpr uint32_t kServerTimeService = 6;

// Makes the hub (once) with its clients, installs the signer and asks for
// the configuration. The secret is never logged.
void initServices(const std::string& secret, const std::string& configurationUrl, uint32_t serviceMask, int userId,
                  int platform);
// The hub's per-frame update; nothing before initServices.
void updateServices(float frameTime);
// The secret initServices was given (empty before).
const std::string& getServicesSecret();

// The common answer steps: false with (code, message) for an empty or
// unparsable body (0, "Unknown error") or an error object.
bool readAnswer(const std::vector<uint8_t>& body, rapidjson::Document& document, int& errorCode,
                std::string& message);

} // namespace tgn
