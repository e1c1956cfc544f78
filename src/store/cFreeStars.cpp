/*
 * Runs the free-star dialog from the XML offer list to the payout. load turns each recognised
 * child of "get_buttons" into a record in m_offers and, when it is to be seen, a row in m_list;
 * processInput maps a clicked id back to its record and calls the handler. Handlers and network
 * callbacks do not pay: the callbacks set profile flags, which processInput polls while the dialog
 * is open, crediting the stars and rebuilding the widgets. The video offer takes another path,
 * from requestVideo through the ad delegate's state events to onAdState. Widget pointers hold only
 * between load and unload, while a video request can outlast both.
 */
#include "cFreeStars.h"

#include "cStoreOverlays.h"

#include "Conversions.h"
#include "FacebookDelegate.h"
#include "Platform.h"
#include "TwitterDelegate.h"
#include "cMoPubDelegate.h"
#include "iEngine.h"
#include "iReportSystem.h"
#include "iStringManager.h"
#include "iXML.h"
#include "game/cGame.h"
#include "game/hud/cStatistic.h"
#include "map/cSelectionManager.h"
#include "shell/cApp.h"
#include "shop/cPageTower.h"
#include "shop/cShop.h"
#include "social/cRateMe.h"
#include "social/cSocialButtons.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/cXmlHolder.h"
#include "system/lists/guiList.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"
#include "system/widgets/guiTiledImage.h"

#include <cctype>
#include <ctime>

namespace {

const char* const kVideoFlag = "is_video_ad_played";
// The shop's page that disables the tournament offer.
constexpr unsigned kShopPackPage = 3;

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string attribute(const Engine::iXML* element, const char* name)
{
    Engine::cString value;
    value << element->getAttribute(name);
    return value.c_str();
}

int intAttribute(const Engine::iXML* element, const char* name)
{
    int value = 0;
    value << element->getAttribute(name);
    return value;
}

std::string translated(const std::string& key)
{
    Engine::cWString wide{Engine::cString(key.c_str())};
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        wide = strings->translate(wide);
    return Engine::cString(wide).c_str();
}

const Engine::iXML* childAt(const Engine::iXML* parent, size_t index)
{
    Engine::iXML* child = nullptr;
    return parent->getChild(index, child) ? child : nullptr;
}

void logTap(const char* line, const char* event)
{
    Platform::log("%s", line);
    if (Engine::iReportSystem* report = g_report_system)
        report->logEventWithParameters(event, nullptr);
}

bool networkAvailable()
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    return engine && engine->isNetworkAvailable();
}

bool flagSet(const std::string& key)
{
    // An empty key counts as not set, so an offer without a flag, such as the offer wall, never
    // looks done to the payout loop in processInput.
    return !key.empty() && cGameState::getInt(key.c_str(), 0) != 0;
}

// ---- completions --------------------------------------------------------------------

void onPageLiked()
{
    // The callback carries no result, so the state is asked for here. Only the flag is set; paying
    // is left to processInput of an open dialog. As a free function it needs no living dialog when
    // the answer comes late.
    if (getFacebookState() == 2 && cApp::m_gameState)
        cGameState::setInt("is_facebooked", 1);
}

void onPostDone(uint32_t posted)
{
    if (posted == 1 && cApp::m_gameState)
        cGameState::setInt("is_facebook_posted", 1);
}

void onTweetDone(int result)
{
    Platform::log("twitterCallback %d", result);
    if (result != 1 || !cApp::m_gameState)
        return;
    cGameState::setInt("is_twitted", 1);
    // Microseconds are stored as whole seconds: 5,900,000 becomes 5.
    cGameState::setTime("last_twitted", static_cast<int32_t>(Platform::getWallClockMicroseconds() / 1000000));
}

// ---- tap handlers ---------------------------------------------------------------------

void tapTapjoy(cFreeStars&, cFreeStars::sAction&)
{
    logTap("--- Tapjoy ---", "tap_tapjoy_in_getstars");
    showTapjoyOffers();
}

