/*
 * Carries out the game's Facebook operations through a client object and reports the results to
 * delegates. A typical operation checks the ids that go into a request path, starts a graph call
 * or dialog, reads the answer in a completion lambda, then runs the caller's callback and tells
 * the delegates. init() loads the app settings that later calls fall back on, and start() reopens
 * a cached session and refreshes the player's data. The login state decides whether login, logout
 * and refresh do any work, and the stored player supplies the id for later reads. A global pointer
 * lets application events reach the current implementation.
 */
#include "FacebookComponentImpl_linux.h"

#include "EngineAssert.h"
#include "FacebookAnswers.h"
#include "Platform.h"

#include <utility>

namespace {

// The implementation created last, or null. Its destructor clears the pointer; FacebookBridge and
// refreshFacebookInfo test it before use.
cFacebookComponentImpl_linux* g_facebook_component_impl = nullptr;

// The two queries differ only in the is_app_user condition: the first selects friends who have the
// app, the second those who do not. In FQL me() is the logged-in user.
const char* const kGameFriendsQuery = "SELECT uid, name, is_app_user, pic_square FROM user WHERE uid IN "
                                      "(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 1";
const char* const kOtherFriendsQuery = "SELECT uid, name, is_app_user, pic_square FROM user WHERE uid IN "
                                       "(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user != 1";
const char* const kUserFields = "?fields=id,name,email,picture";

// Tells requestDialog which delegate method gets the result, how errors are logged and whether the
// callback runs.
enum eRequestKind { kRequest, kInvite, kAppFriends };

// Callbacks are optional: refreshFacebookInfo, for one, passes nullptr.
void call(FacebookCallback callback, uint32_t word)
{
    if (callback)
        callback(word);
}

// A read with an id that may not go into a path fails at once.
bool checkId(const std::string& id, const char* operation)
{
    if (facebook::isUsableId(id))
        return true;
    // An id over 64 characters is replaced in the log, so a bad caller cannot flood it.
    Platform::log("[cFacebookComponentImpl_linux] Error %s: unusable id \"%s\"", operation,
                  id.size() <= 64 ? id.c_str() : "(long)");
    return false;
}

// Ids 12 and 34 give "12,34", the form sendRequestToAppFriends passes as "suggestions".
std::string joined(const std::vector<sFacebookUser>& users)
{
    std::string out;
    for (const sFacebookUser& user : users)
        out += (out.empty() ? "" : ",") + user.id;
    return out;
}

} // namespace

cFacebookComponentImpl* createFacebookComponentImpl(iFacebookDelegate* delegate)
{
    auto* impl = new cFacebookComponentImpl_linux(delegate);
    g_facebook_component_impl = impl;
    return impl;
}

// ---- lifecycle observer ----------------------------------------------------------

FacebookBridge::FacebookBridge()
{
    // The lambda holds this, so the destructor has to remove the observer before the bridge goes
    // away.
    m_observer = Platform::addAppEventObserver([this](Platform::eAppEvent event) {
        if (event == Platform::eAppEvent::DidBecomeActive)
            applicationDidBecomeActive();
        else if (event == Platform::eAppEvent::WillTerminate)
            applicationWillTerminate();
    });
}

FacebookBridge::~FacebookBridge()
{
    Platform::removeAppEventObserver(m_observer);
}

void FacebookBridge::applicationDidBecomeActive()
{
    Platform::log("[FacebookDelegate] applicationDidBecomeActive");
    ENGINE_SOFT_ASSERT(g_facebook_component_impl, "g_facebook_component_impl");
    // An event may come while no implementation exists, so the pointer is tested again here. With
    // no open session there is nothing to refresh.
    if (g_facebook_component_impl && g_facebook_component_impl->client().isOpen())
        refreshFacebookInfo();
}

void FacebookBridge::applicationWillTerminate()
{
    Platform::log("[FacebookDelegate] applicationWillTerminate");
    // Passes false, where logout and an unfinished login pass true. The login state is left as it
    // is.
    if (g_facebook_component_impl)
        g_facebook_component_impl->client().closeSession(false);
}

