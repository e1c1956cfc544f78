/*
 * Trades stars for lives or money and pays out for watched videos. The constructor reads each rate
 * from its button's layout element into m_rates; processInput looks a fired id up there and hands
 * the pair to exchange. A video goes another way: the button calls the owner's callback,
 * onLivesVideo or onMoneyVideo starts the request, and onAdState pays once the video is dismissed.
 * Balances live in cApp::m_gameState, and the counters here are refreshed from it after a change.
 */
#include "cGetMoneyLives.h"

#include "game/cGame.h"
#include "cBuyStarsButton.h"
#include "store/cBonusActions.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/widgets/cAnimatedText.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "store/cFreeStars.h"
#include "state/cGameState.h"
#include "cMoPubDelegate.h"
#include "state/cProfileProperties.h"
#include "iReportSystem.h"
#include "iXML.h"

#include <cstdio>

// Shared by all instances: the constructor sets it from the first money button, and 1 stands until
// a layout gives a rate.
float cGetMoneyLives::s_moneyPerStar = 1.0f;

namespace {

const char* const kLivesButtons[] = {"btn_lives_0", "btn_lives_1", "btn_lives_2"};
const char* const kMoneyButtons[] = {"btn_money_0", "btn_money_1", "btn_money_2"};
const char* const kBannerActions[] = {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics",
                                      "fifty_percent"};

bool anyBannerActionActive()
{
    for (const char* name : kBannerActions)
        if (isBonusActionActive(name))
            return true;
    return false;
}

// Gives 0 for a null element or a missing attribute, so the result for a button the layout lacks
// can be passed straight in.
int intAttribute(const Engine::iXML* element, const char* name)
{
    int value = 0;
    if (element && !element->getAttribute(name).empty())
        value << element->getAttribute(name);
    return value;
}

bool adLoaded()
{
    return cMoPubDelegate::m_this && cMoPubDelegate::m_this->m_state == cMoPubDelegate::STATE_LOADED;
}

} // namespace

cGetMoneyLives::cGetMoneyLives(const Engine::iXML* element) : cDialog(element)
{
    if (!element || !m_widgets)
        return;
    auto counter = [&](int id, const char* tag) -> cAnimatedText* {
        if (!childOf(element, tag))
            return nullptr;
        auto* text = new cAnimatedText(id, element, tag);
        m_widgets->addObject(text);
        return text;
    };
    // A button showing "from" in caption 0 and "to" in caption 1.
    auto button = [&](int id, const char* tag) -> const Engine::iXML* {
        const Engine::iXML* child = childOf(element, tag);
        if (!child)
            return nullptr;
        auto* widget = new guiButtonEx(id, element, tag);
        widget->setCaptionText(child->getAttribute("from"), 0);
        widget->setCaptionText(child->getAttribute("to"), 1);
        m_widgets->addObject(widget);
        return child;
    };
    // Adds i to the first id, so the three ids of a kind have to be consecutive. A tag the layout
    // lacks gets no entry in m_rates.
    auto rates = [&](int first, const char* const* tags) {
        for (int i = 0; i < 3; ++i)
            if (const Engine::iXML* child = button(first + i, tags[i]))
                m_rates[first + i] = {intAttribute(child, "from"), intAttribute(child, "to")};
    };
    m_livesText = counter(ID_LIVES_COUNT, "lives_count");
    rates(ID_LIVES_0, kLivesButtons);
    m_moneyText = counter(ID_MONEY_COUNT, "money_count");
    rates(ID_MONEY_0, kMoneyButtons);
    m_livesVideoAmount = intAttribute(button(ID_LIVES_ADS, "btn_lives_ads"), "to");
    m_moneyVideoAmount = intAttribute(button(ID_MONEY_ADS, "btn_money_ads"), "to");
    m_starsText = counter(ID_STARS_COUNT, "stars_count");
    if (childOf(element, "btn_buy_stars")) {
        m_buyStarsButton = new cBuyStarsButton(ID_BUY_STARS, element, "btn_buy_stars");
        m_widgets->addObject(m_buyStarsButton);
    }
    if (childOf(element, "btn_free_stars"))
        m_widgets->addObject(new guiButtonEx(ID_FREE_STARS, element, "btn_free_stars"));
    m_widgets->setOffset(m_position);
    refreshBuyStars();

    const auto first = m_rates.find(ID_MONEY_0);
    if (first != m_rates.end()) {
        // From 10 to 500 gives 50 money per star. A zero "from" would divide by zero, so the
        // earlier rate is kept and logged.
        if (first->second.first != 0)
            s_moneyPerStar = static_cast<float>(first->second.second) / static_cast<float>(first->second.first);
        else
            Platform::log("(WW) cGetMoneyLives: btn_money_0 has no \"from\"; money per star stays %g",
                          static_cast<double>(s_moneyPerStar));
    }
}