void tapRateMe(cFreeStars&, cFreeStars::sAction&)
{
    if (!cApp::m_rateMe)
        return;
    logTap("--- RateMe ---", "tap_rateapp_in_getstars");
    cApp::m_rateMe->show(true);
}

void tapFacebook(cFreeStars& dialog, cFreeStars::sAction&)
{
    logTap("--- Facebook ---", "tap_facebook_like_in_getstars");
    if (networkAvailable())
        likePage(&onPageLiked);
    else
        dialog.showMessage();
}

void tapFacebookPost(cFreeStars& dialog, cFreeStars::sAction&)
{
    logTap("--- Facebook Post ---", "tap_facebook_post_in_getstars");
    if (networkAvailable())
        postCompose(&onPostDone);
    else
        dialog.showMessage();
}

void tapTwitter(cFreeStars& dialog, cFreeStars::sAction& offer)
{
    logTap("--- Twitter ---", "tap_twitter_post_in_getstars");
    if (networkAvailable())
        tweetMessageWithUrl(offer.message.c_str(), offer.url.empty() ? nullptr : offer.url.c_str(), &onTweetDone);
    else
        dialog.showMessage();
}

// The mail buttons open the composer themselves.
void tapTellAFriend(cFreeStars&, cFreeStars::sAction&)
{
    logTap("--- TellAFriend ---", "tap_tellafriend_in_getstars");
}

void tapSubscribe(cFreeStars&, cFreeStars::sAction&)
{
    logTap("--- Subscribe ---", "tap_subscribe_in_getstars");
}

void tapVideo(cFreeStars& dialog, cFreeStars::sAction&)
{
    if (!networkAvailable()) {
        dialog.showMessage();
        return;
    }
    dialog.requestVideo();
    if (Engine::iReportSystem* report = g_report_system)
        report->logEventWithParameters("tap_play_video_ad_in_getstars", nullptr);
}

void tapTournament(cFreeStars& dialog, cFreeStars::sAction&)
{
    if (cGame::get())
        cApp::purgeMode(cApp::MODE_LEVEL);
    if (!networkAvailable()) {
        dialog.showMessage();
        return;
    }
    if (cApp::m_selection) {
        cApp::m_selection->m_requestedView = cSelectionManager::kSurvival;
        if (cApp::m_mode == cApp::MODE_SELECTION)
            cApp::m_selection->setView(cSelectionManager::kSurvival);
    }
    cApp::setMode(cApp::MODE_SELECTION, 1);
    // This unloads the widgets while processInput is still running the handler. unload nulls the
    // button pointers but keeps the entries of m_offers, so the caller's reference to the offer
    // stays valid.
    dialog.show(false);
}

// Disabled while a level dialog holds the input or the shop shows its pack page.
bool tournamentBlocked()
{
    if (const cGame* level = cGame::get())
        if (level->isModalActive())
            return true;
    return cApp::m_mode == cApp::MODE_SHOP && cApp::m_shop && cApp::m_shop->getPages() &&
           cApp::m_shop->getPages()->getCurrentPage() == kShopPackPage;
}

} // namespace

cFreeStars::cFreeStars() = default;

// The ad delegate may hold a callback bound to this object; left attached, a later state change
// would call into a destroyed dialog.
cFreeStars::~cFreeStars()
{
    endVideoRequest();
}

int cFreeStars::getOfferStars(const char* keyword)
{
    // The file is read on each call, so the amount can be had without a built dialog. onAdState
    // relies on this when the dialog was closed before the video ended.
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* buttons = childOf(document.get(), "get_buttons");
    if (!buttons || !keyword)
        return 0;
    const std::string wanted = lowered(keyword);
    for (size_t i = 0; i < buttons->getChildCount(); ++i)
        if (const Engine::iXML* offer = childAt(buttons, i))
            if (lowered(attribute(offer, "action")) == wanted)
                return intAttribute(offer, "stars");
    return 0;
}