// Reloads the player, the game's group, the like and the pending requests. No caller waits for
// them, so the word is 0, the callbacks are null and the results arrive through the delegates
// alone.
void refreshFacebookInfo()
{
    ENGINE_SOFT_ASSERT(g_facebook_component_impl, "g_facebook_component_impl");
    cFacebookComponentImpl_linux* impl = g_facebook_component_impl;
    if (!impl || impl->loginState() != cFacebookComponentImpl::LOGGED_IN)
        return;
    // The player id is empty until a getUserInfo has succeeded; "me" names the logged-in user
    // until then.
    const std::string id = impl->player().id.empty() ? "me" : impl->player().id;
    impl->getUserInfo(id, 0, nullptr);
    impl->getGroupInfo(impl->gameGroupId(), 0, nullptr);
    impl->checkLike(id, impl->gameGroupId(), 0, nullptr);
    impl->getAppRequests(0);
}

// ---- implementation ------------------------------------------------------------

cFacebookComponentImpl_linux::cFacebookComponentImpl_linux(iFacebookDelegate* delegate)
    : cFacebookComponentImpl(delegate),
      m_client(std::make_unique<cFacebookStandIn>(Platform::getBundlePropertyList("config")["SocialStandIn"]))
{
}

cFacebookComponentImpl_linux::~cFacebookComponentImpl_linux()
{
    // The observer goes first, so no application event can reach this object while it is being
    // torn down.
    m_bridge.reset();
    // A newer implementation may have taken the pointer over; it must not be cleared then.
    if (g_facebook_component_impl == this)
        g_facebook_component_impl = nullptr;
}

// Calls tell for the component's own delegate and then for the game's, skipping a null one. The
// flag is true for the game's delegate, which lets a caller such as login give it 0 in place of
// the word.
template <class F>
void cFacebookComponentImpl_linux::tellBoth(F&& tell)
{
    if (iFacebookDelegate* own = delegate())
        tell(*own, false);
    if (iFacebookDelegate* game = getGameFacebookDelegate())
        tell(*game, true);
}

void cFacebookComponentImpl_linux::init()
{
    const Platform::cPlistValue& info = Platform::getBundlePropertyList("Info");
    struct sKey {
        const char* key;
        std::string* target;
        const char* level;
    };
    // Ties each property list key to the member it fills. The level only changes the prefix of the
    // log line, as a missing key does not stop init.
    const sKey keys[] = {
        {"FacebookAppID", &m_appId, "(EE)"},
        {"FacebookDisplayName", &m_displayName, "(EE)"},
        {"FacebookGameGroupID", &m_groupId, "(EE)"},
        {"FacebookDefaultLinkURL", &m_defaultLink, "(WW)"},
        {"FacebookDefaultPictureURL", &m_defaultPicture, "(WW)"},
    };
    for (const sKey& key : keys) {
        const Platform::cPlistValue& value = info[key.key];
        // A missing key leaves its member untouched. For the default link and picture, postFeed
        // then falls back on whatever the member holds.
        if (value.isNone())
            Platform::log("%s [cFacebookComponentImpl_linux] Can't find %s key", key.level, key.key);
        else
            *key.target = value.asString();
    }
    // Not logged when absent; openProfile checks for an empty host and reports it there.
    m_webHost = info["SocialWebHost"].asString();
}

void cFacebookComponentImpl_linux::start()
{
    m_bridge = std::make_unique<FacebookBridge>();
    m_client->reopenCached();
    // Stays in force when no session is found, in which case the delegates are not told anything.
    m_loginState = LOGGED_OUT;
    // A cached session counts as logged in even if it is not open yet, so a later login() answers
    // at once without opening one.
    if (m_client->isOpen() || m_client->hasCachedSession()) {
        m_loginState = LOGGED_IN;
        tellBoth([](iFacebookDelegate& d, bool) { d.onLogin(0, LOGGED_IN, 0); });
        refreshFacebookInfo();
    }
}

