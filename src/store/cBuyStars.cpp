/*
 * Sells star packages in a dialog whose rows, prices and bonus decorations come from an XML file
 * and the price list. show builds the widgets through load and frees them again on hiding.
 * processInput turns a tap into a store request and clears m_ready, which blocks further purchase
 * taps until onTransaction or show sets it. onTransaction recognises the product by the keys load
 * collected, reports the purchase and saves the profile. The running bonus actions decide the
 * badge, the time text and the fraction passed with an SMS purchase.
 */
#include "cBuyStars.h"

#include "cBonusActionBase.h"
#include "cBonusActions.h"
#include "cConfigureAction.h"
#include "cPrices.h"
#include "cStoreOverlays.h"

#include "Conversions.h"
#include "Platform.h"
#include "cInAppPurchase.h"
#include "iEngine.h"
#include "iReportSystem.h"
#include "iXML.h"
#include "game/cGame.h"
#include "game/hud/cStatistic.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/buttons/guiCheckBox.h"
#include "system/cXmlHolder.h"
#include "system/lists/guiList.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"
#include "system/widgets/guiTiledImage.h"

#include <cstdio>

namespace {

// These must equal the names the actions register under. A name without an action counts as not
// running here, but it makes buyBySms and updateBonusTime give up.
const char* const kBonus = "bonus";
const char* const kChristmas2012 = "christmas2012_to_2013";
const char* const kChristmas2013 = "christmas2013_to_2014";
const char* const kOlympics = "olympics";
const char* const kInApp = "inapp";
const char* const kFiftyPercent = "fifty_percent";

bool running(const char* name)
{
    const cBonusActionBase* action = findBonusAction(name);
    return action && action->isActive();
}

// Percent while running, else 0; an unregistered action is 0.
int runningPercent(const char* name)
{
    const cBonusActionBase* action = findBonusAction(name);
    return action && action->isActive() ? action->getPercent() : 0;
}

int storedPercent(const char* name)
{
    // Unlike runningPercent, this gives the percent whether or not the action is active.
    const cBonusActionBase* action = findBonusAction(name);
    return action ? action->getPercent() : 0;
}

bool inAppContains(const std::string& key)
{
    // contains belongs to cConfigureAction, hence the cast; it gives null both for a missing
    // action and for one of another type.
    const auto* action = dynamic_cast<const cConfigureAction*>(findBonusAction(kInApp));
    return action && action->isActive() && action->contains(key);
}

// One contender in a comparison of actions, made of its registry name and the percent it competes
// with.
struct sCandidate {
    const char* name;
    int value;
};

// The first candidate, replaced by each later one whose value is strictly
// greater.
template <size_t N>
const sCandidate& leader(const sCandidate (&candidates)[N])
{
    // Ties keep the earlier entry, so the order of the table is a priority: values 30, 50, 50 pick
    // the second. When all are 0 the first is returned. The result points into the caller's array
    // and must not outlive it.
    const sCandidate* best = &candidates[0];
    for (size_t i = 1; i < N; ++i)
        if (best->value < candidates[i].value)
            best = &candidates[i];
    return *best;
}

const Engine::iXML* childElement(const Engine::iXML* parent, size_t index)
{
    Engine::iXML* child = nullptr;
    return parent->getChild(index, child) ? child : nullptr;
}

int intAttribute(const Engine::iXML* element, const char* name)
{
    // Starts at 0, so a read that leaves the value alone yields 0.
    int value = 0;
    value << element->getAttribute(name);
    return value;
}

// The first white-space-delimited word.
std::string keyAttribute(const Engine::iXML* element, const char* name)
{
    // Copied into a std::string at once, because the converted cString is gone at the end of the
    // statement.
    const std::string text = Engine::cString(element->getAttribute(name)).c_str();
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    // Without a later blank, find_first_of returns npos; npos minus begin is still longer than the
    // text, so substr runs to the end. "  pack_a x" gives "pack_a".
    return text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
}

} // namespace

cBuyStars::cBuyStars() = default;

cBuyStars::~cBuyStars() = default;