// The advertisement delegate may still hold a handler bound to this object, which must be detached
// before the object goes.
cGetMoneyLives::~cGetMoneyLives() { endVideoRequest(); }

void cGetMoneyLives::refreshBuyStars()
{
    if (!m_buyStarsButton)
        return;
    // A promo code brings up the second look just as a running action does.
    const bool banner = anyBannerActionActive() || cApp::hasPromoCode();
    m_buyStarsButton->setState(banner ? 1 : 0);
    if (guiText* caption = m_buyStarsButton->getCaption(1))
        caption->m_visible = banner;
}

void cGetMoneyLives::refreshCounters(bool immediately)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (m_livesText)
        m_livesText->setValue(state->getLives(), immediately);
    if (m_moneyText)
        m_moneyText->setValue(state->getMoney(false), immediately);
    if (m_starsText)
        m_starsText->setValue(state->getStars(), immediately);
}

void cGetMoneyLives::show(bool visible)
{
    m_shown = visible;
    if (visible)
        refreshCounters(true);
}

void cGetMoneyLives::requestVideo(int id)
{
    if (!cApp::m_gameState || !cMoPubDelegate::m_this)
        return;
    // Ends an earlier request first, so a second tap replaces the pending reward and the handler
    // is not attached twice.
    endVideoRequest();
    m_pendingVideo = id;
    // Attached before showing, so that a state change raised inside showMoPub already finds the
    // handler.
    cMoPubDelegate::m_this->m_stateChanged.attach(this, &cGetMoneyLives::onAdState);
    m_attached = true;
    cMoPubDelegate::m_this->showMoPub();
}

void cGetMoneyLives::endVideoRequest()
{
    m_pendingVideo = 0;
    // The flag keeps detach from running for a handler that was not attached.
    if (m_attached && cMoPubDelegate::m_this)
        cMoPubDelegate::m_this->m_stateChanged.detach(this, &cGetMoneyLives::onAdState);
    m_attached = false;
}

void cGetMoneyLives::onLivesVideo() { requestVideo(ID_LIVES_ADS); }

void cGetMoneyLives::onMoneyVideo() { requestVideo(ID_MONEY_ADS); }

void cGetMoneyLives::onAdState(int state, void* user)
{
    (void)user;
    // Read before endVideoRequest resets it to 0.
    const int pending = m_pendingVideo;
    // Loading or failed ends the request unpaid; a state other than these and dismissed leaves it
    // waiting.
    if (state == cMoPubDelegate::STATE_LOADING || state == cMoPubDelegate::STATE_FAILED) {
        endVideoRequest();
        return;
    }
    if (state != cMoPubDelegate::STATE_DISMISSED || !pending)
        return;
    // Closed before paying, so a second dismissed state finds nothing pending and pays nothing.
    endVideoRequest();
    cGameState* game = cApp::m_gameState;
    if (!game)
        return;
    cGameState::addInt(profilePropertyNames[PP_WATCH_VIDEO_COUNT], 1);
    if (pending == ID_LIVES_ADS) {
        game->setLives(game->getLives() + m_livesVideoAmount);
        if (m_livesText)
            m_livesText->setValue(game->getLives(), false);
    } else {
        game->setStars(game->getStars() + m_moneyVideoAmount);
        if (m_starsText)
            m_starsText->setValue(game->getStars(), false);
    }
    if (cMoPubDelegate::m_this)
        cMoPubDelegate::m_this->loadAd();
}

