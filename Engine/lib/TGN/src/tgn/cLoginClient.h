#pragma once
// The "login" client: registers the device when no user id is known, logs
// in with the known one otherwise, and keeps the session key the hub signs
// every request with ("sid"). One login or registration is in flight at a
// time; a failed one is tried again on a timer whose interval doubles up
// to five minutes. It can also bind a social-network account to the user.

#include "cString.h"
#include "tgn/cServiceManager.h"

#include <map>
#include <vector>

namespace tgn {

// A social network's kind, 1 to 5.
using eSocialNetworks = int;
constexpr eSocialNetworks kFirstSocialNetwork = 1;
constexpr eSocialNetworks kLastSocialNetwork = 5;

struct sLocalInfo {
    Engine::cString lang;
    int utc_offset = 0;
};

struct sUserInfo {
    int user_id = 0;
    std::vector<sLocalInfo> local_info;
    std::map<eSocialNetworks, Engine::cString> social_accounts;
};

class cLoginClient : public iServiceClient {
public:
    static constexpr const char* kServiceName = "login";
    enum eRequest { kLogin = 0, kRegistration = 1, kBinding = 2 };
    static constexpr float kFirstRetry = 1.0f;
    static constexpr float kRetryInterval = 10.0f;
    static constexpr float kLongestRetryInterval = 300.0f;
    static constexpr unsigned kDefaultSessionKeyLifeTime = 86000;

    using tSessionKeyDelegate = tge::delegates::cMultiDelegate<const Engine::cString&>;
    using tUserIdDelegate = tge::delegates::cMultiDelegate<int, const Engine::cString&>;
    using tUserInfoDelegate = tge::delegates::cMultiDelegate<const sUserInfo&>;

    explicit cLoginClient(const int& userId = 0, int platform = 1);

    const char* getServiceName() const override { return kServiceName; }
    void init(const cConfigParams& params) override;
    void deinit() override;
    void update(float frameTime) override;

    // Logs in with the user id, or registers without one; nothing while a
    // login or registration is still waiting for its answer.
    virtual void connect();
    virtual void login(const int& userId, const Engine::cString& deviceId, const int& platform);
    virtual void registration(const Engine::cString& deviceId, const int& platform);
    virtual void bindSocialNetwork(const int& network, const Engine::cString& networkUserId);
    // The session is gone: log in again once the retry timer runs out.
    void reconnectLater();

    void setDeviceId(const Engine::cString& deviceId) { m_deviceId = deviceId; }
    const Engine::cString& deviceId() const { return m_deviceId; }
    void setPlatform(int platform) { m_platform = platform; }
    const int& platform() const { return m_platform; }
    const bool& loggedIn() const { return m_loggedIn; }
    const int& userId() const { return m_userId; }
    const Engine::cString& sessionKey() const { return m_sessionKey; }
    const sUserInfo& userInfo() const { return m_userInfo; }
    unsigned sessionKeyLifeTime() const { return m_sessionKeyLifeTime; }

    const std::string& loginUrl() const { return m_loginUrl; }
    const std::string& registrationUrl() const { return m_registrationUrl; }
    const std::string& bindingUrl() const { return m_bindingUrl; }
    bool isConnecting() const { return m_inFlight; }
    float retryTimer() const { return m_retryTimer; }
    float retryInterval() const { return m_retryInterval; }

    tSessionKeyDelegate& sessionKeyDelegate() { return m_sessionKeyDelegate; }
    tUserIdDelegate& userIdDelegate() { return m_userIdDelegate; }
    tUserInfoDelegate& socialDelegate() { return m_socialDelegate; }
    tUserInfoDelegate& userInfoDelegate() { return m_userInfoDelegate; }

    static void responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData);
    void handleResponse(int requestType, const rapidjson::Document& document);

private:
    void onError(int requestType, int errorCode, const std::string& message);
    // A login or registration that failed: the next try waits longer.
    void backOff();
    void storeUserId();

    std::string m_loginUrl;
    std::string m_registrationUrl;
    std::string m_bindingUrl;
    Engine::cString m_deviceId;
    int m_platform = 1;
    int m_userId = 0;
    Engine::cString m_sessionKey;
    sUserInfo m_userInfo;
    bool m_loggedIn = false;
    unsigned m_sessionKeyLifeTime = kDefaultSessionKeyLifeTime;
    bool m_inFlight = false;
    float m_retryTimer = kFirstRetry;
    float m_retryInterval = kRetryInterval;
    tSessionKeyDelegate m_sessionKeyDelegate;
    tUserIdDelegate m_userIdDelegate;
    tUserInfoDelegate m_socialDelegate;
    tUserInfoDelegate m_userInfoDelegate;
};

} // namespace tgn