void cFacebookComponentImpl_linux::login(uint32_t word, FacebookCallback callback)
{
    // Already logged in: the caller still gets its callback and the delegates a successful
    // onLogin, but no session is opened.
    if (m_loginState == LOGGED_IN) {
        call(callback, word);
        tellBoth([word](iFacebookDelegate& d, bool game) { d.onLogin(0, LOGGED_IN, game ? 0 : word); });
        return;
    }
    // The completion uses this, so the component has to be alive when it runs.
    m_client->openSession([this, word, callback](cFacebookStandIn::eSession result, const std::string& error) {
        // The three outcomes: Open reports error 0 and LOGGED_IN; Error reports error 1 and state
        // 0 and leaves m_loginState alone; any other result closes the session and reports error 1
        // and LOGGED_OUT.
        int errorFlag = 0, state = LOGGED_IN;
        if (result == cFacebookStandIn::eSession::Error) {
            Platform::log("(EE) [cFacebookComponentImpl_linux] Login fail: %s", error.c_str());
            errorFlag = 1;
            state = 0;
        } else if (result == cFacebookStandIn::eSession::Open) {
            m_loginState = LOGGED_IN;
        } else {
            m_client->closeSession(true);
            m_loginState = LOGGED_OUT;
            errorFlag = 1;
            state = LOGGED_OUT;
        }
        call(callback, word);
        tellBoth([=](iFacebookDelegate& d, bool game) { d.onLogin(errorFlag, state, game ? 0 : word); });
    });
}

void cFacebookComponentImpl_linux::logout(uint32_t word, FacebookCallback callback)
{
    // With no login to end, the delegates get onLogin with LOGGED_OUT; onLogout is kept for a
    // login that really ended.
    if (m_loginState == LOGGED_OUT) {
        call(callback, word);
        tellBoth([word](iFacebookDelegate& d, bool game) { d.onLogin(0, LOGGED_OUT, game ? 0 : word); });
        return;
    }
    m_client->closeSession(true);
    // Changed before anyone is told, so a callback or delegate that calls login() at once does not
    // hit the early return there.
    m_loginState = LOGGED_OUT;
    call(callback, word);
    tellBoth([word](iFacebookDelegate& d, bool game) { d.onLogout(0, LOGGED_OUT, game ? 0 : word); });
}

void cFacebookComponentImpl_linux::getUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback)
{
    // Shared by the id check, which fails before any request is sent, and by the completion. Here
    // the delegates hear before the callback, the reverse of the success path.
    const auto fail = [this, word, callback](const std::string& error) {
        Platform::log("[cFacebookComponentImpl_linux] Error getUserInfo: %s", error.c_str());
        const sFacebookUser empty(sFacebookUser::OTHER);
        tellBoth([&](iFacebookDelegate& d, bool) { d.onUserInfo(1, empty, word); });
        call(callback, word);
    };
    if (!facebook::isUsableId(userId))
        return fail("unusable id");
    // For "me" the path is "me?fields=id,name,email,picture". The completion takes copies of fail,
    // word and callback, because it may run after this function has returned.
    m_client->graph("GET", userId + kUserFields, {}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        sFacebookUser user;
        if (answer.failed || !facebook::parseUser(answer.body, user))
            return fail(answer.failed ? answer.error : "unexpected answer");
        call(callback, word);
        // Whoever was asked for becomes the player, whose id refreshFacebookInfo and
        // getAppRequests use later. To read another person without that effect, use
        // getAnyUserInfo. The callback has already run and saw the previous player.
        m_player = user;
        tellBoth([&](iFacebookDelegate& d, bool game) { d.onUserInfo(0, user, game ? 0 : word); });
    });
}

void cFacebookComponentImpl_linux::getAnyUserInfo(const std::string& userId, uint32_t word,
                                                  FacebookCallback callback)
{
    const auto finish = [this, word, callback](int error, const sFacebookUser& user) {
        call(callback, word);
        // Only the component's own delegate is told, and m_player stays as it was.
        if (iFacebookDelegate* own = delegate())
            own->onAnyUserInfo(error, user, word);
    };
    if (!checkId(userId, "getUserInfo"))
        return finish(1, sFacebookUser(sFacebookUser::OTHER));
    m_client->graph("GET", userId + kUserFields, {}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        sFacebookUser user;
        if (answer.failed || !facebook::parseUser(answer.body, user)) {
            Platform::log("[cFacebookComponentImpl_linux] Error getUserInfo: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            return finish(1, sFacebookUser(sFacebookUser::OTHER));
        }
        finish(0, user);
    });
}

