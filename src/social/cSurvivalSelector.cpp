/*
 * Runs the tournament's selection screen, from its countdown and map to the ranking list and the
 * login. show builds the widgets from the layout, makes this the shown selector and registers it
 * for login answers; hide undoes all three. Each frame, draw rebuilds the view if the screen size
 * changed, while processInput advances the countdown and acts on the clicked widget's id.
 * Tournament data is read through survival_link, and news from outside arrives through static
 * functions that forward to the shown selector. refreshView applies the login state, and
 * refreshList matches the rows to the ranking.
 */
#include "cSurvivalSelector.h"

#include "SurvivalTournamentLink.h"
#include "cFriend.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cResumeGame.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/dialogs/cDialog.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "FacebookDelegate.h"
#include "Platform.h"
#include "iStringManager.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <limits>

cSurvivalSelector* cSurvivalSelector::s_shown = nullptr;

namespace {

Engine::cWString translated(const Engine::cWString& text)
{
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        return strings->translate(text);
    return text;
}

Engine::cWString childString(const Engine::iXML* element, const char* child)
{
    const Engine::iXML* node = childOf(element, child);
    return node ? translated(node->getAttribute("string")) : Engine::cWString();
}

void deleteResume(void*)
{
    deleteResumeGame();
}

} // namespace

// ---- sTimeLeft --------------------------------------------------------------------------

void sTimeLeft::begin(float seconds)
{
    start = seconds;
    remaining = seconds;
    startTime = Platform::getWallClockMicroseconds() / 1000;
}

void sTimeLeft::recompute()
{
    const int64_t now = Platform::getWallClockMicroseconds() / 1000;
    // Taken from the start instead of summing up frame times, so rounding does not build up: a
    // start of 90 read 1500 ms later gives 88.5. The result may fall below zero, which
    // wholeSeconds turns into 0.
    remaining = start - static_cast<float>(static_cast<double>(now - startTime) / 1000.0);
}