guiObject* cBuyStars::findWidget(int id)
{
    // Package rows live in the list when the layout has one, so it is searched before the dialog's
    // own widgets.
    if (m_usesList && m_packageList)
        if (guiObject* item = m_packageList->getObject(id))
            return item;
    return getObject(id);
}

void cBuyStars::show(bool visible)
{
    // The base call comes before load, which tests m_shown at its end.
    cDialog::show(visible);
    // Showing or hiding also lifts the block a pending purchase has put on taps.
    m_ready = true;
    if (visible) {
        load();
    } else if (m_loaded) {
        // The widget pointers are cleared together with m_widgets so that none is used after its
        // widget is gone. m_starsByKey and m_smsKey are left alone, which lets onTransaction
        // recognise a purchase that finishes after the dialog was hidden.
        m_loaded = false;
        m_widgets.reset();
        m_leftButton = nullptr;
        m_rightButton = nullptr;
        m_packageList = nullptr;
        m_tapeList = nullptr;
        m_balance = nullptr;
        m_bonusTime = nullptr;
        m_message.reset();
    }
}

void cBuyStars::load()
{
    // The game state is needed for the balance below. The m_loaded test keeps a repeated
    // show(true) from adding every widget a second time.
    if (!cApp::m_gameState || m_loaded)
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    // Qualified because the load without parameters declared in this class hides the base one.
    cDialog::load(root);
    m_usesList = false;
    m_packageList = nullptr;
    m_tapeList = nullptr;
    // Two layouts are possible: with a "list" element the rows go into a list of their own,
    // without it they become direct children of the dialog. A "list2" is looked at only in the
    // first case.
    if (const Engine::iXML* list = childOf(root, "list")) {
        m_packageList = new guiList(0, list);
        addObject(m_packageList);
        m_usesList = true;
        if (const Engine::iXML* tapes = childOf(root, "list2")) {
            m_tapeList = new guiList(0, tapes);
            addObject(m_tapeList);
        }
    }
    if (const Engine::iXML* margins = childOf(root, "margins"))
        for (size_t i = 0; i < margins->getChildCount(); ++i)
            if (const Engine::iXML* margin = childElement(margins, i))
                addObject(new guiImage(0, margin));

    // Rows go into the package list, or straight into the dialog.
    auto addRowWidget = [this](guiObject* widget) {
        // No null test is needed, since m_usesList is set only after m_packageList has been
        // created.
        if (m_usesList)
            m_packageList->addItem(widget);
        else
            addObject(widget);
    };
    m_productKeys.clear();
    Engine::cInAppPurchase* store = g_in_app_purchase;
    if (const Engine::iXML* buttons = childOf(root, "buy_buttons")) {
        // The second limit keeps row ids within ID_FIRST_PACKAGE to ID_LAST_PACKAGE, the range
        // processInput walks when it sets button states; further buttons in the file get no row.
        for (size_t i = 0; i < buttons->getChildCount() && i <= ID_LAST_PACKAGE - ID_FIRST_PACKAGE; ++i) {
            const Engine::iXML* button = childElement(buttons, i);
            if (!button)
                continue;
            const int id = ID_FIRST_PACKAGE + static_cast<int>(i);
            const Engine::cWString defaultPrice(button->getAttribute("default_price"));
            const std::string key = keyAttribute(button, "purchase_key");
            // processInput finds the key of a tapped row at id - ID_FIRST_PACKAGE, so the keys
            // have to be pushed in row order, one for each row.
            m_productKeys.push_back(key);
            if (const Engine::iXML* back = childOf(button, "btn_back"))
                addRowWidget(new guiTiledImage(0, back));
            if (m_usesList && m_tapeList)
                if (const Engine::iXML* tape = childOf(button, "tape")) {
                    if (childOf(tape, "sprite"))
                        m_tapeList->addItem(new guiImage(0, tape, "sprite"));
                    if (childOf(tape, "caption"))
                        m_tapeList->addItem(new guiText(0, tape, "caption"));
                }
            auto* price = new guiText(0, button, "operation_price");
            auto* stars = new guiText(0, button, "operation");
            auto* box = new guiCheckBox(id, button);
            const int starCount = intAttribute(button, "stars");
            // Besides the count, this map is the set of products that onTransaction accepts. If
            // two rows share a key, the later count replaces the earlier.
            m_starsByKey[key] = starCount;
            Engine::cWString priceText = defaultPrice;
            // The file's default price stays on the row unless payments are possible and there is
            // a price list to ask.
            if (store && store->canMakePayments()) {
                watchFeature(key);
                if (cApp::m_prices)
                    priceText = cApp::m_prices->getPriceText(key).price;
            }
            price->setText(priceText);
            stars->setText(formatStarsText(starCount, key));
            addRowWidget(price);
            addRowWidget(stars);
            addRowWidget(box);
        }
    }
    if (childOf(root, "bonus_icon"))
        addObject(new guiImage(ID_BONUS_ICON, root, "bonus_icon"));
    // Stays null when the file has no such element, and updateBonusTime then does nothing.
    m_bonusTime = nullptr;
    if (childOf(root, "bonus_time")) {
        m_bonusTime = new cAnimatedText(ID_BONUS_TIME, root, "bonus_time");
        addObject(m_bonusTime);
    }
    const std::string badge = badgeName();
    // A badge name only takes effect if the file has an element of that name.
    if (!badge.empty() && childOf(root, badge.c_str()))
        addObject(new guiImage(ID_BADGE, root, badge.c_str()));

    m_balance = nullptr;
    if (childOf(root, "info_money")) {
        m_balance = new cAnimatedText(ID_BALANCE, root, "info_money");
        m_balance->setValue(cApp::m_gameState->getStars(), true);
        addObject(m_balance);
    }
    if (childOf(root, "info_buy"))
        addObject(new cAnimatedText(ID_INFO_BUY, root, "info_buy"));
    if (childOf(root, "info_buy_bonus"))
        addObject(new cAnimatedText(ID_INFO_BUY_BONUS, root, "info_buy_bonus"));
    if (childOf(root, "info_bonus"))
        addObject(new cAnimatedText(ID_INFO_BONUS, root, "info_bonus"));
    // Only these four actions switch the bonus texts; christmas2013_to_2014 and inapp leave the
    // plain ID_INFO_BUY visible.
    const bool bonus = running(kBonus) || running(kOlympics) || running(kChristmas2012) || running(kFiftyPercent);
    m_widgets->setVisible(ID_BONUS_ICON, bonus);
    m_widgets->setVisible(ID_INFO_BUY_BONUS, bonus);
    m_widgets->setVisible(ID_INFO_BONUS, bonus);
    m_widgets->setVisible(ID_INFO_BUY, !bonus);

    // Emptied first, so a file without an SMS button leaves an empty key, a case onTransaction
    // tests for.
    m_smsKey.clear();
    if (const Engine::iXML* sms = childOf(root, "btn_pay_by_SMS")) {
        addObject(new guiButtonEx(ID_SMS, sms));
        m_smsKey = keyAttribute(sms, "purchase_key");
    }
    m_message.reset();
    m_widgets->setOffset(m_position);
    // When show calls load, cDialog::show has already run without these widgets, so they are told
    // here.
    if (m_shown)
        m_widgets->onShow();
    // Set last: when the file cannot be read, the early return leaves it false and the next
    // show(true) tries again.
    m_loaded = true;
}

