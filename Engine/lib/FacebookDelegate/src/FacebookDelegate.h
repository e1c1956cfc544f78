/*
 * Requests go down from the entry points or g_facebook_component through the facade to a single
 * cFacebookComponentImpl, which a platform supplies through createFacebookComponentImpl. Outcomes
 * come back as iFacebookDelegate calls or through the plain function pointer given with the
 * request. Neither carries an object, so the 32-bit word is how a caller matches an answer to its
 * request. The implementation owns its delegate but only points at the UI listeners.
 */
#pragma once
// The game's door to Facebook: the records of its answers, the result
// interface, the platform implementation's base, the facade the game holds,
// and the entry points the dialogs call together with the game-wide
// delegate that keeps the three-valued Facebook state.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sFacebookUser {
    // Tells how the record came about; of the three only PLACEHOLDER changes what the constructor
    // does.
    enum eUserType : int32_t { PLACEHOLDER = 1, BY_ID = 2, OTHER = 3 };

    // Explicit, so a bare enum value does not turn into a user by accident; without an argument
    // the type is OTHER.
    explicit sFacebookUser(eUserType type = OTHER);

    eUserType type;
    std::string id;
    std::string name;
    std::string email;
    std::string picture;
};

struct sFacebookGroup {
    std::string id;
    std::string name;
    std::string link;
    // Has a default because a plain integer would otherwise start undefined, while the strings
    // start empty by themselves.
    int32_t likes = 0;
    std::string picture;
};

// Lets the game react when a Facebook dialog covers it. The implementation keeps raw pointers, so
// a listener must be removed before it is destroyed.
class iFacebookUIListener {
public:
    virtual ~iFacebookUIListener() = default;
    virtual void onFacebookUIShown() = 0;
    virtual void onFacebookUIHidden() = 0;
};

// Every answer carries the user word its request was given. The error flag
// is 1 on failure; dialog result codes: 0 done, 1 failed, 6 closed unsent.
class iFacebookDelegate {
public:
    // Has to be virtual, since the implementation deletes its delegate through this base type.
    virtual ~iFacebookDelegate() = default;
    // loginState carries an eLoginState value. Test it for LOGGED_IN as well as looking at error,
    // because a login that was closed is not the same as one that failed.
    virtual void onLogin(int error, int loginState, uint32_t word) = 0;
    virtual void onLogout(int error, int loginState, uint32_t word) = 0;
    virtual void onUserInfo(int error, const sFacebookUser& user, uint32_t word) = 0;
    virtual void onAnyUserInfo(int error, const sFacebookUser& user, uint32_t word) = 0;
    virtual void onUserFriends(int error, const std::vector<sFacebookUser>& friends, uint32_t word) = 0;
    virtual void onGroupInfo(int error, const sFacebookGroup& group, uint32_t word) = 0;
    // Read liked together with error, as false alone does not tell a page that is not liked from a
    // check that failed.
    virtual void onLikeChecked(int error, bool liked, uint32_t word) = 0;
    // Code and posted are separate, so a dialog closed unsent can be told from a failure although
    // nothing was posted in either case.
    virtual void onFeedPosted(int code, bool posted, uint32_t word) = 0;
    virtual void onRequestSent(int code, const std::string& data, const std::string& recipients, uint32_t word) = 0;
    virtual void onInviteSent(int code, const std::string& data, const std::string& recipients, uint32_t word) = 0;
    // Carries no data string, unlike the two answers above, because sendRequestToAppFriends takes
    // none.
    virtual void onAppFriendsRequestSent(int code, const std::string& recipients, uint32_t word) = 0;
    virtual int32_t onAppRequestReceived(int error, const std::string& senderId, const std::string& data,
                                         uint32_t word) = 0;
    virtual void onAnyUsers(int error, const std::vector<sFacebookUser>& users, uint32_t word) = 0;
};

// Receives the user word; postFeed's callback receives the posted flag.
using FacebookCallback = void (*)(uint32_t word);
using FacebookStoryParams = std::map<std::string, std::string>;

class cFacebookComponentImpl {
public:
    // The order matters to callers that use the plain number: 0, 1 and 2 are the values the
    // facade's loginState hands out.
    enum eLoginState : int32_t { NOT_STARTED = 0, LOGGED_OUT = 1, LOGGED_IN = 2 };