int cFreeStars::rewardSubscription()
{
    return getOfferStars("subscribe");
}

// Hiding does not end a video request, so a video dismissed after the dialog has closed still
// pays. Showing twice is harmless to the widgets, as load returns when they exist.
void cFreeStars::show(bool visible)
{
    cDialog::show(visible);
    if (visible) {
        load();
        if (cMoPubDelegate* ads = cMoPubDelegate::m_this)
            if (ads->m_state != cMoPubDelegate::STATE_LOADED)
                ads->loadAd();
    } else if (m_built) {
        unload();
    }
}

void cFreeStars::unload()
{
    m_built = false;
    m_loaded = false;
    // m_list, m_balance and the offers' buttons are plain pointers to widgets released here, so
    // they are nulled together. The records stay until the next load clears them.
    m_widgets.reset();
    m_leftButton = nullptr;
    m_rightButton = nullptr;
    m_list = nullptr;
    m_balance = nullptr;
    for (auto& entry : m_offers)
        entry.second.button = nullptr;
    m_message.reset();
}

// Besides show, processInput calls this right after unload to rebuild an open dialog. m_built is
// set even when the file is missing, which leaves a dialog without offers.
void cFreeStars::load()
{
    if (m_built)
        return;
    m_message.reset();
    m_offers.clear();
    const cXmlHolder document{Engine::cString(kFileName)};
    if (const Engine::iXML* root = document.get()) {
        cDialog::load(root);
        if (childOf(root, "info_money")) {
            m_balance = new cAnimatedText(0, root, "info_money");
            m_balance->setValue(cApp::m_gameState ? cApp::m_gameState->getStars() : 0, true);
            addObject(m_balance);
        }
        if (const Engine::iXML* list = childOf(root, "list")) {
            m_list = new guiList(0, list);
            addObject(m_list);
        }
        if (const Engine::iXML* margins = childOf(root, "margins"))
            for (size_t i = 0; i < margins->getChildCount(); ++i)
                if (const Engine::iXML* margin = childAt(margins, i))
                    addObject(new guiImage(0, margin));
        if (const Engine::iXML* buttons = childOf(root, "get_buttons"))
            for (size_t i = 0; i < buttons->getChildCount(); ++i)
                if (const Engine::iXML* element = childAt(buttons, i))
                    buildOffer(element, static_cast<int>(i));
    }
    if (m_widgets) {
        m_widgets->setOffset(m_position);
        // A rebuild inside an open dialog does not pass through show, so the new widgets get their
        // onShow here.
        if (m_shown)
            m_widgets->onShow();
    }
    m_built = true;
}