void cFacebookComponentImpl_linux::getUserFriends(const std::string& userId, uint32_t word,
                                                  FacebookCallback callback)
{
    // An empty id means the logged-in user. It is replaced before the check, since checkId refuses
    // empty text.
    const std::string id = userId.empty() ? "me" : userId;
    const auto finish = [this, word, callback](int error, const std::vector<sFacebookUser>& friends) {
        call(callback, word);
        tellBoth([&](iFacebookDelegate& d, bool) { d.onUserFriends(error, friends, word); });
    };
    if (!checkId(id, "getUserFriends"))
        return finish(1, {});
    m_client->graph("GET", id + "/friends" + kUserFields, {}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        std::vector<sFacebookUser> friends;
        if (answer.failed || !facebook::parseUsers(answer.body, friends)) {
            Platform::log("[cFacebookComponentImpl_linux] Error getUserFriends: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            return finish(1, {});
        }
        finish(0, friends);
    });
}

// The user id is ignored: the query is built on me(), so the friends are those of the logged-in
// user.
void cFacebookComponentImpl_linux::getUserGameFriends(const std::string&, uint32_t word, FacebookCallback callback)
{
    m_client->graph("GET", "/fql", {{"q", kGameFriendsQuery}}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        std::vector<sFacebookUser> friends;
        int error = 0;
        if (answer.failed || !facebook::parseFqlUsers(answer.body, sFacebookUser::OTHER, friends)) {
            Platform::log("[cFacebookComponentImpl_linux] Error getUserGameFriends: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            // The list is empty on both kinds of failure, as parseFqlUsers clears it when it
            // refuses an answer; the delegates get error 1 and no friends.
            error = 1;
        }
        call(callback, word);
        tellBoth([&](iFacebookDelegate& d, bool) { d.onUserFriends(error, friends, word); });
    });
}

void cFacebookComponentImpl_linux::getAnyUsers(const std::vector<std::string>& userIds, uint32_t word,
                                               FacebookCallback callback)
{
    std::string list;
    // These ids go into a query, not a path, so they are quoted and not checked with checkId. Ids
    // 12 and 34 give '12', '34'.
    for (const std::string& id : userIds)
        list += (list.empty() ? "" : ", ") + facebook::quoteFqlLiteral(id);
    const std::string query = "SELECT uid, name, is_app_user, pic_square FROM user WHERE uid IN (" + list + ")";
    Platform::log("query: %s", query.c_str());
    m_client->graph("GET", "/fql", {{"q", query}}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        std::vector<sFacebookUser> users;
        int error = 0;
        if (answer.failed || !facebook::parseFqlUsers(answer.body, sFacebookUser::BY_ID, users)) {
            Platform::log("[cFacebookComponentImpl_linux] Error getAnyUsers: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            error = 1;
        }
        for (const sFacebookUser& user : users)
            Platform::log("Id: %s, Name: %s, Pic: %s", user.id.c_str(), user.name.c_str(), user.picture.c_str());
        call(callback, word);
        // As in getAnyUserInfo, the game's delegate does not hear of this result.
        if (iFacebookDelegate* own = delegate())
            own->onAnyUsers(error, users, word);
    });
}

void cFacebookComponentImpl_linux::getGroupInfo(const std::string& groupId, uint32_t word,
                                                FacebookCallback callback)
{
    const auto finish = [this, word, callback](int error, const sFacebookGroup& group) {
        call(callback, word);
        tellBoth([&](iFacebookDelegate& d, bool) { d.onGroupInfo(error, group, word); });
    };
    // An empty id is not usable either, so it ends in onGroupInfo with error 1 and no request.
    if (!checkId(groupId, "getGroupInfo"))
        return finish(1, sFacebookGroup());
    m_client->graph("GET", groupId + "?fields=id,name,link,likes,picture", {},
                    [=](const cFacebookStandIn::sGraphAnswer& answer) {
                        sFacebookGroup group;
                        if (answer.failed || !facebook::parseGroup(answer.body, group)) {
                            Platform::log("[cFacebookComponentImpl_linux] Error getGroupInfo: %s",
                                          answer.failed ? answer.error.c_str() : "unexpected answer");
                            return finish(1, sFacebookGroup());
                        }
                        finish(0, group);
                    });
}

