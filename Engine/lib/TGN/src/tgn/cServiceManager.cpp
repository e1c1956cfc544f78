#include "tgn/cServiceManager.h"

namespace tgn {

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
    for (auto& client : m_clients)
        client.second->update(frameTime);
}

} // namespace tgn
