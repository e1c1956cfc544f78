/*
 * Builds the supplies part of the shop from its layout element and sells supplies for stars. The
 * constructor fills m_infos and m_buttons in parallel, so one index, m_selected, picks the data,
 * the button and the place of the selection mark. Activation takes that index from the stored game
 * state, update moves it when a button is pressed, and the getters and buy then work on it. Price
 * and pack text depend on whether the supplies control reports the supply as unlocked, and an
 * active "supply" action can change price and amount.
 */
#include "cPageSuppliesSub.h"

#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "cShop.h"
#include "game/supplies/cSuppliesButton.h"
#include "game/supplies/cSuppliesControl.h"
#include "store/cBonusActions.h"
#include "store/cConfigureAction.h"
#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "Conversions.h"
#include "iReportSystem.h"
#include "iXML.h"

#include <string>

// The action is looked up again on each call, so one that starts or ends later is noticed. The
// cast gives null for a missing action or one of another class, and the answer is then false.
std::function<bool(const char*)> cPageSuppliesSub::s_supplyActionContains = [](const char* text) {
    const auto* supply = dynamic_cast<const cConfigureAction*>(findBonusAction("supply"));
    return supply && text && supply->contains(text);
};

namespace {

constexpr const char* kShopOpenedBonus = "shop_opened_bonus";

// Reads numbered attribute groups: pack_text, price and pack first, then pack_text_2, price_2 and
// pack_2, and so on. The first empty text ends the list, so a gap in the numbering hides the packs
// after it. The three vectors grow together, which lets one check against packCount guard them
// all.
void readPacks(const Engine::iXML* element, cPageSuppliesSub::sSuppliesIconInfo& info)
{
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? std::string() : "_" + std::to_string(n);
        const Engine::cWString& text = element->getAttribute(("pack_text" + suffix).c_str());
        if (text.empty())
            break;
        int price = 0;
        int amount = 0;
        price << element->getAttribute(("price" + suffix).c_str());
        amount << element->getAttribute(("pack" + suffix).c_str());
        info.packTexts.push_back(text);
        info.prices.push_back(price);
        info.packAmounts.push_back(amount);
    }
    info.packCount = static_cast<int32_t>(info.packTexts.size());
}

bool unlockedNow(int type)
{
    // Without a supplies control every supply counts as locked.
    return cApp::m_suppliesControl && cApp::m_suppliesControl->checkUnlock(type, false);
}

} // namespace

cPageSuppliesSub::cPageSuppliesSub(const Engine::iXML* page, const Engine::cVector2& position)
    : m_widgets(std::make_unique<guiManager>())
{
    if (page) {
        if (childOf(page, "background")) {
            auto* background = new guiImage(kBackgroundId, page, "background");
            background->m_color = 0xFFFFFFFFu;
            m_widgets->addObject(background);
        }
        if (const Engine::iXML* e = childOf(page, "selection"))
            m_selection = std::make_unique<gfxSprite>(e);
        if (const Engine::iXML* e = childOf(page, "selection_page"))
            m_selectionPage = std::make_unique<gfxSprite>(e);
        if (const Engine::iXML* e = childOf(page, "icon"))
            m_icon = std::make_unique<gfxSprite>(e);
        if (const Engine::iXML* bonuses = childOf(page, "bonuses")) {
            for (size_t i = 0; i < bonuses->getChildCount(); ++i) {
                Engine::iXML* child = nullptr;
                // A skipped child takes no index, so the button ids have no gaps and the two
                // vectors stay in step.
                if (!bonuses->getChild(i, child) || !child)
                    continue;
                sSuppliesIconInfo info;
                info.description = child->getAttribute("description");
                info.title = child->getAttribute("title");
                info.selectionPos << child->getAttribute("selection_pos");
                Engine::cString key;
                key << child->getAttribute("id");
                info.type = cSuppliesControl::typeOfKey(key.c_str());
                readPacks(child, info);
                // The id uses the vector's size before the push: the first button gets 3, the
                // second 4.
                auto* button = new cSuppliesButton(kFirstButtonId + static_cast<int>(m_buttons.size()), child);
                m_widgets->addObject(button);
                m_buttons.push_back(button);
                m_infos.push_back(std::move(info));
            }
        }
    }
    m_buttonCount = static_cast<int32_t>(m_buttons.size());
    setPosition(position);
    // m_active starts false and setActive(false) returns early on an inactive page, so the widgets
    // have to be hidden here.
    for (guiObject* object : m_widgets->getObjects())
        object->m_visible = false;
    m_widgets->processInput(1000.0f);
}