int32_t sTimeLeft::wholeSeconds(float remaining)
{
    // Clamped first: a huge or undefined value would not fit the integer.
    if (!(remaining > 0.0f))
        return 0;
    // The limit is compared as a double because a float would round 2147483647 up to 2147483648.
    // Below it the fraction is cut off, so 59.9 gives 59.
    constexpr double kMax = static_cast<double>(std::numeric_limits<int32_t>::max());
    const double value = static_cast<double>(remaining);
    return value >= kMax ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

void sTimeLeft::split(int32_t seconds, int32_t parts[4])
{
    // Each remainder drops the larger units first: 100000 seconds give 1 day, 3 hours, 46 minutes
    // and 40 seconds. A negative count gives all zeros.
    const int32_t s = std::max(seconds, 0);
    parts[0] = s / 86400;
    parts[1] = s % 86400 / 3600;
    parts[2] = s % 3600 / 60;
    parts[3] = s % 60;
}

Engine::cWString sTimeLeft::twoDigits(int32_t value)
{
    const wchar_t* digits = L"0123456789";
    // Only the last two digits survive, so 7 gives "07" and 123 gives "23"; the sign is dropped.
    const int32_t v = std::abs(value % 100);
    Engine::cWString text;
    text += digits[v / 10];
    text += digits[v % 10];
    return text;
}

// ---- cSurvivalSelector --------------------------------------------------------------------

cSurvivalSelector::cSurvivalSelector(const Engine::iXML* layout) : m_layout(layout) {}

cSurvivalSelector::~cSurvivalSelector()
{
    // Hiding also takes this object off the delegate's listener set, which holds a plain pointer
    // that would otherwise outlive it.
    hide();
}

void cSurvivalSelector::show()
{
    build();
    s_shown = this;
    refreshView();
    if (cApp::m_survivalFBDelegate)
        cApp::m_survivalFBDelegate->addLoginResponseListener(this);
}

void cSurvivalSelector::hide()
{
    // The list was handed to the background or the widget manager, so the plain pointer is cleared
    // before they are released.
    m_list = nullptr;
    m_widgets.reset();
    m_background.reset();
    m_confirmation.reset();
    m_progress.reset();
    m_timeLeft.reset();
    if (s_shown == this)
        s_shown = nullptr;
    if (cApp::m_survivalFBDelegate)
        cApp::m_survivalFBDelegate->removeLoginResponseListener(this);
}

void cSurvivalSelector::build()
{
    m_widgets = std::make_unique<guiManager>();
    m_timeLeft = std::make_unique<sTimeLeft>();
    m_list = nullptr;
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    const Engine::iXML* element = childOf(m_layout, kElement);
    if (!element) {
        Platform::log("(WW) cSurvivalSelector: the layout has no '%s'", kElement);
        return;
    }
    if (childOf(element, "background")) {
        m_background = std::make_unique<cDialog>(childOf(element, "background"));
        m_background->show(true);
    }
    // The widgets from here on are optional: each is made only if the layout has its element, and
    // later lookups by id check for null.
    if (childOf(element, "title"))
        m_widgets->addObject(new guiText(kTitle, element, "title"));
    m_mapScheme = -1;
    setMapScheme(survival_link::currentMapScheme());
    if (childOf(element, "btnplaysurvival"))
        m_widgets->addObject(new guiButtonEx(kPlay, element, "btnplaysurvival"));
    if (childOf(element, "authorize_text"))
        m_widgets->addObject(new guiText(kAuthorizeText, element, "authorize_text"));
    if (const Engine::iXML* add = childOf(element, "btnaddfriend")) {
        m_widgets->addObject(new guiButtonEx(kAddFriend, element, "btnaddfriend"));
        if (const Engine::iXML* message = childOf(add, "message"))
            m_inviteMessage = Engine::cString(translated(message->getAttribute("body")));
    }
    if (const Engine::iXML* daily = childOf(element, "daily_notification")) {
        m_widgets->addObject(new guiText(kDaily, element, "daily_notification"));
        m_firstTime = childString(daily, "first_time");
        m_nextTime = childString(daily, "next_time");
    }
    if (childOf(element, "btnsendgift"))
        m_widgets->addObject(new guiButtonEx(kSendGift, element, "btnsendgift"));
    if (childOf(element, "btnauthorize"))
        m_widgets->addObject(new guiButtonEx(kAuthorize, element, "btnauthorize"));
    const struct {
        int id;
        const char* name;
    } times[] = {{kDays, "days_left_text"},
                 {kHours, "hours_left_text"},
                 {kMinutes, "minuts_left_text"},
                 {kSeconds, "seconds_left_text"}};
    for (const auto& time : times)
        if (childOf(element, time.name))
            m_widgets->addObject(new guiText(time.id, element, time.name));
    if (childOf(element, "in_progress_animation")) {
        m_progress = std::make_unique<gfxAnimation2>(element, "in_progress_animation");
        m_progress->setPlaying(false);
    }
    m_timeLeft->begin(std::max(survival_link::timeLeft(), 0.0f));
    showTime();
    if (const Engine::iXML* list = childOf(element, "list")) {
        // m_list is a second pointer to the list, kept for refreshes; with a background, the list
        // is reached through that dialog when drawing, otherwise through m_widgets.
        m_list = new guiList(kList, list);
        if (m_background)
            m_background->addObject(m_list);
        else
            m_widgets->addObject(m_list);
    }
}

void cSurvivalSelector::setMapScheme(int32_t scheme)
{
    if (!m_widgets)
        return;
    const auto document = cWorld::openDocument(Engine::cString(kMapSchemesFile));
    // The number wraps round the schemes in the file: with 3 of them, 7 selects 1. The unsigned
    // cast keeps a negative number from giving a negative index.
    const size_t count = document ? document->getChildCount() : 0;
    // Without schemes there is nothing to show.
    m_mapScheme = count ? static_cast<int32_t>(static_cast<uint32_t>(scheme) % count) : 0;
    // The old picture goes even when no new one can be loaded, and kMap is free again before the
    // next is added.
    m_widgets->deleteObject(kMap);
    Engine::iXML* child = nullptr;
    if (count && document->getChild(static_cast<size_t>(m_mapScheme), child) && child)
        m_widgets->addObject(new guiImage(kMap, child));
}

void cSurvivalSelector::showTime()
{
    if (!m_widgets || !m_timeLeft)
        return;
    int32_t parts[4];
    sTimeLeft::split(sTimeLeft::wholeSeconds(m_timeLeft->remaining), parts);
    const int ids[4] = {kDays, kHours, kMinutes, kSeconds};
    for (int i = 0; i < 4; ++i)
        if (auto* text = dynamic_cast<guiText*>(m_widgets->getObject(ids[i])))
            text->setText(sTimeLeft::twoDigits(parts[i]));
}

void cSurvivalSelector::startCountdown(float seconds)
{
    if (!m_timeLeft)
        return;
    m_timeLeft->begin(seconds);
    showTime();
    setMapScheme(survival_link::currentMapScheme());
}

bool cSurvivalSelector::isProgressPlaying() const
{
    return m_progress && m_progress->isPlaying();
}

void cSurvivalSelector::refreshView()
{
    if (!m_widgets)
        return;
    const bool loggedIn = survival_link::isLoggedIn();
    for (int id : {kSendGift, kAddFriend, kDaily})
        if (guiObject* widget = m_widgets->getObject(id))
            widget->m_visible = loggedIn;
    if (m_list)
        m_list->m_visible = loggedIn;
    // Play stays on screen but is disabled when logged out, whereas the login widgets and the
    // friends' widgets swap visibility.
    if (guiObject* play = m_widgets->getObject(kPlay))
        play->m_enabled = loggedIn;
    if (guiObject* authorize = m_widgets->getObject(kAuthorize)) {
        authorize->m_visible = !loggedIn;
        authorize->m_enabled = !loggedIn;
    }
    if (guiObject* text = m_widgets->getObject(kAuthorizeText))
        text->m_visible = !loggedIn;
    if (!loggedIn)
        return;
    refreshList();
    if (m_progress)
        m_progress->setPlaying(false);
    if (guiObject* gift = m_widgets->getObject(kSendGift))
        gift->m_enabled = !survival_link::isGiftSentToday();
    // A multiplier of 3 picks the first-time text, and any other value the next-time one.
    if (auto* daily = dynamic_cast<guiText*>(m_widgets->getObject(kDaily)))
        daily->setText(survival_link::rewardMultiplier() == 3 ? m_firstTime : m_nextTime);
}

void cSurvivalSelector::refreshList()
{
    if (!m_list)
        return;
    // Without a row layout no rows are added, though those present are still updated and removed.
    const Engine::iXML* row = childOf(childOf(m_layout, kElement), "friend");
    std::string playerId;
    const std::vector<survival_link::sRankingRow> ranking = survival_link::rankingList(playerId);
    // Rows of people no longer ranked go.
    for (int i = static_cast<int>(m_list->getItemCount()) - 1; i >= 0; --i) {
        // Going from the end, a removal shifts only rows already visited.
        auto* item = dynamic_cast<cFriend*>(m_list->getItem(i));
        if (!item)
            continue;
        const bool ranked = std::any_of(ranking.begin(), ranking.end(), [&](const survival_link::sRankingRow& r) {
            return r.user.id == item->person().id;
        });
        if (!ranked)
            m_list->removeItem(item);
    }
    for (const survival_link::sRankingRow& entry : ranking) {
        cFriend* found = nullptr;
        for (size_t i = 0; i < m_list->getItemCount() && !found; ++i) {
            auto* item = dynamic_cast<cFriend*>(m_list->getItem(static_cast<int>(i)));
            if (item && item->person().id == entry.user.id)
                found = item;
        }
        // A known person keeps the row and just gets the new place and score, so a refresh does
        // not rebuild the list.
        if (found) {
            found->setPlace(entry.place);
            found->setScore(entry.score);
        } else if (row) {
            auto* item = new cFriend(m_list->getFreeId(), row, entry.user, entry.score,
                                     !playerId.empty() && entry.user.id == playerId ? 1 : 0);
            item->setPlace(entry.place);
            m_list->addItem(item);
        }
    }
    Platform::log("(II) cSurvivalSelector: the ranking shows %d rows", static_cast<int>(m_list->getItemCount()));
    m_list->sort([](guiObject* a, guiObject* b) {
        auto* first = dynamic_cast<cFriend*>(a);
        auto* second = dynamic_cast<cFriend*>(b);
        // Objects that are not friends sort last; for two of them the answer is false both ways,
        // which keeps the order strict.
        if (!first || !second)
            return first != nullptr;
        if (first->place() != second->place())
            return first->place() < second->place();
        // Byte-wise; a name that is a prefix of the other goes first.
        return first->person().name < second->person().name;
    });
}

void cSurvivalSelector::draw()
{
    if (!m_widgets)
        return;
    // Nothing is resized in place: the view is torn down and built anew, and an open confirmation
    // is lost with it.
    if (screenWidth != m_screenWidth || screenHeight != m_screenHeight) {
        hide();
        show();
        if (!m_widgets)
            return;
    }
    if (m_background)
        m_background->draw();
    m_widgets->draw();
    if (isProgressPlaying())
        m_progress->draw();
    if (m_confirmation)
        m_confirmation->draw();
}

// Returns 1 once play is settled: it was pressed with no saved game of this world and map, or the
// question about one was closed. Other clicks are dealt with here and return 0.
int cSurvivalSelector::processInput(float frameTime)
{
    if (!m_widgets)
        return 0;
    if (isProgressPlaying())
        m_progress->update(frameTime);
    if (m_timeLeft) {
        if (m_timeLeft->remaining > 0.0f) {
            m_timeLeft->recompute();
            showTime();
        } else {
            // Once the time is up, the tournament is asked for its time left on each frame until
            // it gives more than 0.
            m_timeLeft->begin(std::max(survival_link::timeLeft(), 0.0f));
        }
    }
    // While the question is open it takes the input alone, and the widgets below get none; the
    // countdown above keeps running.
    if (m_confirmation) {
        if (m_confirmation->processInput(frameTime)) {
            m_confirmation.reset();
            return 1;
        }
        return 0;
    }
    const int id = m_widgets->processInput(frameTime);
    if (m_background)
        m_background->processInput(frameTime);
    cGameState* state = cApp::m_gameState;
    switch (id) {
    case kPlay:
        if (!state)
            return 0;
        // The chosen map is stored first because the saved game is compared with m_lastMission.
        state->m_lastMission = m_mapScheme;
        // A saved game of this same world and map leads to a question, whose right button deletes
        // it. A saved game of another one is deleted without asking.
        if (hasResumeGame()) {
            const auto worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
            if (isResumeGameFor(worldNumber, state->m_lastMission)) {
                m_confirmation = std::make_unique<cDialog>(kResumeFile);
                m_confirmation->setRightButtonCallback(deleteResume, nullptr);
                m_confirmation->show(true);
                return 0;
            }
            deleteResumeGame();
        }
        return 1;
    case kAddFriend:
        if (g_facebook_component)
            g_facebook_component->sendRequestToAppFriends("", m_inviteMessage, 0, nullptr);
        break;
    case kSendGift:
        survival_link::sendGift();
        break;
    case kAuthorize:
        if (guiObject* authorize = m_widgets->getObject(kAuthorize))
            authorize->m_enabled = false;
        if (m_progress)
            m_progress->setPlaying(true);
        // The answer comes to onLoginResponse through the delegate, on which show registered this
        // object.
        loginFacebook(nullptr);
        break;
    default:
        break;
    }
    return 0;
}

void cSurvivalSelector::onLoginResponse(int error, int loginState)
{
    // Logged in: the view turns live at once (the ranking follows with the
    // tournament's answers).
    if (!error && loginState == cFacebookComponentImpl::LOGGED_IN) {
        refreshView();
        return;
    }
    // A failed login of any kind gives the button back for another try.
    if (!error || loginState == cFacebookComponentImpl::LOGGED_IN)
        return;
    if (guiObject* authorize = m_widgets ? m_widgets->getObject(kAuthorize) : nullptr)
        authorize->m_enabled = true;
    if (m_progress)
        m_progress->setPlaying(false);
}

void cSurvivalSelector::onResourcesUpdated()
{
    if (!s_shown)
        return;
    // refreshList updates the rows it finds and makes only missing ones, so the list is emptied
    // first to have the rows built anew. Logged out, it stays empty until a later refresh.
    if (s_shown->m_list)
        s_shown->m_list->clear();
    s_shown->refreshView();
}

void cSurvivalSelector::refresh()
{
    if (s_shown)
        s_shown->refreshView();
}

void cSurvivalSelector::refreshFriendsList()
{
    if (s_shown)
        s_shown->refreshList();
}

// Without a shown selector the value is dropped; build reads the time left itself when one is
// shown.
void cSurvivalSelector::setCountdown(float seconds)
{
    if (s_shown)
        s_shown->startCountdown(seconds);
}
