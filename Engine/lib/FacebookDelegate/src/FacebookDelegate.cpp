/*
 * Connects the game's dialogs to one program-wide Facebook implementation and keeps the small
 * state they ask for. An entry point checks the network and the component, stores a pending
 * callback where it has one, and sends the request through the facade to s_impl. Answers that
 * reach cFacebookDelegate update s_state and s_groupLikes and then run the pending callbacks. The
 * facade objects hold no data, so s_impl is shared by whichever of them exists. initFacebook must
 * come before the other requests, and releaseFacebook ends the cycle by clearing the shared state.
 */
#include "FacebookDelegate.h"

#include "EngineAssert.h"
#include "Platform.h"
#include "iEngine.h"

namespace {

// Owned here and not by a facade object: making a facade replaces it, and destroying any facade
// clears it.
std::unique_ptr<cFacebookComponentImpl> s_impl;
// Made by the first initFacebook and kept for the rest of the run.
std::unique_ptr<cFacebookDelegate> s_gameDelegate;
// Hides s_gameDelegate after releaseFacebook, since the object itself stays allocated.
bool s_gameDelegateActive = false;

// Moves from 0 to 1 on a login and to 2 on a confirmed like; a logout, initFacebook or
// releaseFacebook puts it back to 0.
int32_t s_state = 0;
int32_t s_groupLikes = 0;
// Holds a single callback, so a second loginFacebook before the answer replaces the first one.
FacebookPendingCallback s_loginCallback = nullptr;
// Unlike the login callback it is not cleared when it runs; it stays until likePage replaces it or
// releaseFacebook clears it.
FacebookPendingCallback s_likeCallback = nullptr;

// Without the network the no-network signal goes up and the caller stops.
bool networkAvailable()
{
    // Without an engine the result is false too, but there is no signal to raise.
    Engine::iEngine* engine = Engine::iEngine::m_this;
    if (engine && engine->isNetworkAvailable())
        return true;
    if (engine)
        engine->m_offlineSignal.raise();
    return false;
}

// Callers test the network first, so the assertion is reached only when online.
bool haveComponent()
{
    ENGINE_SOFT_ASSERT(g_facebook_component, "g_facebook_component");
    return g_facebook_component != nullptr;
}

// The pending login callback runs once: the first answer that can call it clears it.
void runLoginCallback()
{
    if (FacebookPendingCallback callback = s_loginCallback) {
        // Cleared before the call, so that the callback may itself call loginFacebook; clearing
        // afterwards would wipe out the callback it had just stored.
        s_loginCallback = nullptr;
        callback();
    }
}

// Runs after both a group answer and a like answer, so the callbacks must not assume which of the
// two arrived.
void runPendingCallbacks()
{
    if (s_likeCallback)
        s_likeCallback();
    runLoginCallback();
}

void openGamePage(uint32_t word)
{
    // Acts only on 0, the word checkLikeAndOpen sends with its request. The component is tested
    // because a callback can run while none is set, for example during initFacebook.
    if (word == 0 && g_facebook_component)
        g_facebook_component->openProfile("me", "");
}

void checkLikeAndOpen()
{
    if (g_facebook_component)
        g_facebook_component->checkLike("me", "", 0, openGamePage);
}

void likeAfterLogin()
{
    // The login callback runs for a failed login as well, so the state is read again here before
    // the like check goes out.
    if (g_facebook_component && g_facebook_component->loginState() == cFacebookComponentImpl::LOGGED_IN)
        checkLikeAndOpen();
}

// While logged out this only starts a login. The texts and the callback are not kept, so the post
// has to be asked for again afterwards.
void postWhenLoggedIn(const char* caption, const char* description, FacebookCallback callback)
{
    if (!networkAvailable() || !haveComponent())
        return;
    if (g_facebook_component->loginState() == cFacebookComponentImpl::LOGGED_IN)
        g_facebook_component->postFeed(caption ? caption : "", description ? description : "", "", "", 0, callback);
    else
        g_facebook_component->login(0, nullptr);
}

} // namespace

cFacebookComponent* g_facebook_component = nullptr;

sFacebookUser::sFacebookUser(eUserType userType) : type(userType)
{
    // Only the placeholder gets values here; the other types start with empty strings for the
    // caller to fill.
    if (type == PLACEHOLDER)
        id = name = "PLAYER";
}

