/*
 * Obtains a session key from the login service and keeps trying until it has one. init() builds
 * the URLs and calls connect(), which registers the device when the user id is 0 and logs in
 * otherwise. Answers return through responseRecieved() to handleResponse() or onError(). An empty
 * m_sessionKey is the shared signal that a connection is needed: update() counts its retry timer
 * down only then. m_inFlight holds logins and registrations to one at a time, while bindings
 * neither set nor test it. Failed connects lengthen the wait through backOff(), and a successful
 * one resets it.
 */
#include "tgn/cLoginClient.h"

#include "Platform.h"
#include "iEngine.h"
#include "iSettings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tgn {

namespace {

// Without an engine object the network counts as available, so requests are still tried.
bool networkAvailable()
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    return !engine || engine->isNetworkAvailable();
}

// RapidJSON's FindMember() may only be called on an object, so arrays, numbers and null are turned
// away first. The result points into the document and is valid only as long as that is.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* textMember(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* value = member(object, name);
    return value && value->IsString() ? value : nullptr;
}

// IsInt() means a 32-bit signed integer: 3000000000, 1.5 and "7" all give null, just like a
// missing member.
const rapidjson::Value* intMember(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value* value = member(object, name);
    return value && value->IsInt() ? value : nullptr;
}

Engine::cString textOf(const rapidjson::Value& value)
{
    return Engine::cString(std::string(value.GetString(), value.GetStringLength()).c_str());
}

} // namespace

cLoginClient::cLoginClient(const int& userId, int platform) : m_platform(platform), m_userId(userId) {}

void cLoginClient::init(const cConfigParams& params)
{
    m_initialized = true;
    m_loggedIn = false;
    // The slug is checked with the host: it must not move the request elsewhere.
    const std::string base = params.get("loginService") + params.get("applicationSlug");
    if (!transports::isAllowedBaseUrl(base)) {
        Platform::log("(EE) cLoginClient: \"loginService\" is not an https URL; nothing is sent");
        // Empty URLs are the off switch: connect() returns early and bindSocialNetwork() reports
        // an error. Clearing them also drops the URLs of an earlier init().
        m_loginUrl.clear();
        m_registrationUrl.clear();
        m_bindingUrl.clear();
    } else {
        m_loginUrl = base + "/login/simple";
        m_registrationUrl = base + "/register/simple";
        m_bindingUrl = base + "/bind_social_network";
    }
    // Without the key the previous value stays; text that does not start with a number gives 0.
    if (params.has("sessionKeyLifeTime"))
        m_sessionKeyLifeTime = static_cast<unsigned>(std::strtoul(params.get("sessionKeyLifeTime").c_str(), nullptr, 10));
    connect();
}

void cLoginClient::deinit()
{
    m_initialized = false;
    m_loggedIn = false;
}

// The timer stands still while a session key is held or the network is away. It is reloaded before
// connect(), so an attempt that cannot start, for instance because one is in flight, is made again
// after another interval.
void cLoginClient::update(float frameTime)
{
    if (!m_sessionKey.empty() || !networkAvailable())
        return;
    m_retryTimer -= frameTime;
    if (m_retryTimer < 0.0f) {
        m_retryTimer = m_retryInterval;
        connect();
    }
}

void cLoginClient::connect()
{
    if (m_loginUrl.empty() || m_registrationUrl.empty() || m_inFlight)
        return;
    if (m_userId != 0)
        login(m_userId, m_deviceId, m_platform);
    else
        registration(m_deviceId, m_platform);
}

void cLoginClient::login(const int& userId, const Engine::cString& deviceId, const int& platform)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        return;
    Platform::log("cLoginClient::login user_id %d url %s", userId, m_loginUrl.c_str());
    transports::tParams params;
    params.emplace("user_id", transports::sParam::textValue(std::to_string(userId)));
    params.emplace("device_id", transports::sParam::textValue(std::string(deviceId.c_str())));
    params.emplace("platform", transports::sParam::textValue(std::to_string(platform)));
    // Set before the post, because a completion that ran inside the call would clear the flag and
    // a later assignment would leave it stuck. With no hub it stays false, so update() can try
    // again.
    m_inFlight = true;
    // The hub gets a bare pointer to this client, which must still exist when the completion runs.
    hub->post(m_loginUrl, kLogin, &cLoginClient::responseRecieved, this, std::move(params));
}

void cLoginClient::registration(const Engine::cString& deviceId, const int& platform)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        return;
    Platform::log("cLoginClient::registration url %s", m_registrationUrl.c_str());
    transports::tParams params;
    params.emplace("device_id", transports::sParam::textValue(std::string(deviceId.c_str())));
    params.emplace("platform", transports::sParam::textValue(std::to_string(platform)));
    m_inFlight = true;
    hub->post(m_registrationUrl, kRegistration, &cLoginClient::responseRecieved, this, std::move(params));
}

// Needs a finished login. When a condition fails, nothing is sent and onError() reports -1, which
// also clears the session key, so update() starts connecting again.
void cLoginClient::bindSocialNetwork(const int& network, const Engine::cString& networkUserId)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!m_initialized || m_userId == 0 || m_sessionKey.empty() || !hub || m_bindingUrl.empty()) {
        onError(kBinding, -1, "User not logged");
        return;
    }
    transports::tParams params;
    params.emplace("user_id", transports::sParam::textValue(std::to_string(m_userId)));
    params.emplace("network_type", transports::sParam::textValue(std::to_string(network)));
    params.emplace("network_user_id", transports::sParam::textValue(std::string(networkUserId.c_str())));
    hub->post(m_bindingUrl, kBinding, &cLoginClient::responseRecieved, this, std::move(params));
}