void cFacebookComponentImpl_linux::checkLike(const std::string& userId, const std::string& pageId, uint32_t word,
                                             FacebookCallback callback)
{
    const auto finish = [this, word, callback](int error, bool liked) {
        call(callback, word);
        tellBoth([&](iFacebookDelegate& d, bool) { d.onLikeChecked(error, liked, word); });
    };
    // An empty page id is let through on purpose, because it stands for the game's own group.
    if (!checkId(userId, "checkLike") || (!pageId.empty() && !checkId(pageId, "checkLike")))
        return finish(1, false);
    // The path keeps pageId as given: when it is empty the request asks for "/likes/" with no
    // page, and the answer is searched for the game's group id. The copy in page keeps that id for
    // the completion.
    const std::string page = pageId.empty() ? m_groupId : pageId;
    m_client->graph("GET", userId + "/likes/" + pageId, {}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        bool liked = false;
        if (answer.failed || !facebook::parseLiked(answer.body, page, liked)) {
            Platform::log("[cFacebookComponentImpl_linux] Error checkLike: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            return finish(1, false);
        }
        finish(0, liked);
    });
}

void cFacebookComponentImpl_linux::openProfile(const std::string&, const std::string& profileId)
{
    const std::string id = profileId.empty() ? m_groupId : profileId;
    // There is no callback or delegate call for this operation, so a refused id shows up only in
    // the log.
    if (!checkId(id, "openProfile"))
        return;
    // No Facebook application here: the stand-in sees the visit, the web page opens.
    m_client->openProfile(id);
    // The client is told of the visit with or without a host; only the opening of the web page
    // depends on it.
    if (m_webHost.empty())
        Platform::log("(II) [cFacebookComponentImpl_linux] profile %s: no web host set", id.c_str());
    else
        Platform::openURL(("https://" + m_webHost + "/" + id).c_str());
}

void cFacebookComponentImpl_linux::postFeed(const std::string& caption, const std::string& description,
                                            const std::string& picture, const std::string& link, uint32_t word,
                                            FacebookCallback callback)
{
    // Empty arguments fall back on the values read by init().
    const std::string url = link.empty() ? m_defaultLink : link;
    const std::string image = picture.empty() ? m_defaultPicture : picture;
    const auto finish = [this, word, callback](int code, bool posted) {
        // This callback receives 1 or 0 for posted, not the word as in the other operations. The
        // word still goes to both delegates.
        call(callback, posted ? 1 : 0);
        tellBoth([&](iFacebookDelegate& d, bool) { d.onFeedPosted(code, posted, word); });
    };
    const bool shown = m_client->presentShareDialog(description, url, [=](bool posted, const std::string& error) {
        if (!error.empty())
            Platform::log("[cFacebookComponentImpl_linux] Error native post feed: %s", error.c_str());
        // A share that ends without a post and without an error text gives code 0, so receivers
        // have to look at posted as well.
        finish(error.empty() ? 0 : 1, posted);
    });
    // A shown dialog reports through its own completion. Going on would open a second dialog and
    // report twice.
    if (shown)
        return;
    Platform::log("[cFacebookComponentImpl_linux] Error native post feed");
    const cFacebookStandIn::Params params = {
        {"name", m_displayName}, {"caption", caption}, {"description", description},
        {"link", url},           {"picture", image},
    };
    m_client->presentDialog("feed", params, [=](const cFacebookStandIn::sDialogAnswer& answer) {
        if (!answer.error.empty())
            Platform::log("[cFacebookComponentImpl_linux] Error web post feed: %s", answer.error.c_str());
        if (!answer.completed)
            return finish(1, false);
        // An empty result URL counts as posted, as does one that contains "post_id". A completed
        // dialog with any other URL gives code 6, while an uncompleted one gave code 1 above.
        const bool posted = answer.url.empty() || answer.url.find("post_id") != std::string::npos;
        finish(posted ? 0 : 6, posted);
    });
}