std::string cBuyStars::badgeName()
{
    // A promo code alone passes this test although it has no entry among the candidates.
    const bool any = running(kBonus) || running(kChristmas2012) || running(kChristmas2013) || running(kOlympics) ||
                     running(kInApp) || cApp::hasPromoCode() || running(kFiftyPercent);
    if (!any)
        return std::string();
    const sCandidate candidates[] = {{kBonus, runningPercent(kBonus)},
                                     {kChristmas2012, runningPercent(kChristmas2012)},
                                     {kChristmas2013, runningPercent(kChristmas2013)},
                                     {kInApp, runningPercent(kInApp)},
                                     {kFiftyPercent, storedPercent(kFiftyPercent)},
                                     {kOlympics, runningPercent(kOlympics)}};
    // Each candidate that takes the lead sets the name in turn.
    std::string name;
    // "bonus" begins as the leader and never takes the lead inside the loop, so the name stays
    // empty if nothing beats it.
    const sCandidate* best = &candidates[0];
    for (size_t i = 1; i < sizeof(candidates) / sizeof(candidates[0]); ++i) {
        if (!(best->value < candidates[i].value))
            continue;
        // With bonus 30, christmas2012 50 and olympics 60, the name becomes "bonus_icon_3" and
        // then "bonus_icon_4". An inapp lead has no branch and keeps the name set before it, while
        // christmas2013 empties it.
        best = &candidates[i];
        const std::string taken = best->name;
        if (taken == kChristmas2012)
            name = "bonus_icon_3";
        else if (taken == kChristmas2013)
            name.clear();
        else if (taken == kFiftyPercent)
            name = "bonus_icon_2";
        else if (taken == kOlympics)
            name = "bonus_icon_4";
    }
    return name;
}

