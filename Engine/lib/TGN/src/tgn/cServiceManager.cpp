/*
 * Keeps the service clients and stands between them and the HTTP transport. initServices registers
 * the clients and asks for the configuration, whose answer passes through onConfig, loadConfigText
 * and loadConfig, which stores the parameters and initialises the clients. A request goes through
 * signParams and track to the transport; its answer comes back to onAnswer, which finds the
 * pending entry by id and calls the completion. updateServices has to run per frame, since it
 * drives the transport, the clients and the configuration retry.
 */
#include "tgn/cServiceManager.h"

#include "Platform.h"
#include "cXML.h"
#include "iEngine.h"
#include "tgn/Crypto.h"
#include "tgn/cLoginClient.h"
#include "tgn/cPartyTournamentClient.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cServerTime.h"
#include "tgn/cTournamentClient.h"

#include <cstring>

namespace tgn {

namespace {

std::string s_secret;

// Without an engine the network counts as available, so the hub can still send.
bool networkAvailable()
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    return !engine || engine->isNetworkAvailable();
}

} // namespace

// The token is cut out by position: " abc def" gives start 1 and end 4, so substr(1, 3) returns
// "abc". A value of blanks alone gives the same empty string as an absent name; has tells the two
// apart.
std::string iServiceClient::cConfigParams::get(const std::string& name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return std::string();
    const char* blanks = " \t\r\n\v\f";
    const size_t start = it->second.find_first_not_of(blanks);
    if (start == std::string::npos)
        return std::string();
    const size_t end = it->second.find_first_of(blanks, start);
    return it->second.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void iServiceClient::notifyError(int requestType, int errorCode, const std::string& message)
{
    // The session is gone: the login client logs in again on its timer.
    if (errorCode == 106 || errorCode == 107 || errorCode == 108)
        if (cServiceManager* hub = cServiceManager::m_this)
            if (auto* login = hub->getClient<cLoginClient>())
                login->reconnectLater();
    m_errorDelegate(requestType, errorCode, message);
}

cServiceManager::cServiceManager(std::unique_ptr<transports::iHttpTransport> transport)
    : m_transport(transport ? std::move(transport) : transports::createHttpTransport())
{
}

cServiceManager::~cServiceManager()
{
    m_transport.reset();
    for (auto& client : m_clients)
        client.second->deinit();
    m_clients.clear();
}

// Parameters add to those of earlier configurations, and a repeated tag overwrites the older
// value.
void cServiceManager::loadConfig(const Engine::iXML* root)
{
    if (!root)
        return;
    const size_t count = root->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* child = nullptr;
        Engine::cString tag;
        if (root->getChild(i, child, &tag) && child)
            m_params.set(tag, child->getTextA());
    }
    m_configured = true;
    // A client whose init refused its parameters gets another try with the next configuration,
    // while a running one keeps what it read. A client registered after this point waits for the
    // next loadConfig, since registerClient does not call init.
    for (auto& client : m_clients)
        if (!client.second->isInitialized())
            client.second->init(m_params);
    m_configLoaded(this);
}

void cServiceManager::requestConfig(const std::string& url)
{
    m_servicesUrl = url;
    // Clearing the countdown stops update from asking again while this request is out; the offline
    // branch and an empty answer set it anew.
    m_retryCountdown = 0.0f;
    if (url.empty())
        return;
    if (networkAvailable() && m_transport)
        m_transport->get(url, 0, &cServiceManager::onConfig, this);
    else
        m_retryCountdown = kRetryInterval;
}

void cServiceManager::onConfig(const int&, const std::vector<uint8_t>& body, void* userData)
{
    auto* manager = static_cast<cServiceManager*>(userData);
    // The pointer is compared before it is used, so an answer for a hub that is no longer the
    // current one is dropped without touching it.
    if (manager != m_this || !manager)
        return;
    if (body.empty()) {
        manager->m_retryCountdown = kRetryInterval;
        return;
    }
    manager->loadConfigText(std::string(body.begin(), body.end()));
}

