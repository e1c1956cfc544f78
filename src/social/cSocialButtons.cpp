/*
 * Implements the three social buttons on top of the GUI button classes. The Twitter and Facebook
 * buttons each keep a static pointer to the current instance, and their static refresh updates
 * that one, so a login, tweet or like callback carries no pointer to a button that may be gone by
 * then. Twitter's state is read again on load and in its callbacks, while the Facebook button also
 * compares the state on each update. The mail button shares nothing and just passes its table path
 * and type to the composer.
 */
#include "cSocialButtons.h"

#include "FacebookDelegate.h"
#include "TwitterDelegate.h"
#include "Conversions.h"
#include "iStringManager.h"
#include "iXML.h"
#include "shell/AppGlue.h"
#include "shell/GameHelpers.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"

#include <string>

namespace {

std::string attribute(const Engine::iXML* element, const char* name)
{
    Engine::cString value;
    value << element->getAttribute(name);
    return value.c_str();
}

// The key goes through the wide string type and back; without a string manager it comes out
// untranslated.
std::string translated(const std::string& key)
{
    Engine::cWString wide{Engine::cString(key.c_str())};
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        wide = strings->translate(wide);
    return Engine::cString(wide).c_str();
}

Engine::cWString decimal(int32_t value)
{
    return Engine::cWString(Engine::cString(std::to_string(value).c_str()));
}

} // namespace

// ---- Twitter ------------------------------------------------------------------

cTwitterButton* cTwitterButton::s_current = nullptr;

cTwitterButton::cTwitterButton(int id, const Engine::iXML* parent, const char* tag) : guiCheckBox(id, parent, tag)
{
    s_current = this;
    // The base built the look; the rest of load is the message.
    if (const Engine::iXML* element = childOf(parent, tag)) {
        // Virtual calls made by the base constructor cannot reach this class's load, so the
        // message is read here.
        loadMessage(element);
        refresh();
    }
}

cTwitterButton::~cTwitterButton()
{
    if (s_current == this)
        s_current = nullptr;
}

void cTwitterButton::load(const Engine::iXML* element)
{
    guiCheckBox::load(element);
    loadMessage(element);
    refresh();
}

void cTwitterButton::loadMessage(const Engine::iXML* element)
{
    // Without a message child the earlier link and body stay, unlike in the mail button, which
    // clears its table first.
    if (const Engine::iXML* message = childOf(element, "message")) {
        m_url = attribute(message, "url");
        m_body = translated(attribute(message, "body"));
    }
}

int cTwitterButton::onClick(bool down)
{
    if (guiButton::onClick(down) != 1)
        return 0;
    // The branch follows the group last shown, not a fresh login query; refresh sets it to 1 for a
    // logged-in user.
    if (getState() != 0) {
        reportEvent("tap_twitter_post_in_options");
        tweetMessageWithUrl(m_body.c_str(), m_url.c_str(), [](int) { refresh(); });
    } else {
        reportEvent("tap_twitter_login_in_options");
        loginTwitter([] { refresh(); });
    }
    return 1;
}

void cTwitterButton::refresh()
{
    cTwitterButton* button = s_current;
    if (!button)
        return;
    button->setState(isTwitterLoggedIn() == 1 ? 1 : 0);
    if (button->getState() != 0)
        button->setCaptionText(decimal(getTweetCount()), 0);
}

bool cTwitterButton::isTweetRewardAvailable()
{
    return cGameState::getInt("is_twitted", 0) == 0;
}

// ---- Facebook -----------------------------------------------------------------

cFacebookButton* cFacebookButton::s_current = nullptr;
bool cFacebookButton::s_loggedIn = false;

cFacebookButton::cFacebookButton(int id, const Engine::iXML* parent, const char* tag) : guiButtonEx(id, parent, tag)
{
    // Without the element this instance does not become current, and a button already current
    // keeps its place.
    if (childOf(parent, tag)) {
        s_current = this;
        refresh();
    }
}

cFacebookButton::~cFacebookButton()
{
    if (s_current == this)
        s_current = nullptr;
}

void cFacebookButton::load(const Engine::iXML* element)
{
    guiButtonEx::load(element);
    s_current = this;
    refresh();
}

int cFacebookButton::update(float frameTime)
{
    const int result = guiButtonEx::update(frameTime);
    // Polling catches state changes that no callback of this button reports; while the state is
    // unchanged, nothing is refreshed.
    if (getFacebookState() != m_shownState) {
        m_shownState = getFacebookState();
        refresh();
    }
    return result;
}

int cFacebookButton::onClick(bool down)
{
    if (guiButton::onClick(down) != 1)
        return 0;
    // With state 1 shown, a click starts the like; at 2 the page is already liked, and at 0 the
    // click only refreshes.
    if (s_loggedIn && m_shownState != 2)
        likePage([] { refresh(); });
    refresh();
    return 1;
}

void cFacebookButton::refresh()
{
    cFacebookButton* button = s_current;
    if (!button)
        return;
    const int32_t state = getFacebookState();
    button->setState(0);
    if (state == 2) {
        reportEvent("tap_facebook_like_in_options");
        button->setState(2);
        button->setCaptionText(Engine::cWString(), 0);
    } else if (state == 1) {
        reportEvent("tap_facebook_login_in_options");
        button->setState(1);
        button->setCaptionText(Engine::cWString(), 0);
    } else if (state == 0) {
        button->setCaptionText(Engine::cWString(Engine::cString("Login")), 0);
    }
    // Any state but 0 counts as logged in and shows the likes in caption 1; state 0 shows "Login"
    // in caption 0 and empties caption 1.
    s_loggedIn = state != 0;
    if (s_loggedIn) {
        button->setCaptionText(Engine::cWString(), 0);
        button->setCaptionText(decimal(getFacebookGroupLikes()), 1);
    } else {
        button->setCaptionText(Engine::cWString(), 1);
    }
    // Stored here so that update does not see the same change again and refresh a second time.
    button->m_shownState = state;
}

bool cFacebookButton::isPostRewardAvailable()
{
    return cGameState::getInt("is_facebook_posted", 0) == 0;
}

// ---- Mail ---------------------------------------------------------------------

cMailButton::cMailButton(int id, const Engine::iXML* element, int mailType)
    : guiButtonEx(id, element), m_mailType(mailType)
{
    if (element)
        loadMessage(element);
}

cMailButton::cMailButton(int id, const Engine::iXML* parent, const char* tag, int mailType)
    : guiButtonEx(id, parent, tag), m_mailType(mailType)
{
    if (const Engine::iXML* element = childOf(parent, tag))
        loadMessage(element);
}

void cMailButton::load(const Engine::iXML* element)
{
    guiButtonEx::load(element);
    loadMessage(element);
}

void cMailButton::loadMessage(const Engine::iXML* element)
{
    m_table.clear();
    if (const Engine::iXML* message = childOf(element, "message"))
        m_table = attribute(message, "message_file");
}

int cMailButton::onClick(bool down)
{
    const int result = guiButtonEx::onClick(down);
    // Only the release half of a click opens the composer, so one tap does not open it twice.
    if (result != 0 && !down)
        composeMail(m_table.c_str(), m_mailType);
    return result;
}