// ---- implementation base --------------------------------------------------------

void cFacebookComponentImpl::getAnyUserInfo(const std::string&, uint32_t, FacebookCallback) {}
void cFacebookComponentImpl::getAnyUsers(const std::vector<std::string>&, uint32_t, FacebookCallback) {}
void cFacebookComponentImpl::postAchievement(const std::string&) {}
void cFacebookComponentImpl::postStory(const std::string&, const std::string&, const FacebookStoryParams&) {}

void cFacebookComponentImpl::addUIListener(iFacebookUIListener* listener)
{
    // Null is skipped so that the notify loops can call each entry without a test. Adding the same
    // listener twice has no effect, as the set holds it once.
    if (listener)
        m_listeners.insert(listener);
}

void cFacebookComponentImpl::removeUIListener(iFacebookUIListener* listener)
{
    m_listeners.erase(listener);
}

void cFacebookComponentImpl::notifyUIShown()
{
    // The set is ordered by pointer, so the calls do not follow the order of registration. A
    // listener must not remove itself from inside the call, because erasing its entry would
    // invalidate the iterator this loop stands on.
    for (iFacebookUIListener* listener : m_listeners)
        listener->onFacebookUIShown();
}

void cFacebookComponentImpl::notifyUIHidden()
{
    for (iFacebookUIListener* listener : m_listeners)
        listener->onFacebookUIHidden();
}

// ---- facade ------------------------------------------------------------------

cFacebookComponent::cFacebookComponent(iFacebookDelegate* delegate)
{
    // The implementation is stored before init and start, so implementation() already returns it
    // if either of them calls back. reset also destroys one left by an earlier facade.
    s_impl.reset(createFacebookComponentImpl(delegate));
    s_impl->init();
    s_impl->start();
}

cFacebookComponent::cFacebookComponent(std::unique_ptr<cFacebookComponentImpl> implementation)
{
    // Takes over the caller's implementation; a null one is allowed and leaves a facade whose
    // requests do nothing.
    s_impl = std::move(implementation);
    if (s_impl) {
        s_impl->init();
        s_impl->start();
    }
}

cFacebookComponent::~cFacebookComponent()
{
    s_impl.reset();
}

cFacebookComponentImpl* cFacebookComponent::implementation()
{
    return s_impl.get();
}

// This and the request methods below drop the call when there is no implementation. The callback
// then never runs, so a caller must not wait for it.
void cFacebookComponent::login(uint32_t word, FacebookCallback callback)
{
    if (s_impl)
        s_impl->login(word, callback);
}

void cFacebookComponent::getUserInfo(const std::string& userId, uint32_t word, FacebookCallback callback)
{
    if (s_impl)
        s_impl->getUserInfo(userId, word, callback);
}

void cFacebookComponent::getUserGameFriends(const std::string& userId, uint32_t word, FacebookCallback callback)
{
    if (s_impl)
        s_impl->getUserGameFriends(userId, word, callback);
}

void cFacebookComponent::checkLike(const std::string& userId, const std::string& pageId, uint32_t word,
                                   FacebookCallback callback)
{
    if (s_impl)
        s_impl->checkLike(userId, pageId, word, callback);
}

void cFacebookComponent::openProfile(const std::string& viewer, const std::string& profileId)
{
    if (s_impl)
        s_impl->openProfile(viewer, profileId);
}

void cFacebookComponent::postFeed(const std::string& caption, const std::string& description,
                                  const std::string& picture, const std::string& link, uint32_t word,
                                  FacebookCallback callback)
{
    if (s_impl)
        s_impl->postFeed(caption, description, picture, link, word, callback);
}

void cFacebookComponent::sendRequestToAppFriends(const std::string& recipients, const std::string& message,
                                                 uint32_t word, FacebookCallback callback)
{
    if (s_impl)
        s_impl->sendRequestToAppFriends(recipients, message, word, callback);
}

void cFacebookComponent::setUserScore(const std::string& userId, int32_t score)
{
    if (s_impl)
        s_impl->setUserScore(userId, score);
}

void cFacebookComponent::postAchievement(const std::string& url)
{
    if (s_impl)
        s_impl->postAchievement(url);
}

void cFacebookComponent::postStory(const std::string& nameSpace, const std::string& action,
                                   const FacebookStoryParams& params)
{
    if (s_impl)
        s_impl->postStory(nameSpace, action, params);
}