bool cServiceManager::loadConfigText(const std::string& text)
{
    if (text.find("Services") == std::string::npos) {
        Platform::log("Invalid services xml!");
        return false;
    }
    Engine::cXML document(text.data(), static_cast<int>(text.size()));
    if (!document.isLoaded()) {
        Platform::log("Invalid services xml!");
        return false;
    }
    loadConfig(&document);
    return true;
}

// Swaps the caller's pointer for a number that is still harmless to hand back when the client is
// gone. A userData that is not a registered client's address leaves registration 0, and onAnswer
// then delivers without a check. Ids rise from 1, so a late answer does not match a newer request.
void* cServiceManager::track(transports::tCompletion completion, void* userData)
{
    sPending pending;
    pending.completion = completion;
    pending.userData = userData;
    const auto registration = m_registrations.find(static_cast<const iServiceClient*>(userData));
    if (registration != m_registrations.end())
        pending.registration = registration->second;
    const uintptr_t id = m_nextRequest++;
    m_pending.emplace(id, pending);
    return reinterpret_cast<void*>(id);
}

void cServiceManager::onAnswer(const int& requestType, const std::vector<uint8_t>& body, void* userData)
{
    cServiceManager* manager = m_this;
    if (!manager)
        return;
    const auto it = manager->m_pending.find(reinterpret_cast<uintptr_t>(userData));
    if (it == manager->m_pending.end())
        return;
    // The entry is copied and erased before the completion runs, so a repeated answer for the same
    // id finds nothing.
    const sPending pending = it->second;
    manager->m_pending.erase(it);
    if (pending.registration != 0) {
        bool live = false;
        // Registration numbers are compared, not addresses: a new client may be allocated where a
        // removed one stood, but it carries a higher number.
        for (const auto& registration : manager->m_registrations)
            live = live || registration.second == pending.registration;
        if (!live) {
            Platform::log("(II) services: an answer for a removed client is dropped");
            return;
        }
    }
    if (pending.completion)
        pending.completion(requestType, body, pending.userData);
}

void cServiceManager::update(float frameTime)
{
    if (m_transport)
        m_transport->update();
    // A client's update must not unregister that client, as this erases the map entry the loop
    // stands on.
    for (auto& client : m_clients)
        if (client.second->isInitialized())
            client.second->update(frameTime);
    // 0 means no retry is due. From 6 s, frames of 0.5 s reach 0 on the twelfth update and ask
    // again; if still offline, requestConfig sets another 6 s.
    if (m_retryCountdown > 0.0f) {
        m_retryCountdown -= frameTime;
        if (m_retryCountdown <= 0.0f)
            requestConfig(m_servicesUrl);
    }
}

void cServiceManager::registerClient(const std::string& serviceName, std::unique_ptr<iServiceClient> client)
{
    if (!client)
        return;
    unregisterClient(serviceName);
    // The number is stored while client still holds the pointer; after the move below, get() would
    // return null.
    m_registrations[client.get()] = m_nextRegistration++;
    m_clients[serviceName] = std::move(client);
}

void cServiceManager::registerClient(std::unique_ptr<iServiceClient> client)
{
    if (client) {
        const std::string name = client->getServiceName();
        registerClient(name, std::move(client));
    }
}

void cServiceManager::unregisterClient(const std::string& serviceName)
{
    const auto it = m_clients.find(serviceName);
    if (it == m_clients.end())
        return;
    it->second->deinit();
    // The address is the key here, so this comes before the erase that destroys the client. From
    // now on its pending answers find no live registration.
    m_registrations.erase(it->second.get());
    m_clients.erase(it);
}

iServiceClient* cServiceManager::getClient(const std::string& serviceName) const
{
    const auto it = m_clients.find(serviceName);
    return it == m_clients.end() ? nullptr : it->second.get();
}