Engine::cWString cBuyStars::formatStarsText(int stars, const std::string& key)
{
    int base = stars;
    int scaled = stars;
    // The price list overrides the file's count only when it knows a base amount for the key. A
    // base of 100 with an amount of 130 reads "100+30"; without a surplus only "100" is shown.
    if (cApp::m_prices && cApp::m_prices->getBaseAmount(key) > 0) {
        base = cApp::m_prices->getBaseAmount(key);
        scaled = cApp::m_prices->getPriceText(key).amount;
    }
    std::string text = std::to_string(base);
    if (scaled > base)
        text += "+" + std::to_string(scaled - base);
    return Engine::cWString(text.c_str());
}

void cBuyStars::openMessage(const char* path)
{
    // An earlier message is replaced. While one is open, processInput feeds it alone and draw puts
    // it over the dialog.
    m_message = std::make_unique<cDialog>(path);
    m_message->show(true);
}

bool cBuyStars::processInput(float frameTime)
{
    if (!cApp::m_gameState)
        return false;
    if (m_message) {
        if (m_message->processInput(frameTime))
            m_message.reset();
    } else {
        // m_result is used only when the base reports a finished input; otherwise it could be the
        // id of an older tap.
        int id = cDialog::processInput(frameTime) ? m_result : 0;
        // Rows inside the list are not taken from the base result, so the list is asked for its
        // last click.
        if (!id && m_usesList && m_packageList)
            id = m_packageList->getLastClickedId();
        // Checked before m_ready, so the dialog can be closed while a purchase is pending.
        if (id == ID_CLOSE) {
            show(false);
            return true;
        }
        if (id && m_ready) {
            if (id == ID_SMS) {
                if (g_report_system)
                    g_report_system->logEventWithParameters("tap_buy_stars_by_sms", nullptr);
                return buyBySms();
            }
            // Package ids lie above ID_SMS, and the logged number is the distance from it. Moving
            // either id changes the event names.
            if (id > ID_SMS) {
                if (g_report_system) {
                    const bool tournament = cApp::m_gameState->isTournament();
                    g_report_system->logEventFormat(tournament ? "tournament_tap_buy_package%d_stars"
                                                               : "tap_buy_package%d_stars",
                                                    id - ID_SMS);
                }
                Engine::iEngine* engine = Engine::iEngine::m_this;
                const size_t index = static_cast<size_t>(id - ID_FIRST_PACKAGE);
                // The network is tested before the store, so a player who is offline sees the
                // connection message rather than the one about payments.
                if (!engine || !engine->isNetworkAvailable()) {
                    openMessage("common/internet_is_not_available.xml");
                } else if (id >= ID_FIRST_PACKAGE && index < m_productKeys.size()) {
                    Engine::cInAppPurchase* store = g_in_app_purchase;
                    const std::string& key = m_productKeys[index];
                    if (!store || !store->canMakePayments())
                        openMessage("common/purchasesnotenable.xml");
                    else if (store->buyFeature(Engine::cString(key.c_str())))
                        m_ready = false;
                    else
                        Platform::log("(WW) Feature %s not available.", key.c_str());
                }
            }
        }
    }
    // With-ads and ad-free looks of the package buttons.
    if (m_loaded) {
        // Set on each call rather than once in load, so the buttons follow a change of the ads
        // setting while the dialog is open. State 1 is the look with ads.
        const unsigned state = cApp::areAdsEnabled() ? 1 : 0;
        for (int id = ID_FIRST_PACKAGE; id <= ID_LAST_PACKAGE; ++id)
            if (auto* button = dynamic_cast<guiButton*>(findWidget(id)))
                button->setState(state);
    }
    return false;
}