// Common ending of the three request operations. The delegates get code 0 when the result URL has
// a "request" value, 6 when the dialog completed without one, and 1 when it did not complete.
void cFacebookComponentImpl_linux::requestDialog(const char* operation, const std::string& recipients,
                                                 const std::string& data, const cFacebookStandIn::Params& params,
                                                 uint32_t word, int kind, FacebookCallback callback)
{
    // Copied into a string, so the completion owns the text and does not depend on the caller's
    // pointer.
    const std::string name = operation;
    m_client->presentDialog("apprequests", params, [=](const cFacebookStandIn::sDialogAnswer& answer) {
        if (!answer.error.empty())
            Platform::log("%s%s: %s", kind == kRequest ? "(EE) [cFacebookComponentImpl_linux] " :
                                                         "[cFacebookComponentImpl_linux] Error ",
                          name.c_str(), answer.error.c_str());
        int code = 1;
        std::string to = recipients;
        if (answer.completed) {
            const auto query = facebook::decodeDialogQuery(answer.url);
            code = query.count("request") ? 0 : 6;
            // On success the recipients come from the URL, since the player may have changed them
            // in the dialog: "?request=7&to[0]=12&to[1]=34" gives "12,34". With code 1 or 6 the
            // requested recipients are reported back.
            if (code == 0)
                to = facebook::dialogRecipients(query);
        }
        // The one kind that runs the callback; the callers of the other two pass nullptr.
        if (kind == kAppFriends) {
            call(callback, word);
            tellBoth([&](iFacebookDelegate& d, bool) { d.onAppFriendsRequestSent(code, to, word); });
        } else if (kind == kInvite) {
            tellBoth([&](iFacebookDelegate& d, bool) { d.onInviteSent(code, data, to, word); });
        } else {
            tellBoth([&](iFacebookDelegate& d, bool) { d.onRequestSent(code, data, to, word); });
        }
    });
}

void cFacebookComponentImpl_linux::sendRequest(const std::string& recipients, const std::string& message,
                                               const std::string& data, int filterMode, uint32_t word)
{
    cFacebookStandIn::Params params = {{"message", message}, {"data", data}};
    // Mode 1 passes the ids as a filter, so "12,34" becomes "[user_ids: [12,34]]". Any other mode
    // names them directly as "to".
    if (filterMode == 1)
        params["filters"] = "[user_ids: [" + recipients + "]]";
    else
        params["to"] = recipients;
    requestDialog("sendRequest", recipients, data, params, word, kRequest, nullptr);
}

void cFacebookComponentImpl_linux::inviteUsersInGame(const std::string& recipients, const std::string& message,
                                                     const std::string& data, int filterMode, uint32_t word)
{
    cFacebookStandIn::Params params = {{"message", message}, {"data", data}};
    if (filterMode == 1) {
        params["filters"] = "[user_ids: [" + recipients + "]]";
    } else {
        // The list is put in brackets here, "[12,34]", while sendRequest passes it bare.
        params["to"] = "[" + recipients + "]";
        if (!recipients.empty())
            params["frictionless"] = "1";
    }
    requestDialog("inviteUsersInGame", recipients, data, params, word, kInvite, nullptr);
}

void cFacebookComponentImpl_linux::sendRequestToAppFriends(const std::string& recipients,
                                                           const std::string& message, uint32_t word,
                                                           FacebookCallback callback)
{
    // Known recipients go straight to the dialog. Without them, friends who do not have the app
    // are fetched first and offered as suggestions.
    if (!recipients.empty()) {
        requestDialog("sendRequestToAppFriends", recipients, "", {{"message", message}, {"to", recipients}}, word,
                      kAppFriends, callback);
        return;
    }
    m_client->graph("GET", "/fql", {{"q", kOtherFriendsQuery}}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        std::vector<sFacebookUser> others;
        if (answer.failed || !facebook::parseFqlUsers(answer.body, sFacebookUser::OTHER, others)) {
            Platform::log("[cFacebookComponentImpl_linux] Error sendRequestToAppFriends: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            // The dialog is not reached on this path, so the callback and the delegates have to be
            // served here.
            call(callback, word);
            tellBoth([&](iFacebookDelegate& d, bool) { d.onAppFriendsRequestSent(1, "", word); });
            return;
        }
        cFacebookStandIn::Params params = {{"message", message}};
        // With no such friends the dialog still opens, just without suggestions.
        if (!others.empty())
            params["suggestions"] = joined(others);
        requestDialog("sendRequestToAppFriends", recipients, "", params, word, kAppFriends, callback);
    });
}