iServiceClient* cServiceManager::getInitializedClient(const std::string& serviceName) const
{
    iServiceClient* client = getClient(serviceName);
    return client && client->isInitialized() ? client : nullptr;
}

void cServiceManager::setSigner(const std::string& secret)
{
    m_signer = std::make_unique<transports::cSha1Signer>(secret);
}

void cServiceManager::removeSigner()
{
    m_signer.reset();
}

// The order matters: the session key has to be in params before sign runs, so that the signature
// covers it.
void cServiceManager::signParams(transports::tParams& params) const
{
    if (auto* login = dynamic_cast<cLoginClient*>(getInitializedClient(cLoginClient::kServiceName)))
        if (!login->sessionKey().empty())
            params.emplace("sid", transports::sParam::textValue(login->sessionKey()));
    if (m_signer) {
        const std::string signature = m_signer->sign(params);
        params.emplace("sig", transports::sParam::textValue(signature));
    }
}

int cServiceManager::post(const std::string& url, int requestType, transports::tCompletion completion,
                          void* userData, transports::tParams params)
{
    if (!m_transport)
        return 0;
    signParams(params);
    return m_transport->post(url, requestType, &cServiceManager::onAnswer, track(completion, userData), params);
}

int cServiceManager::getWithParams(const std::string& url, int requestType, transports::tCompletion completion,
                                   void* userData, transports::tParams params)
{
    if (!m_transport)
        return 0;
    signParams(params);
    return m_transport->getWithParams(url, requestType, &cServiceManager::onAnswer, track(completion, userData),
                                      params);
}

int cServiceManager::get(const std::string& url, int requestType, transports::tCompletion completion, void* userData)
{
    return getWithParams(url, requestType, completion, userData, transports::tParams());
}

// Can be called again: the existing hub and its clients stay, while the secret, signer, mask and
// ids on the hub are replaced.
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
    hub->setSigner(secret);
    if (serviceMask != 0) {
        if (!hub->getClient(cLoginClient::kServiceName)) {
            auto login = std::make_unique<cLoginClient>(userId, platform);
            login->setDeviceId(Platform::getDeviceId());
            hub->registerClient(std::move(login));
        }
        if ((serviceMask & kProfileBackupService) && !hub->getClient(cProfileBackupClient::kServiceName))
            hub->registerClient(std::make_unique<cProfileBackupClient>());
        if ((serviceMask & kTournamentService) && !hub->getClient(cTournamentClient::kServiceName))
            hub->registerClient(std::make_unique<cTournamentClient>());
        if ((serviceMask & kPartyTournamentService) && !hub->getClient(cPartyTournamentClient::kServiceName))
            hub->registerClient(std::make_unique<cPartyTournamentClient>());
        if ((serviceMask & kServerTimeService) && !hub->getClient(cServerTime::kServiceName))
            hub->registerClient(std::make_unique<cServerTime>());
    }
    // Comes last, because loadConfig initialises only the clients registered by the time the
    // answer arrives.
    hub->requestConfig(configurationUrl);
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

// An integer "errorCode" marks an error whatever its value, so {"errorCode":107} returns false
// with code 107 and an empty message. A code of another type, such as the text "107", does not
// count, and the answer passes as good.
bool readAnswer(const std::vector<uint8_t>& body, rapidjson::Document& document, int& errorCode,
                std::string& message)
{
    errorCode = 0;
    message = "Unknown error";
    if (body.empty() || !transports::parseJsonAnswer(body, document))
        return false;
    if (document.IsObject()) {
        const auto code = document.FindMember("errorCode");
        if (code != document.MemberEnd() && code->value.IsInt()) {
            errorCode = code->value.GetInt();
            const auto text = document.FindMember("errorMessage");
            message = text != document.MemberEnd() && text->value.IsString() ? text->value.GetString() : "";
            return false;
        }
    }
    return true;
}

} // namespace tgn