void cFreeStars::buildOffer(const Engine::iXML* element, int index)
{
    const std::string action = lowered(attribute(element, "action"));
    sAction offer;
    // Ids follow the child's position: the fourth child (index 3) gets 105, and an unrecognised
    // action leaves a gap. The video offer swaps this for the fixed ID_VIDEO, by which
    // processInput finds its button.
    int id = ID_FIRST_OFFER + index;
    bool shown = false;
    // Keeps the texts of a row, without its button, when the offer is not available, as for rating
    // and the Facebook post. Other offers lose the whole row.
    bool alwaysRow = false;
    // Nonzero makes the button a cMailButton of that kind: 1 for subscribing, 2 for telling a
    // friend.
    int mail = 0;
    bool showReward = true;
    if (action == "tapjoy") {
        offer.handler = &tapTapjoy;
        shown = true;
    } else if (action == "rateme") {
        offer.handler = &tapRateMe;
        offer.flagKey = "remindme_never_show";
        shown = !flagSet(offer.flagKey);
        alwaysRow = true;
    } else if (action == "facebook") {
        offer.handler = &tapFacebook;
        offer.flagKey = "is_facebooked";
        shown = !flagSet(offer.flagKey);
        // Liked already (in this run or before): paid now, not offered.
        if (shown && getFacebookState() == 2) {
            cGameState::addStars(intAttribute(element, "stars"));
            // Written together with the stars, so the next build finds the flag set and does not
            // pay again.
            cGameState::setInt("is_facebooked", 1);
            shown = false;
        }
    } else if (action == "facebookpost") {
        offer.handler = &tapFacebookPost;
        offer.flagKey = "is_facebook_posted";
        shown = cFacebookButton::isPostRewardAvailable();
        alwaysRow = true;
    } else if (action == "twitter") {
        offer.handler = &tapTwitter;
        offer.flagKey = "is_twitted";
        shown = !flagSet(offer.flagKey) && cTwitterButton::isTweetRewardAvailable();
        if (const Engine::iXML* message = childOf(element, "message")) {
            offer.message = translated(attribute(message, "body"));
            offer.url = attribute(message, "url");
        }
    } else if (action == "tellafriend") {
        offer.handler = &tapTellAFriend;
        offer.flagKey = "is_tellafriend";
        shown = !flagSet(offer.flagKey);
        mail = 2;
    } else if (action == "subscribe") {
        offer.handler = &tapSubscribe;
        offer.flagKey = "is_subscribed";
        shown = !flagSet(offer.flagKey);
        mail = 1;
    } else if (action == "videoads") {
        offer.handler = &tapVideo;
        offer.flagKey = kVideoFlag;
        shown = true;
        id = ID_VIDEO;
    } else if (action == "playtournament") {
        offer.handler = &tapTournament;
        offer.flagKey = "play_tournament";
        shown = true;
        // Nothing pays this offer: its row promises no reward.
        showReward = false;
    } else {
        Platform::log("(WW) Unrecognized button action: %s", action.c_str());
        return;
    }

    if (m_list && (shown || alwaysRow)) {
        if (const Engine::iXML* back = childOf(element, "btn_back"))
            m_list->addItem(new guiTiledImage(0, back));
        guiText* reward = childOf(element, "operation_price") ? new guiText(0, element, "operation_price") : nullptr;
        if (reward)
            m_list->addItem(reward);
        if (childOf(element, "operation"))
            m_list->addItem(new guiText(0, element, "operation"));
        if (shown) {
            guiButtonEx* button = nullptr;
            if (mail != 0)
                button = new cMailButton(id, element, mail);
            else
                button = new guiButtonEx(id, element);
            m_list->addItem(button);
            offer.button = button;
            const int stars = intAttribute(element, "stars");
            // The price text from the file is replaced only by a nonzero amount; for 0, and for
            // the tournament, it stays as built.
            if (stars != 0 && reward && showReward)
                reward->setText(Engine::cWString(Engine::cString(std::to_string(stars).c_str())));
            // A mail offer's amount goes to the profile and offer.stars stays 0, so when its flag
            // appears processInput adds 0 stars and merely rebuilds without the row. Once the
            // offer is no longer shown, the stored amount is set to 0 below.
            if (mail == 2)
                cGameState::setInt("tellafriend_stars", stars);
            else if (mail == 1)
                cGameState::setInt("subscribe_stars", stars);
            else if (showReward)
                offer.stars = stars;
            if (id == ID_VIDEO)
                button->setState(0);
            // Judged only while building, so the button keeps this state until the next rebuild.
            if (action == "playtournament" && tournamentBlocked()) {
                button->m_enabled = false;
                button->setHovered(false);
            }
        }
    }
    if (!shown && mail == 2)
        cGameState::setInt("tellafriend_stars", 0);
    else if (!shown && mail == 1)
        cGameState::setInt("subscribe_stars", 0);
    // Hidden offers are recorded too; their null button makes the payout loop skip them.
    m_offers[id] = offer;
}

void cFreeStars::showMessage()
{
    m_message = std::make_unique<cDialog>(kMessageFile);
    m_message->show(true);
}