bool cBuyStars::buyBySms()
{
    const char* const all[] = {kBonus, kChristmas2012, kChristmas2013, kOlympics, kInApp, kFiftyPercent};
    // All six actions must be registered, running or not; otherwise the purchase is dropped
    // without a message.
    for (const char* name : all)
        if (!findBonusAction(name))
            return false;
    Engine::cInAppPurchase* store = g_in_app_purchase;
    if (!store || !store->canMakePayments()) {
        openMessage("common/purchasesnotenable.xml");
        return false;
    }
    float fraction = 1.0f;
    const bool any = running(kBonus) || running(kChristmas2012) || running(kChristmas2013) || running(kOlympics) ||
                     running(kInApp) || running(kFiftyPercent) || cApp::hasPromoCode();
    if (any) {
        // inapp competes only if it runs and its set contains the SMS key. The stored percent is
        // enough there, because inAppContains has already tested that it is active.
        const sCandidate candidates[] = {{kBonus, runningPercent(kBonus)},
                                         {kChristmas2012, runningPercent(kChristmas2012)},
                                         {kChristmas2013, runningPercent(kChristmas2013)},
                                         {kOlympics, runningPercent(kOlympics)},
                                         {kInApp, inAppContains(m_smsKey) ? storedPercent(kInApp) : 0},
                                         {kFiftyPercent, runningPercent(kFiftyPercent)}};
        // The floor of 30 also covers a promo code with no action running: leader gives 0 and the
        // fraction is 0.3. A lead of 50 gives 0.5, and with nothing running the fraction stays 1.
        const int percent = std::max(30, leader(candidates).value);
        fraction = static_cast<float>(percent) / 100.0f;
    }
    watchFeature(m_smsKey);
    if (store->buy(Engine::cString(m_smsKey.c_str()), fraction))
        m_ready = false;
    else
        Platform::log("(WW) Feature(%s) %s not available.", m_smsKey.c_str(), m_smsKey.c_str());
    // True means the store was asked, even if it refused; processInput hands this value to its
    // caller.
    return true;
}

void cBuyStars::updateBonusTime()
{
    if (!m_bonusTime || !m_shown)
        return;
    const char* const all[] = {kBonus, kChristmas2012, kChristmas2013, kOlympics, kInApp, kFiftyPercent};
    bool any = false;
    for (const char* name : all) {
        // One missing action ends the update and leaves the old text in place, as does having none
        // running.
        if (!findBonusAction(name))
            return;
        any = any || running(name);
    }
    if (!any)
        return;
    const sCandidate candidates[] = {{kBonus, runningPercent(kBonus)},
                                     {kChristmas2012, runningPercent(kChristmas2012)},
                                     {kChristmas2013, runningPercent(kChristmas2013)},
                                     {kOlympics, runningPercent(kOlympics)},
                                     {kInApp, runningPercent(kInApp)},
                                     {kFiftyPercent, storedPercent(kFiftyPercent)}};
    // With several actions running, the text shows the time of the one with the highest percent;
    // equal percents go to the earlier entry.
    if (const cBonusActionBase* action = findBonusAction(leader(candidates).name))
        m_bonusTime->setText(action->getTimeLeftText());
}

void cBuyStars::draw()
{
    // Done before the base draws, so the remaining time is current in this frame.
    updateBonusTime();
    cDialog::draw();
    if (m_message)
        m_message->draw();
}

int cBuyStars::onTransaction(const std::string& product, int state, int /*amount*/)
{
    if (!cApp::m_gameState)
        return 0;
    cApp::hideBanner();
    // Done for every state, so a failed or cancelled purchase also makes the buttons usable again.
    m_ready = true;
    if (state == kPurchased) {
        // Other products can arrive here too, and only star packages or the SMS product are
        // reported. The test for an empty SMS key keeps an empty product name from matching it.
        if (m_starsByKey.count(product) || (!m_smsKey.empty() && product == m_smsKey))
            reportPurchase(product);
        // Saved after the report, because reportPurchase adds to the last_payments property.
        cApp::m_gameState->save();
    }
    return 1;
}

