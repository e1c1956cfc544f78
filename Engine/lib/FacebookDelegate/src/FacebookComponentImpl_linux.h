/*
 * Declares the implementation that the facade drives on Linux, with a cFacebookStandIn of its own
 * to carry the requests out. A request comes in through an override of cFacebookComponentImpl, and
 * its outcome goes back through the callback passed with it or through the delegate held by the
 * base class. Between calls the object keeps the player's record, the group id and the default
 * link and picture. init has to run before start, which is the order the facade's constructors
 * keep.
 */
#pragma once
// The Linux form of the Facebook platform implementation, over the local
// stand-in client: settings from the information property list, Graph and
// FQL reads, the share, feed and request dialogs, app requests, scores,
// achievements and stories. Every answer comes on the main-thread queue.

#include "FacebookDelegate.h"
#include "cFacebookStandIn.h"

#include <memory>
#include <string>

// Watches the application's lifecycle for the Facebook client.
class FacebookBridge {
public:
    FacebookBridge();
    ~FacebookBridge();
    // Copying is ruled out because a copy would carry the same m_observer number as its source.
    FacebookBridge(const FacebookBridge&) = delete;
    FacebookBridge& operator=(const FacebookBridge&) = delete;

    void applicationDidBecomeActive();
    void applicationWillTerminate();

private:
    int m_observer = 0;
};

class cFacebookComponentImpl_linux : public cFacebookComponentImpl {
public:
    explicit cFacebookComponentImpl_linux(iFacebookDelegate* delegate);
    ~cFacebookComponentImpl_linux() override;

    void init() override;
    void start() override;
    void login(uint32_t word, FacebookCallback callback) override;
    void logout(uint32_t word, FacebookCallback callback) override;
    void getUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback) override;
    void getUserFriends(const std::string& userId, uint32_t word, FacebookCallback callback) override;
    void getUserGameFriends(const std::string& userId, uint32_t word, FacebookCallback callback) override;
    void getGroupInfo(const std::string& groupId, uint32_t word, FacebookCallback callback) override;
    void checkLike(const std::string& userId, const std::string& pageId, uint32_t word,
                   FacebookCallback callback) override;
    void openProfile(const std::string& viewer, const std::string& profileId) override;
    void postFeed(const std::string& caption, const std::string& description, const std::string& picture,
                  const std::string& link, uint32_t word, FacebookCallback callback) override;
    // Takes no callback, unlike sendRequestToAppFriends, so the word is what ties the delegate's
    // onRequestSent to this call.
    void sendRequest(const std::string& recipients, const std::string& message, const std::string& data,
                     int filterMode, uint32_t word) override;
    void inviteUsersInGame(const std::string& recipients, const std::string& message, const std::string& data,
                           int filterMode, uint32_t word) override;
    void sendRequestToAppFriends(const std::string& recipients, const std::string& message, uint32_t word,
                                 FacebookCallback callback) override;
    void setUserScore(const std::string& userId, int32_t score) override;
    void getAppRequests(uint32_t word) override;
    // The base class gives this call, getAnyUsers, postAchievement and postStory empty bodies, so
    // only these overrides make them do something.
    void getAnyUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback) override;
    void getAnyUsers(const std::vector<std::string>& userIds, uint32_t word, FacebookCallback callback) override;
    void postAchievement(const std::string& url) override;
    void postStory(const std::string& nameSpace, const std::string& action,
                   const FacebookStoryParams& params) override;

    // Hands out a reference into this object, so copy the record if it must outlive the
    // implementation, which releaseFacebook destroys.
    const sFacebookUser& player() const { return m_player; }
    const std::string& gameGroupId() const { return m_groupId; }
    // Dereferences m_client without a test, so call it only once the client exists.
    cFacebookStandIn& client() { return *m_client; }

private:
    template <class F>
    void tellBoth(F&& tell);
    void requestDialog(const char* operation, const std::string& recipients, const std::string& data,
                       const cFacebookStandIn::Params& params, uint32_t word, int kind, FacebookCallback callback);

    // Declared before m_bridge, so it is destroyed after it, and both go before the delegate in
    // the base class. Destroying the client also drops its queued answers, which could otherwise
    // call back into a dead object.
    std::unique_ptr<cFacebookStandIn> m_client;
    std::unique_ptr<FacebookBridge> m_bridge;
    std::string m_displayName, m_groupId, m_defaultLink, m_defaultPicture, m_webHost;
    // Starts as type OTHER with an empty id and name, as the constructor fills those only for
    // PLACEHOLDER.
    sFacebookUser m_player;
};

// Reads the player, the game's page, the like and the app requests again
// while logged in.
void refreshFacebookInfo();
