#include "tgn/cServiceManager.h"

#include "Platform.h"
#include "iHttpTransport.h"

namespace tgn {

namespace {
std::string s_secret;
} // namespace

cServiceManager::cServiceManager() = default;

cServiceManager::~cServiceManager() = default;

void cServiceManager::requestConfiguration(const std::string& url)
{
    m_configurationUrl = url;
    if (!m_transport)
        m_transport = Engine::createHttpTransport();
    if (!m_transport)
        return;
    const bool sent = m_transport->get(
        Engine::cString(url.c_str()), 0,
        [this](const int&, const Engine::HttpBody& body, void*) {
            m_configuration = body;
            m_configured = !body.empty();
            Platform::log("(II) services: configuration %s (%zu bytes)", m_configured ? "received" : "missing",
                          body.size());
        },
        nullptr);
    Platform::log("(II) services: configuration %s from %s", sent ? "requested" : "not requested", url.c_str());
}

void initServices(const std::string& secret, const std::string& configurationUrl, uint32_t serviceMask, int userId,
                  int platform)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        hub = new cServiceManager();
    s_secret = secret;
    hub->m_serviceMask = serviceMask;
    hub->m_userId = userId;
    hub->m_platform = platform;
    if (!hub->getClient(cLoginClient::kServiceName))
        hub->registerClient(std::make_unique<cLoginClient>());
    hub->requestConfiguration(configurationUrl);
}

void updateServices(float frameTime)
{
    if (cServiceManager* hub = cServiceManager::m_this)
        hub->update(frameTime);
}

const std::string& getServicesSecret()
{
    return s_secret;
}

void cServiceManager::registerClient(std::unique_ptr<iServiceClient> client)
{
    if (!client)
        return;
    const std::string name = client->getServiceName();
    m_clients[name] = std::move(client);
}

iServiceClient* cServiceManager::getClient(const std::string& serviceName) const
{
    const auto it = m_clients.find(serviceName);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void cServiceManager::update(float frameTime)
{
    if (m_transport)
        m_transport->update();
    for (auto& client : m_clients)
        client.second->update(frameTime);
}

} // namespace tgn