    // Takes the delegate (may be null).
    explicit cFacebookComponentImpl(iFacebookDelegate* delegate) : m_delegate(delegate) {}
    // Virtual because the program-wide pointer to the implementation is of this base type; the
    // delegate is destroyed along with it.
    virtual ~cFacebookComponentImpl() = default;
    // A copy would need a second owner for the delegate, which unique_ptr does not allow.
    cFacebookComponentImpl(const cFacebookComponentImpl&) = delete;
    cFacebookComponentImpl& operator=(const cFacebookComponentImpl&) = delete;

    // Called once by the facade's constructor, directly before start.
    virtual void init() = 0;
    virtual void start() = 0;
    // The callback may be null: the entry points pass null and wait for the delegate's onLogin
    // instead.
    virtual void login(uint32_t word, FacebookCallback callback) = 0;
    virtual void logout(uint32_t word, FacebookCallback callback) = 0;
    virtual void getUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback) = 0;
    virtual void getUserFriends(const std::string& userId, uint32_t word, FacebookCallback callback) = 0;
    virtual void getUserGameFriends(const std::string& userId, uint32_t word, FacebookCallback callback) = 0;
    virtual void getGroupInfo(const std::string& groupId, uint32_t word, FacebookCallback callback) = 0;
    virtual void checkLike(const std::string& userId, const std::string& pageId, uint32_t word,
                           FacebookCallback callback) = 0;
    virtual void openProfile(const std::string& viewer, const std::string& profileId) = 0;
    virtual void postFeed(const std::string& caption, const std::string& description, const std::string& picture,
                          const std::string& link, uint32_t word, FacebookCallback callback) = 0;
    virtual void sendRequest(const std::string& recipients, const std::string& message, const std::string& data,
                             int filterMode, uint32_t word) = 0;
    virtual void inviteUsersInGame(const std::string& recipients, const std::string& message,
                                   const std::string& data, int filterMode, uint32_t word) = 0;
    virtual void sendRequestToAppFriends(const std::string& recipients, const std::string& message, uint32_t word,
                                         FacebookCallback callback) = 0;
    virtual void setUserScore(const std::string& userId, int32_t score) = 0;
    virtual void getAppRequests(uint32_t word) = 0;
    // This call, getAnyUsers, postAchievement and postStory are not pure, so a platform can leave
    // them out. The defaults do nothing, and a callback given to the two lookups is then never
    // called.
    virtual void getAnyUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback);
    virtual void getAnyUsers(const std::vector<std::string>& userIds, uint32_t word, FacebookCallback callback);
    virtual void postAchievement(const std::string& url);
    virtual void postStory(const std::string& nameSpace, const std::string& action,
                           const FacebookStoryParams& params);
    // Ownership stays with the caller; null and repeated listeners are ignored.
    virtual void addUIListener(iFacebookUIListener* listener);
    virtual void removeUIListener(iFacebookUIListener* listener);
    // For the implementation to call when its dialog appears, paired with notifyUIHidden when it
    // goes. The base class calls neither by itself.
    virtual void notifyUIShown();
    virtual void notifyUIHidden();

    int32_t loginState() const { return m_loginState; }
    // The pointer is only lent: it may be null and ends with the implementation, so do not delete
    // or store it.
    iFacebookDelegate* delegate() const { return m_delegate.get(); }
    const std::string& appId() const { return m_appId; }

protected:
    // Takes over the raw pointer given to the constructor, so that object must come from new and
    // have no other owner.
    std::unique_ptr<iFacebookDelegate> m_delegate;
    // The derived class has to move this on; nothing in the base changes it after construction.
    int32_t m_loginState = NOT_STARTED;
    // A set, so each listener is told once however often it was added.
    std::set<iFacebookUIListener*> m_listeners;
    std::string m_appId;
};

// Made by the platform's file; the implementation takes the delegate.
cFacebookComponentImpl* createFacebookComponentImpl(iFacebookDelegate* delegate);

// A thin front without data members: two instances would act on the same implementation, and
// destroying either one would take it away from both. Keep one at a time.
class cFacebookComponent {
public:
    // Creates, initialises and starts the one implementation (program-wide).
    explicit cFacebookComponent(iFacebookDelegate* delegate);
    // The same with an implementation of the caller's own (a test's).
    explicit cFacebookComponent(std::unique_ptr<cFacebookComponentImpl> implementation);
    // Destroys the shared implementation and, with it, the delegate.
    virtual ~cFacebookComponent();
    cFacebookComponent(const cFacebookComponent&) = delete;
    cFacebookComponent& operator=(const cFacebookComponent&) = delete;