void cBuyStars::reportPurchase(const std::string& product)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    // Each product is followed by a semicolon: "a;" and then product b become "a;b;".
    const std::string payments = std::string(cGameState::getString("last_payments", "")) + product + ";";
    cGameState::setString("last_payments", payments.c_str());
    if (cGame* game = cGame::get())
        if (cStatistic* statistic = game->getStatistic())
            statistic->refreshMoneyLivesDialog();
    // Only read here, so it has to be raised before this method is called.
    const int count = cGameState::getInt("buy_stars_count", 0);
    Engine::getDaysSinceInstall();
    Engine::iReportSystem* report = g_report_system;
    if (report) {
        const std::string countText = std::to_string(count);
        report->logEventWithParameters("buy_stars_count", "count", countText.c_str(), "package", product.c_str(),
                                       nullptr);
        // The count already holds this purchase: the first one makes it 1.
        if (count == 1) {
            const std::string missions = std::to_string(cGameState::getInt("finish_missions_count", 0));
            report->logEventWithParameters("buy_first_stars", "mission", missions.c_str(), "package",
                                           product.c_str(), nullptr);
        }
    }
    const bool tournament = state->isTournament();
    // Without a running game the place is one of the shops, and world, mission and wave are sent
    // as empty strings.
    std::string place = tournament ? "tournament_shop" : "game_shop";
    std::string world, mission, wave;
    std::string defeat = "no";
    if (cGame* game = cGame::get()) {
        place = tournament ? "tournament" : "game";
        world = std::to_string(cWorld::getWorldNumber(state->m_lastWorld));
        mission = std::to_string(state->m_lastMission);
        wave = std::to_string(state->m_waves);
        if (game->getState() == 6)
            defeat = "yes";
    }
    char event[128];
    // snprintf cuts a long product name to fit the buffer and still ends it with a null.
    std::snprintf(event, sizeof(event), "buy_stars_package_%s", product.c_str());
    // Price 0 and USD are sent when the store or the feature is missing; a feature without a
    // currency keeps USD.
    double price = 0.0;
    std::string currency = "USD";
    if (Engine::cInAppPurchase* store = g_in_app_purchase)
        if (const auto* feature = store->getFeature(Engine::cString(product.c_str()))) {
            price = feature->price;
            if (!feature->currency.empty())
                currency = feature->currency.c_str();
        }
    char priceText[64];
    std::snprintf(priceText, sizeof(priceText), "%f", price);
    // Returns string literals, so the pointers stay valid as variadic arguments.
    auto yesNo = [](const char* name) { return running(name) ? "yes" : "no"; };
    if (report) {
        // Names and values alternate and nullptr ends the list. Every value must be a C string,
        // since a variadic call checks no types; a dropped value would shift all later pairs.
        report->logEventWithParametersAndType(
            event, 50, "cummulitive", priceText, "bonus_action", yesNo(kBonus), "christmas_action",
            yesNo(kChristmas2012), "christmas_action_2013_2014", yesNo(kChristmas2013), "olympic_action",
            yesNo(kOlympics), "inapp_action", yesNo(kInApp), "place", place.c_str(), "world", world.c_str(),
            "mission", mission.c_str(), "wave", wave.c_str(), "defeat_dlg", defeat.c_str(), nullptr);
        // Carries the same context as the event above under type 100, with the price named "sum"
        // and its currency added.
        report->logEventWithParametersAndType(
            event, 100, "sum", priceText, "currency", currency.c_str(), "bonus_action", yesNo(kBonus),
            "christmas_action", yesNo(kChristmas2012), "christmas_action_2013_2014", yesNo(kChristmas2013),
            "olympic_action", yesNo(kOlympics), "inapp_action", yesNo(kInApp), "place", place.c_str(), "world",
            world.c_str(), "mission", mission.c_str(), "wave", wave.c_str(), "defeat_dlg", defeat.c_str(), nullptr);
    }
    // The purchase may finish after the dialog was hidden, when the balance widget no longer
    // exists.
    if (m_loaded && m_balance)
        m_balance->setValue(state->getStars(), false);
}