// Needs a game state, which processInput has checked. With 12 stars and a rate of 5 to 100, the
// balance drops to 7 and 100 is added to the money or the lives; with 4 stars nothing is spent and
// the star-buying dialog opens if it exists.
void cGetMoneyLives::exchange(int id, int from, int to)
{
    cGameState* game = cApp::m_gameState;
    if (game->getStars() < from) {
        if (cApp::m_buyStars)
            cApp::m_buyStars->show(true);
        return;
    }
    game->setStars(game->getStars() - from);
    reportSpent("exchange", "cGetMoneyLives", from, "stars");
    if (m_starsText)
        m_starsText->setValue(game->getStars(), false);
    // Relies on the id order: the money ids start at ID_MONEY_0 and the lives ids have to lie
    // below it.
    const bool money = id >= ID_MONEY_0;
    char name[64];
    std::snprintf(name, sizeof name, "%s%s%d_convert", game->isTournament() ? "tournament_" : "",
                  money ? "tap_money" : "tap_live", id + 1);
    reportEvent(name);
    if (money) {
        Platform::log("(II) cGetMoneyLives: %d stars for %d money, money %d -> %d", from, to,
                      static_cast<int>(game->getMoney(false)), static_cast<int>(game->getMoney(false) + to));
        game->setMoney(game->getMoney(false) + to, false);
        if (m_moneyText)
            m_moneyText->setValue(game->getMoney(false), false);
    } else {
        Platform::log("(II) cGetMoneyLives: %d stars for %d lives, lives %d -> %d", from, to,
                      static_cast<int>(game->getLives()), static_cast<int>(game->getLives() + to));
        game->setLives(game->getLives() + to);
        // A level in progress is given the new total as well, apart from the game state.
        if (cGame* level = cGame::get())
            level->setLives(game->getLives());
        if (m_livesText)
            m_livesText->setValue(game->getLives(), false);
    }
}

bool cGetMoneyLives::processInput(float frameTime)
{
    const bool fired = cDialog::processInput(frameTime);
    if (!cApp::m_gameState)
        return false;
    if (m_widgets) {
        // Set each frame, since the advertisement state can change while the dialog is open.
        m_widgets->setEnabled(ID_MONEY_ADS, adLoaded());
        m_widgets->setEnabled(ID_LIVES_ADS, adLoaded());
    }
    const int id = fired ? m_result : 0;
    if (id == ID_MONEY_ADS) {
        if (m_onMoneyVideo)
            m_onMoneyVideo(*this);
    } else if (id == ID_LIVES_ADS) {
        if (m_onLivesVideo)
            m_onLivesVideo(*this);
    } else if (id == ID_FREE_STARS) {
        if (cApp::m_freeStars)
            cApp::m_freeStars->show(true);
    } else if (id == ID_BUY_STARS) {
        if (cApp::m_buyStars)
            cApp::m_buyStars->show(true);
    } else {
        // Only ids given a rate in the constructor lead to an exchange; others pass through
        // untouched.
        const auto rate = m_rates.find(id);
        if (rate != m_rates.end())
            exchange(id, rate->second.first, rate->second.second);
    }
    refreshBuyStars();
    // Closing is the only click answered with true; after an exchange or a video the caller gets
    // false.
    if (id == ID_CLOSE) {
        cApp::hideBanner();
        return true;
    }
    return false;
}