void cFacebookComponent::inviteUsersInGame(const std::string& recipients, const std::string& message,
                                           const std::string& data, int filterMode, uint32_t word)
{
    if (s_impl)
        s_impl->inviteUsersInGame(recipients, message, data, filterMode, word);
}

int32_t cFacebookComponent::loginState() const
{
    return s_impl ? s_impl->loginState() : cFacebookComponentImpl::NOT_STARTED;
}

// ---- game-wide delegate ----------------------------------------------------------

void cFacebookDelegate::onLogin(int, int loginState, uint32_t)
{
    // Only state 0 moves up, so a repeated login report does not turn a known like (2) back into
    // 1.
    if (s_state == 0 && loginState == cFacebookComponentImpl::LOGGED_IN)
        s_state = 1;
    // Runs whatever the outcome, so the callback has to read the login state for itself.
    runLoginCallback();
}

void cFacebookDelegate::onLogout(int, int, uint32_t)
{
    s_state = 0;
}

void cFacebookDelegate::onGroupInfo(int error, const sFacebookGroup& group, uint32_t)
{
    // A failed read sets the count to 0 and does not keep the last good number.
    s_groupLikes = error ? 0 : group.likes;
    runPendingCallbacks();
}

void cFacebookDelegate::onLikeChecked(int, bool liked, uint32_t)
{
    // A negative answer leaves the state as it was: 1 stays 1, and an earlier 2 stays 2.
    if (liked)
        s_state = 2;
    runPendingCallbacks();
}

// ---- entry points -------------------------------------------------------------

cFacebookComponent* initFacebook(iFacebookDelegate* delegate)
{
    // Reset before the component is made, as a login reported during construction may already
    // raise it to 1.
    s_state = 0;
    if (!s_gameDelegate)
        s_gameDelegate = std::make_unique<cFacebookDelegate>();
    // Set before construction so that getGameFacebookDelegate returns the delegate while the
    // constructor is still reporting.
    s_gameDelegateActive = true;
    // The old facade must go before the new one is made, because its destructor clears s_impl and
    // would otherwise destroy the new implementation.
    delete g_facebook_component;
    g_facebook_component = nullptr;
    // A cached session reports its login from inside this constructor.
    g_facebook_component = new cFacebookComponent(delegate);
    return g_facebook_component;
}

void releaseFacebook()
{
    // Deleted first, so that the resets below also cover anything reported while the
    // implementation shuts down.
    delete g_facebook_component;
    g_facebook_component = nullptr;
    s_gameDelegateActive = false;
    s_groupLikes = 0;
    s_state = 0;
    s_loginCallback = nullptr;
    s_likeCallback = nullptr;
}

iFacebookDelegate* getGameFacebookDelegate()
{
    // The pointer stays owned by this file. It must not be passed to initFacebook, whose
    // implementation would take ownership and delete it a second time.
    return s_gameDelegateActive ? s_gameDelegate.get() : nullptr;
}

void loginFacebook(FacebookPendingCallback callback)
{
    if (!networkAvailable() || !haveComponent())
        return;
    // Stored before the request goes out, so it is in place even if the answer arrives during the
    // call.
    s_loginCallback = callback;
    g_facebook_component->login(0, nullptr);
}

void likePage(FacebookPendingCallback callback)
{
    if (!networkAvailable() || !haveComponent())
        return;
    s_likeCallback = callback;
    if (g_facebook_component->loginState() == cFacebookComponentImpl::LOGGED_IN)
        checkLikeAndOpen();
    else
        loginFacebook(likeAfterLogin);
}

void postCompose(FacebookCallback callback)
{
    postWhenLoggedIn("Brick Guard 2", "", callback);
}

void postSimpleMessage(const char* caption, const char* description, FacebookCallback callback)
{
    postWhenLoggedIn(caption, description, callback);
}

void postMessageWithUrl(const char* caption, const char* description, const char* url, FacebookCallback callback)
{
    // Does not look at the login state, unlike the two posts above, and hands the post straight to
    // the implementation.
    if (!networkAvailable() || !haveComponent())
        return;
    g_facebook_component->postFeed(caption ? caption : "", description ? description : "", "", url ? url : "", 0,
                                   callback);
}

int32_t getFacebookState()
{
    return s_state;
}

int32_t getFacebookGroupLikes()
{
    return s_groupLikes;
}