// The user id is ignored; the score goes to "/me/scores". The outcome is not reported to the
// caller, and a failure is only logged.
void cFacebookComponentImpl_linux::setUserScore(const std::string&, int32_t score)
{
    m_client->graph("POST", "/me/scores", {{"score", std::to_string(score)}},
                    [](const cFacebookStandIn::sGraphAnswer& answer) {
                        if (answer.failed)
                            Platform::log("[cFacebookComponentImpl_linux] Error setUserScore: %s",
                                          answer.error.c_str());
                    });
}

// Fetches the pending requests, hands those with data to the component's own delegate and deletes
// them on the server.
void cFacebookComponentImpl_linux::getAppRequests(uint32_t word)
{
    const std::string id = m_player.id.empty() ? "me" : m_player.id;
    if (!checkId(id, "getAppRequests"))
        return;
    m_client->graph("GET", id + "/apprequests", {}, [=](const cFacebookStandIn::sGraphAnswer& answer) {
        std::vector<facebook::sAppRequest> requests;
        if (answer.failed || !facebook::parseAppRequests(answer.body, requests)) {
            Platform::log("(EE) [cFacebookComponentImpl_linux] getAppRequests: %s",
                          answer.failed ? answer.error.c_str() : "unexpected answer");
            return;
        }
        iFacebookDelegate* own = delegate();
        // Returns before any deletion, so requests nobody could receive are left for a later call.
        if (!own)
            return;
        for (const facebook::sAppRequest& request : requests) {
            // A request without data is not delivered but is still deleted below.
            if (request.hasData)
                own->onAppRequestReceived(0, request.from, request.data, word);
            // Request ids are digits joined by "_".
            if (request.id.empty() || request.id.size() > 64 ||
                request.id.find_first_not_of("0123456789_") != std::string::npos) {
                // Only this request is skipped; the rest of the list is still handled.
                Platform::log("(EE) [cFacebookComponentImpl_linux] deleteNotify: unusable request id");
                continue;
            }
            // Deleting a handled request keeps the next getAppRequests from delivering it again.
            // If the deletion fails it is logged, and the request may come back.
            m_client->graph("DELETE", request.id, {}, [](const cFacebookStandIn::sGraphAnswer& deleted) {
                if (deleted.failed)
                    Platform::log("(EE) [cFacebookComponentImpl_linux] deleteNotify: %s", deleted.error.c_str());
            });
        }
    });
}

namespace {

// Achievements and stories have no callback or delegate method here, so this log is the only trace
// of their outcome.
void logPostCompletion(const char* what, const cFacebookStandIn::sGraphAnswer& answer)
{
    Platform::log("post %s completed %s", what, answer.failed ? "unsuccessfully" : "successfully");
    if (answer.failed)
        Platform::log("error description %s", answer.error.c_str());
}

} // namespace

void cFacebookComponentImpl_linux::postAchievement(const std::string& url)
{
    m_client->graph("POST", "me/achievements", {{"achievement", url}},
                    [](const cFacebookStandIn::sGraphAnswer& answer) { logPostCompletion("achievement", answer); });
}

void cFacebookComponentImpl_linux::postStory(const std::string& nameSpace, const std::string& action,
                                             const FacebookStoryParams& params)
{
    // The two parts are joined as they are, so any separator has to be inside one of them: "game:"
    // and "win" give "me/game:win".
    const std::string path = "me/" + nameSpace + action;
    Platform::log("post story to endpoint %s", path.c_str());
    m_client->graph("POST", path, params,
                    [](const cFacebookStandIn::sGraphAnswer& answer) { logPostCompletion("story", answer); });
}