    void login(uint32_t word, FacebookCallback callback);
    void getUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback);
    void getUserGameFriends(const std::string& userId, uint32_t word, FacebookCallback callback);
    void checkLike(const std::string& userId, const std::string& pageId, uint32_t word, FacebookCallback callback);
    void openProfile(const std::string& viewer, const std::string& profileId);
    void postFeed(const std::string& caption, const std::string& description, const std::string& picture,
                  const std::string& link, uint32_t word, FacebookCallback callback);
    void sendRequestToAppFriends(const std::string& recipients, const std::string& message, uint32_t word,
                                 FacebookCallback callback);
    void setUserScore(const std::string& userId, int32_t score);
    void postAchievement(const std::string& url);
    void postStory(const std::string& nameSpace, const std::string& action, const FacebookStoryParams& params);
    // Virtual, unlike the other requests, so a derived facade can replace the invitation alone.
    virtual void inviteUsersInGame(const std::string& recipients, const std::string& message,
                                   const std::string& data, int filterMode, uint32_t word);
    // 0 before start, 1 logged out, 2 logged in.
    int32_t loginState() const;

    // The implementation every facade acts on (null without one).
    static cFacebookComponentImpl* implementation();
};

// The game-wide delegate: the Facebook state and the pending callbacks.
class cFacebookDelegate : public iFacebookDelegate {
public:
    // The error flag is not used; only a loginState of LOGGED_IN lifts the Facebook state, and
    // only from 0.
    void onLogin(int error, int loginState, uint32_t word) override;
    void onLogout(int error, int loginState, uint32_t word) override;
    void onUserInfo(int, const sFacebookUser&, uint32_t) override {}
    void onAnyUserInfo(int, const sFacebookUser&, uint32_t) override {}
    void onUserFriends(int, const std::vector<sFacebookUser>&, uint32_t) override {}
    // Keeps nothing of the group but its like count.
    void onGroupInfo(int error, const sFacebookGroup& group, uint32_t word) override;
    // Goes by the liked flag alone, so a failed check must be reported with liked false.
    void onLikeChecked(int error, bool liked, uint32_t word) override;
    void onFeedPosted(int, bool, uint32_t) override {}
    void onRequestSent(int, const std::string&, const std::string&, uint32_t) override {}
    void onInviteSent(int, const std::string&, const std::string&, uint32_t) override {}
    void onAppFriendsRequestSent(int, const std::string&, uint32_t) override {}
    // Requests are not kept by this delegate; it returns 0 for each of them.
    int32_t onAppRequestReceived(int, const std::string&, const std::string&, uint32_t) override { return 0; }
    void onAnyUsers(int, const std::vector<sFacebookUser>&, uint32_t) override {}
};

using FacebookPendingCallback = void (*)();

// Null before initFacebook, during the construction inside it and after releaseFacebook, so test
// it before use.
extern cFacebookComponent* g_facebook_component;

// The delegate is handed on to the implementation, which owns it.
cFacebookComponent* initFacebook(iFacebookDelegate* delegate);
// May be called without a component, as deleting null does nothing. Pending callbacks are dropped
// without being run.
void releaseFacebook();
// Offline or without a component the callback is neither stored nor called. Otherwise it runs once
// at the next login, group or like answer, whether or not the login succeeded.
void loginFacebook(FacebookPendingCallback callback);
// Logs in first when needed, using the single login callback slot, so a callback waiting there
// from loginFacebook is replaced.
void likePage(FacebookPendingCallback callback);
// The callbacks of the posts receive the posted flag.
void postCompose(FacebookCallback callback);
// Null texts are allowed and count as empty. Nothing is posted while logged out; the call then
// starts a login instead.
void postSimpleMessage(const char* caption, const char* description, FacebookCallback callback);
void postMessageWithUrl(const char* caption, const char* description, const char* url, FacebookCallback callback);
// 0 not logged in, 1 logged in, 2 logged in and the page is liked.
int32_t getFacebookState();
// 0 until a group answer has arrived, and again after a failed one.
int32_t getFacebookGroupLikes();
// The game-wide delegate while initFacebook's component lives (null otherwise).
iFacebookDelegate* getGameFacebookDelegate();