void cFreeStars::requestVideo()
{
    cMoPubDelegate* ads = cMoPubDelegate::m_this;
    if (!ads)
        return;
    // m_attached keeps repeated taps from adding the listener twice. Listener and pending mark are
    // both in place before showMoPub, so a state change raised inside that call is not missed.
    if (!m_attached) {
        ads->m_stateChanged.attach(this, &cFreeStars::onAdState);
        m_attached = true;
    }
    m_videoPending = true;
    ads->showMoPub();
}

void cFreeStars::endVideoRequest()
{
    m_videoPending = false;
    if (m_attached && cMoPubDelegate::m_this)
        cMoPubDelegate::m_this->m_stateChanged.detach(this, &cFreeStars::onAdState);
    m_attached = false;
}

void cFreeStars::onAdState(int state, void* user)
{
    (void)user;
    if (state == cMoPubDelegate::STATE_LOADING || state == cMoPubDelegate::STATE_FAILED) {
        endVideoRequest();
        return;
    }
    if (state != cMoPubDelegate::STATE_DISMISSED)
        return;
    // Copied first because endVideoRequest clears it. Ending the request before paying means a
    // repeated dismissal finds nothing pending and pays nothing.
    const bool pending = m_videoPending;
    endVideoRequest();
    if (!pending || !cApp::m_gameState || !cMoPubDelegate::m_this)
        return;
    Platform::log("---Video Ads Played");
    cGameState::addStars(getOfferStars("videoads"));
    cGameState::addInt("watch_video_count", 1);
}

void cFreeStars::draw()
{
    cDialog::draw();
    if (m_message)
        m_message->draw();
}

bool cFreeStars::processInput(float frameTime)
{
    if (!m_built)
        return false;
    // The notice takes the whole frame: false is returned even when it closes, so the same input
    // does not reach the offers beneath. Balance updates and payouts wait as well.
    if (m_message) {
        if (m_message->processInput(frameTime))
            m_message.reset();
        return false;
    }
    if (m_balance && cApp::m_gameState)
        m_balance->setValue(cApp::m_gameState->getStars(), false);

    if (cMoPubDelegate* ads = cMoPubDelegate::m_this)
        if (guiObject* video = m_list ? m_list->getObject(ID_VIDEO) : nullptr) {
            // Follows the ad state each frame, so the button can be used only while an ad is
            // loaded.
            video->m_enabled = ads->m_state == cMoPubDelegate::STATE_LOADED;
            if (auto* button = dynamic_cast<guiButtonEx*>(video))
                button->setState(0);
            if (ads->m_available == 0)
                ads->loadAd();
        }

    for (auto& entry : m_offers) {
        sAction& offer = entry.second;
        // The video offer is left out because onAdState pays it.
        if (offer.flagKey == kVideoFlag || !offer.button || !flagSet(offer.flagKey))
            continue;
        cGameState::addStars(offer.stars);
        offer.button->m_enabled = false;
        offer.button = nullptr;
        // load clears m_offers, which invalidates both the loop's iterator and the offer
        // reference, so the method must return at once. An offer that its flag now hides comes
        // back with a null button and is not paid again.
        unload();
        load();
        return false;
    }

    bool fired = cDialog::processInput(frameTime);
    // The back request closes the dialog too.
    if (!fired && cApp::m_backRequest) {
        // Clearing the request marks it as handled here; it then takes the same path as a fired
        // dialog with result 1.
        cApp::m_backRequest = false;
        fired = true;
        m_result = 1;
    }
    if (fired && m_result == 1) {
        show(false);
        if (cGame* level = cGame::get())
            if (cStatistic* panel = level->getStatistic())
                panel->refreshMoneyLivesDialog();
        return true;
    }
    const int clicked = m_list ? m_list->getLastClickedId() : 0;
    // Offer ids start at 101, so the 0 used when there is no list falls through without a lookup.
    if (clicked >= ID_VIDEO) {
        const auto found = m_offers.find(clicked);
        if (found != m_offers.end() && found->second.handler)
            found->second.handler(*this, found->second);
    }
    return false;
}
