#pragma once
// The online-services hub: the registry of service clients by name. The
// clients' requests come later; the login client already carries the
// delegate list through which the signed-in user id reaches the game.

#include "Delegates.h"
#include "cSingleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class iHttpTransport;
}

namespace tgn {

class iServiceClient {
public:
    virtual ~iServiceClient() = default;
    virtual const char* getServiceName() const = 0;
    virtual void update(float frameTime) { (void)frameTime; }
};

// The login client ("login"): its user-id delegates receive the id.
class cLoginClient : public iServiceClient {
public:
    static constexpr const char* kServiceName = "login";
    const char* getServiceName() const override { return kServiceName; }

    tge::delegates::cMultiDelegate<int>& userIdDelegates() { return m_userIdDelegates; }
    // Delivers a signed-in user id to every delegate.
    void deliverUserId(int userId) { m_userIdDelegates(userId); }

private:
    tge::delegates::cMultiDelegate<int> m_userIdDelegates;
};

class cServiceManager : public Engine::cSingleton<cServiceManager> {
public:
    cServiceManager();
    ~cServiceManager() override;

    // Takes ownership; a client of the same service name replaces the old one.
    void registerClient(std::unique_ptr<iServiceClient> client);
    // The client of that service, or null.
    iServiceClient* getClient(const std::string& serviceName) const;
    template <class T>
    T* getClient() const
    {
        return dynamic_cast<T*>(getClient(T::kServiceName));
    }
    size_t clientCount() const { return m_clients.size(); }
    void update(float frameTime);

    // The service configuration: asked for once over HTTPS (certificates
    // checked by the transport); the answer is kept for the clients.
    void requestConfiguration(const std::string& url);
    const std::string& configurationUrl() const { return m_configurationUrl; }
    const std::vector<uint8_t>& configuration() const { return m_configuration; }
    bool hasConfiguration() const { return m_configured; }

    uint32_t m_serviceMask = 0;
    int m_userId = 0;
    int m_platform = 0;

private:
    std::map<std::string, std::unique_ptr<iServiceClient>> m_clients;
    std::unique_ptr<Engine::iHttpTransport> m_transport;
    std::string m_configurationUrl;
    std::vector<uint8_t> m_configuration;
    bool m_configured = false;
};

// Service mask bits.
constexpr uint32_t kProfileBackupService = 1u << 0;
constexpr uint32_t kTournamentService = 1u << 1;

// Makes the hub (once) with the login client, keeps the secret for request
// signing and asks for the configuration. The secret is never logged.
void initServices(const std::string& secret, const std::string& configurationUrl, uint32_t serviceMask, int userId,
                  int platform);
// The hub's per-frame update; nothing before initServices.
void updateServices(float frameTime);
// The secret initServices was given (empty before).
const std::string& getServicesSecret();

} // namespace tgn