// Defined here because the unique_ptr members need the full guiManager and gfxSprite types, which
// the header only declares.
cPageSuppliesSub::~cPageSuppliesSub() = default;

cSuppliesButton* cPageSuppliesSub::getButton(int index) const
{
    return index >= 0 && index < m_buttonCount ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

// Gives null outside the list, also for index 0 of an empty page, and the callers test for it. The
// pointer leads into m_infos, which only the constructor changes, so it stays valid as long as the
// page.
const cPageSuppliesSub::sSuppliesIconInfo* cPageSuppliesSub::getInfo(int index) const
{
    return index >= 0 && index < static_cast<int>(m_infos.size()) ? &m_infos[static_cast<size_t>(index)] : nullptr;
}

void cPageSuppliesSub::setPosition(const Engine::cVector2& position)
{
    // Kept besides the widget offset because draw and buy place sprites and particles that are not
    // in m_widgets.
    m_position = position;
    m_widgets->setOffset(position);
}

Engine::cWString cPageSuppliesSub::countText(int32_t count)
{
    // The division drops the remainder: 999 stays "999", while 1000 and 1999 both give "1K".
    if (count > 999)
        return Engine::cWString(static_cast<int>(count / 1000)) + L"K";
    return Engine::cWString(static_cast<int>(count));
}

void cPageSuppliesSub::setActive(bool active)
{
    // A repeated call with the same state keeps the current selection instead of resetting it.
    if (active == m_active)
        return;
    m_active = active;
    m_selected = cGameState::getInt(kShopOpenedBonus, 0);
    // The stored index may not fit this layout: 7 with five buttons becomes 0.
    if (m_selected < 0 || m_selected >= m_buttonCount)
        m_selected = 0;
    for (guiObject* object : m_widgets->getObjects())
        object->m_visible = active;
    for (cSuppliesButton* button : m_buttons)
        button->m_enabled = active;
    if (active)
        refreshButtons();
}

void cPageSuppliesSub::refreshButtons()
{
    for (int i = 0; i < m_buttonCount; ++i) {
        cSuppliesButton* button = m_buttons[static_cast<size_t>(i)];
        const int type = m_infos[static_cast<size_t>(i)].type;
        button->setGrayed(!unlockedNow(i));
        cSuppliesControl::sSupplyState state;
        // For an unknown type or without a control the state stays as constructed, and the caption
        // shows its count.
        if (cApp::m_suppliesControl && type >= 0)
            cApp::m_suppliesControl->readSupply(state, type);
        button->setCaptionText(countText(state.count), 0);
    }
}

int cPageSuppliesSub::update(float frameTime)
{
    const int id = m_widgets->processInput(frameTime);
    // Undoes the numbering of the constructor: id 5 is index 2. The background's id 1 gives -2 and
    // is ignored.
    const int index = id - kFirstButtonId;
    if (id != 0 && index >= 0 && index < m_buttonCount) {
        m_selected = index;
        return 1;
    }
    return 0;
}

void cPageSuppliesSub::draw()
{
    if (m_active) {
        // The mark is drawn before the widgets and so lies under the buttons; m_selectionPage
        // comes after them and lies on top.
        if (const sSuppliesIconInfo* info = selectedInfo())
            if (m_selection)
                m_selection->draw(m_position.x + info->selectionPos.x, m_position.y + info->selectionPos.y);
        m_widgets->draw();
        if (m_selectionPage)
            m_selectionPage->draw(m_position.x + m_selectionPage->getPosition().x,
                                  m_position.y + m_selectionPage->getPosition().y);
    }
    // Stands outside the active check, so the icon also shows while the page is closed.
    if (m_icon)
        m_icon->draw(m_position.x + m_icon->getPosition().x, m_position.y + m_icon->getPosition().y);
}

// A result of 0 means no change. getPrice asks with "-" and getPackAmount with "+", so the signs
// in the action's list decide whether it lowers prices, enlarges packs or does both.
int cPageSuppliesSub::actionPercent(const char* sign, int type)
{
    const cBonusActionBase* action = findBonusAction("supply");
    const char* name = cSuppliesControl::analyticsName(type);
    if (!action || !action->isActive() || !name || !s_supplyActionContains)
        return 0;
    if (!s_supplyActionContains(sign) || !s_supplyActionContains(name))
        return 0;
    return action->getPercent();
}

// The pack index must exist even for a locked supply, although the unlock price does not depend on
// it. The discount applies to pack and unlock prices alike.
int32_t cPageSuppliesSub::getPrice(int pack) const
{
    const sSuppliesIconInfo* info = selectedInfo();
    if (!info || pack < 0 || pack >= info->packCount)
        return 0;
    int32_t price = 0;
    if (unlockedNow(info->type))
        price = info->prices[static_cast<size_t>(pack)];
    else if (cApp::m_suppliesControl)
        price = static_cast<int32_t>(cApp::m_suppliesControl->getSettings(info->type).priceUnlockNow);
    if (const int percent = actionPercent("-", info->type)) {
        // The cast cuts off the fraction: 50 stars at 25 percent off give 37.5, so 37.
        price = static_cast<int32_t>(static_cast<float>(price) * (1.0f - static_cast<float>(percent) / 100.0f));
        if (price < 1)
            price = 0;
    }
    return price;
}

int32_t cPageSuppliesSub::getPackAmount(int pack) const
{
    const sSuppliesIconInfo* info = selectedInfo();
    if (!info || pack < 0 || pack >= info->packCount)
        return 0;
    int32_t amount = info->packAmounts[static_cast<size_t>(pack)];
    // The fraction is cut off here too: 3 pieces with 50 percent more give 4.5, so 4.
    if (const int percent = actionPercent("+", info->type))
        amount = static_cast<int32_t>(static_cast<float>(amount) * (1.0f + static_cast<float>(percent) / 100.0f));
    return amount;
}

Engine::cWString cPageSuppliesSub::getPackText(int pack) const
{
    const sSuppliesIconInfo* info = selectedInfo();
    if (!info || pack < 0 || pack >= info->packCount)
        return Engine::cWString();
    if (unlockedNow(info->type))
        return info->packTexts[static_cast<size_t>(pack)];
    const uint32_t start = cApp::m_suppliesControl ? cApp::m_suppliesControl->getSettings(info->type).startingValue : 0;
    return Engine::cWString(L"+") + Engine::cWString(static_cast<int>(start));
}

Engine::cWString cPageSuppliesSub::getTitle() const
{
    const sSuppliesIconInfo* info = selectedInfo();
    return info ? info->title : Engine::cWString();
}

Engine::cWString cPageSuppliesSub::getDescription() const
{
    const sSuppliesIconInfo* info = selectedInfo();
    return info ? info->description : Engine::cWString();
}

int cPageSuppliesSub::buy(bool second)
{
    cGameState* state = cApp::m_gameState;
    cSuppliesControl* supplies = cApp::m_suppliesControl;
    const sSuppliesIconInfo* info = selectedInfo();
    const char* name = info ? cSuppliesControl::analyticsName(info->type) : nullptr;
    if (!state || !supplies || !name)
        return 0;
    const int pack = second ? 1 : 0;
    // Taken before anything is unlocked, because getPrice switches from the unlock price to the
    // pack price once the supply is open.
    const int32_t price = getPrice(pack);
    if (state->getStars() < price)
        return 0;
    // All checks that can refuse the purchase are done by now; from here both branches run through
    // to the save.
    state->setStars(state->getStars() - price);
    reportSpent(("supplies_" + std::string(name)).c_str(), "PageSupplies", price, "stars");
    cSuppliesControl::sSupplyState supply;
    cSuppliesButton* button = getButton(m_selected);
    // An open supply gains the pack's amount. A locked one is opened instead, and no pack amount
    // is added.
    if (supplies->checkUnlock(info->type)) {
        supplies->readSupply(supply, info->type);
        supply.count += getPackAmount(pack);
        supplies->writeSupply(info->type, supply);
        const char* from = "unknown";
        if (cApp::m_shop)
            from = cApp::m_shop->m_returnMode == 3 ? "game" : (cApp::m_shop->m_returnMode == 2 ? "mission" : "unknown");
        if (g_report_system)
            g_report_system->logEventWithParameters("buy_supply", "supply", name, "from", from, nullptr);
    } else {
        if (button)
            button->setGrayed(false);
        supplies->unlockSupply(info->type);
        // Read after the unlock, so the caption set below shows the count the supply has now.
        supplies->readSupply(supply, info->type);
        const std::string finished =
            std::to_string(cGameState::getInt(profilePropertyName(PP_FINISH_MISSIONS_COUNT), 0));
        if (g_report_system)
            g_report_system->logEventWithParameters("unlock_supply", "supply", name, "finished_mission_count",
                                                    finished.c_str(), nullptr);
    }
    state->save();
    if (button)
        button->setCaptionText(countText(supply.count), 0);
    if (cApp::m_particles) {
        // The same point at which draw puts the selection mark, so the burst appears on the bought
        // supply.
        Engine::cVector2 at(m_position.x + info->selectionPos.x, m_position.y + info->selectionPos.y);
        if (m_selection)
            m_selection->applyAnchor(at);
        cApp::m_particles->spawn("exploding_technics_2", &at);
    }
    return 1;
}