// Drops the key so that update() resumes its attempts. A countdown already running is kept; only
// an expired timer is reloaded.
void cLoginClient::reconnectLater()
{
    m_sessionKey.clear();
    if (m_retryTimer < 0.0f)
        m_retryTimer = m_retryInterval;
}

void cLoginClient::responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData)
{
    auto* client = static_cast<cLoginClient*>(userData);
    if (!client)
        return;
    // The answer's type and size only: it holds the session key.
    Platform::log("cLoginClient::responseRecieved type %d, %zu bytes", requestType, body.size());
    // Cleared before the answer is handled, on success and failure alike: connect() may be called
    // from the handling and refuses to send while the flag is set.
    if (requestType == kLogin || requestType == kRegistration)
        client->m_inFlight = false;
    rapidjson::Document document;
    int code = 0;
    std::string message;
    if (!readAnswer(body, document, code, message)) {
        // The service's own errors bring a code; 0 here means that no code could be read from the
        // answer.
        if (code == 0)
            Platform::log("error: the answer is empty or not JSON");
        client->onError(requestType, code, message);
        return;
    }
    client->handleResponse(requestType, document);
}

// Members are checked before any state changes, and a rejected login or registration leaves by
// return, so storeUserId() at the end is skipped for it.
void cLoginClient::handleResponse(int requestType, const rapidjson::Document& document)
{
    switch (requestType) {
    case kLogin: {
        const rapidjson::Value* key = textMember(document, "session_key");
        if (!key) {
            onError(requestType, 0, "Unknown error");
            return;
        }
        m_loggedIn = true;
        m_sessionKey = textOf(*key);
        m_retryInterval = kRetryInterval;
        m_sessionKeyDelegate(m_sessionKey);
        break;
    }
    case kRegistration: {
        const rapidjson::Value* key = textMember(document, "session_key");
        const rapidjson::Value* id = intMember(document, "user_id");
        // Without a numeric id above 0 the account would be lost: no id changes.
        if (!key || !id || id->GetInt() <= 0) {
            onError(requestType, 0, "Unknown error");
            return;
        }
        m_loggedIn = true;
        m_sessionKey = textOf(*key);
        m_userId = id->GetInt();
        m_retryInterval = kRetryInterval;
        // The new id is announced before the key, and both fields are already set when the
        // delegates run.
        m_userIdDelegate(m_userId, m_sessionKey);
        m_sessionKeyDelegate(m_sessionKey);
        break;
    }
    case kBinding: {
        // A missing "user_info" keeps the old list, while an empty array clears it.
        if (const rapidjson::Value* infos = member(document, "user_info")) {
            m_userInfo.local_info.clear();
            if (infos->IsArray())
                for (const rapidjson::Value& info : infos->GetArray()) {
                    sLocalInfo local;
                    if (const rapidjson::Value* lang = textMember(info, "lang"))
                        local.lang = textOf(*lang);
                    if (const rapidjson::Value* offset = intMember(info, "utc_offset"))
                        local.utc_offset = offset->GetInt();
                    m_userInfo.local_info.push_back(local);
                }
        }
        // An id that is not an integer becomes 0, which rules out the change of user below.
        if (const rapidjson::Value* id = member(document, "user_id"))
            m_userInfo.user_id = id->IsInt() ? id->GetInt() : 0;
        if (const rapidjson::Value* accounts = member(document, "social_accounts")) {
            m_userInfo.social_accounts.clear();
            // The accounts are keyed by the network's number as decimal text, so kind 2 would be
            // looked up as "2".
            for (eSocialNetworks kind = kFirstSocialNetwork; kind <= kLastSocialNetwork; ++kind)
                if (const rapidjson::Value* account = textMember(*accounts, std::to_string(kind).c_str()))
                    m_userInfo.social_accounts[kind] = textOf(*account);
        }
        m_userInfoDelegate(m_userInfo);
        // The service may answer with a different user. The new id goes out with an empty key,
        // since the old key belongs to the previous user.
        if (m_userInfo.user_id > 0 && m_userInfo.user_id != m_userId) {
            m_userId = m_userInfo.user_id;
            m_userIdDelegate(m_userId, Engine::cString());
            // A login as the new user.
            m_sessionKey.clear();
            connect();
        }
        break;
    }
    default:
        break;
    }
    storeUserId();
}

void cLoginClient::storeUserId()
{
    if (Engine::iSettings* settings = Engine::iSettings::m_this)
        settings->setInt(Engine::cString("tgn"), Engine::cString("user_id"), m_userId);
}

// The timer takes the current interval before that is doubled: an interval of 5 waits 5 now and 10
// after the next failure, up to kLongestRetryInterval.
void cLoginClient::backOff()
{
    m_retryTimer = m_retryInterval;
    m_retryInterval = std::min(m_retryInterval * 2.0f, kLongestRetryInterval);
}

// Every error drops the session key, a failed binding included. Codes 1003 and 1005 are handled
// here without notifyError(): 1003 also clears the user id, so the next connect() registers anew,
// while 1005 keeps it and logs in again.
void cLoginClient::onError(int requestType, int errorCode, const std::string& message)
{
    Platform::log("LoginService error: %d (%s), type: %d", errorCode, message.c_str(), requestType);
    m_sessionKey.clear();
    if (requestType == kLogin || requestType == kRegistration || errorCode == 1003 || errorCode == 1005)
        backOff();
    // The reconnects wait for the retry timer.
    if (errorCode == 1003) {
        m_userId = 0;
        return;
    }
    if (errorCode == 1005)
        return;
    notifyError(requestType, errorCode, message);
}

} // namespace tgn
