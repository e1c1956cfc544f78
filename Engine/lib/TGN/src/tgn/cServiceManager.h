#pragma once
// The online-services hub: the registry of service clients by name. The
// clients' requests come later; the login client already carries the
// delegate list through which the signed-in user id reaches the game.

#include "Delegates.h"
#include "cSingleton.h"

#include <map>
#include <memory>
#include <string>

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
    cServiceManager() = default;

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

private:
    std::map<std::string, std::unique_ptr<iServiceClient>> m_clients;
};

} // namespace tgn
