/*
 * Runs the shop's tower and supplies pages together with the information panel they share.
 * selectPage activates one page and fills the panel from its selection; a page index equal to the
 * number of tower pages means the supplies page. On each update the pages are polled first and
 * refresh the panel when their selection changes, then the panel's own widgets are polled and a
 * press on a buy button goes to the current page. A successful purchase refreshes the panel and
 * saves the game state, while a refused one sets m_needsStars and makes update return 1.
 */
#include "cPageTower.h"

#include "cPageTowerSub.h"
#include "cTowerLevelButton.h"
#include "cTowerStars.h"
#include "store/cBonusActions.h"

#include "game/cGame.h"
#include "game/dialogs/DialogText.h"
#include "game/cTutorialManager.h"
#include "game/hud/cUpgradeButton.h"
#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "system/XmlChild.h"
#include "system/widgets/cAnimatedText.h"
#include "system/drawing/cGlow.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cNotification.h"
#include "cPageSuppliesSub.h"
#include "game/supplies/cSuppliesControl.h"
#include "notifications/cToolTip.h"
#include "iXML.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Widgets get their ids in this order, and the tag pointers are kept in m_texts, which works
// because string literals live as long as the program.
const char* const kTextTags[] = {"info_title",          "info_description",          "info_endless_description",
                                 "info_unavailable",    "info_supplies_title",       "info_supplies_description",
                                 "info_supplies_unavailable", "info_unlock_supplies", "info_pack",
                                 "info_pack_second"};
// These lists are shown and hidden as groups when the panel changes between towers and supplies.
// The two pack texts are in neither list: they are emptied instead of hidden.
const char* const kTowerTexts[] = {"info_title", "info_description", "info_endless_description"};
const char* const kSuppliesTexts[] = {"info_supplies_title", "info_supplies_description",
                                      "info_supplies_unavailable", "info_unlock_supplies"};
// Lies above ID_BUY and ID_BUY_SECOND, so a text is not taken for a buy button. The money text
// uses 9, and with all ten tags present the texts take 10 to 19 and the stars 20.
constexpr int kFirstTextId = 10;

// The shop's buy tutorial has no steps of its own (the glow and the tool
// tip are its guidance): once started it is finished and stored as done.
bool startTutorial(int tutorial)
{
    cTutorialManager* tutorials = cApp::getTutorialManager();
    // update calls this on every pass while the stars suffice, so the answer of start decides
    // whether the glow and the tip appear.
    if (!tutorials || !tutorials->start(tutorial))
        return false;
    tutorials->finish(tutorial);
    tutorials->save();
    return true;
}

void setGlow(cPriceButton* button, bool on)
{
    if (button && button->m_glow)
        button->m_glow->setEnabled(on);
}

std::string narrow(const Engine::cWString& text) { return Engine::cString(text).c_str(); }

} // namespace

// Each conversion is checked and rebuilt before it reaches snprintf, because a format from the
// layout that does not fit its arguments would be undefined behaviour. For example "%d stars,
// %d%%" with 50 and 3 gives "50 stars, 3%".
std::string formatSuppliesText(const std::string& format, const std::vector<long>& values)
{
    std::string out;
    size_t used = 0;
    bool matches = true;
    for (size_t i = 0; i < format.size() && matches; ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        std::string spec = "%";
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ 0#", format[j]))
            spec.push_back(format[j++]);
        // The first pass reads the width, the second a precision after a dot. Each takes at most
        // three digits, which bounds the output: in "%1234d" the 4 is left over, is no conversion
        // letter and makes the format a mismatch.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (j >= format.size() || format[j] != '.')
                    break;
                spec.push_back(format[j++]);
            }
            size_t digits = 0;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && digits < 3) {
                spec.push_back(format[j++]);
                ++digits;
            }
        }
        // Length letters are dropped and a single 'l' is added below, since the values are long:
        // "%d", "%hd" and "%lld" all become "%ld".
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h'))
            ++j;
        // Fails on a format that ends too early, on other conversions such as "%s" and when the
        // values have run out.
        if (j >= format.size() || !std::strchr("diu", format[j]) || used >= values.size()) {
            matches = false;
            break;
        }
        spec += 'l';
        spec.push_back(format[j]);
        const long value = values[used++];
        // The first call only measures. For the value 50 and "%ld" it returns 2, the buffer gets 3
        // characters for the closing null, and the resize removes that null again.
        const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
        if (size < 0) {
            matches = false;
            break;
        }
        std::string piece(static_cast<size_t>(size) + 1, '\0');
        std::snprintf(&piece[0], piece.size(), spec.c_str(), value);
        piece.resize(static_cast<size_t>(size));
        out += piece;
        // Leaves i on the conversion letter; the loop's own step then moves past it.
        i = j;
    }
    // Unused values count as a mismatch too. The whole format is returned then, never a
    // half-filled text.
    if (!matches || used != values.size()) {
        Platform::log("(WW) Supplies text '%s' does not take %zu numbers; shown as is", format.c_str(), values.size());
        return format;
    }
    return out;
}

cPageTower::cPageTower(const Engine::iXML* pageTowers, const Engine::cVector2& offset)
    : m_widgets(std::make_unique<guiManager>())
{
    // Leaves the widget pointers null and the page list empty, which is why the other methods test
    // before use. With no tower pages, index 0 already means the supplies page.
    if (!pageTowers)
        return;
    if (childOf(pageTowers, "info_money")) {
        m_infoMoney = new cAnimatedText(kFirstTextId - 1, pageTowers, "info_money");
        m_widgets->addObject(m_infoMoney);
    }
    int id = kFirstTextId;
    for (const char* tag : kTextTags) {
        if (!childOf(pageTowers, tag))
            continue;
        auto* text = new guiText(id++, pageTowers, tag);
        m_texts.push_back({tag, text});
        m_widgets->addObject(text);
    }
    // The formats are copied now because refreshSuppliesPanel overwrites the widgets' texts with
    // filled-in numbers.
    if (guiText* text = getText("info_supplies_unavailable"))
        m_suppliesUnavailableFormat = narrow(text->getText());
    if (guiText* text = getText("info_unlock_supplies"))
        m_unlockSuppliesFormat = narrow(text->getText());
    m_unlockSuppliesOne = dialog_text::singularOf(pageTowers, "info_unlock_supplies");
    if (childOf(pageTowers, "btn_buy_tower_second")) {
        m_buySecondButton = new cPriceButton(ID_BUY_SECOND, pageTowers, "btn_buy_tower_second");
        m_widgets->addObject(m_buySecondButton);
    }
    m_infoStars = new cTowerStars(id++, pageTowers, "info_stars");
    m_widgets->addObject(m_infoStars);
    if (childOf(pageTowers, "btn_buy_tower")) {
        m_buyButton = new cPriceButton(ID_BUY, pageTowers, "btn_buy_tower");
        m_widgets->addObject(m_buyButton);
    }
    if (const Engine::iXML* bonus = childOf(pageTowers, cPageSuppliesSub::kPageElement))
        m_suppliesPage = std::make_unique<cPageSuppliesSub>(bonus, offset);
    if (const Engine::iXML* pages = childOf(pageTowers, "pages")) {
        int kind = 0;
        // The kind rises only for children that exist, so it equals the page's index in
        // m_towerPages.
        for (auto it = pages->childrenBegin(); it != pages->childrenEnd(); ++it)
            if (it->second)
                m_towerPages.push_back(std::make_unique<cPageTowerSub>(it->second, kind++, offset));
    }
    m_widgets->setOffset(offset);
}

cPageTower::~cPageTower() = default;

cPageTowerSub* cPageTower::getTowerPage(size_t index) const
{
    return index < m_towerPages.size() ? m_towerPages[index].get() : nullptr;
}

guiText* cPageTower::getText(const char* tag) const
{
    // Compares characters, not pointers, since equal literals need not share an address. A tag
    // absent from the layout gives null, and setTextVisible and setTextValue then do nothing.
    for (const sText& text : m_texts)
        if (std::strcmp(text.tag, tag) == 0)
            return text.widget;
    return nullptr;
}

void cPageTower::setTextVisible(const char* tag, bool visible)
{
    if (guiText* text = getText(tag))
        text->m_visible = visible;
}

void cPageTower::setTextValue(const char* tag, const Engine::cWString& value)
{
    if (guiText* text = getText(tag))
        text->setText(value);
}

void cPageTower::setPosition(const Engine::cVector2& offset)
{
    m_widgets->setOffset(offset);
    // The pages are not part of m_widgets, so its offset does not reach them.
    for (auto& page : m_towerPages)
        page->setPosition(offset);
    if (m_suppliesPage)
        m_suppliesPage->setPosition(offset);
}

void cPageTower::selectPage(unsigned index, bool immediately)
{
    // With four tower pages, 0 to 3 are towers, 4 is the supplies page and 5 falls back to 0. This
    // keeps m_currentPage from passing the page count, which update relies on when it indexes
    // m_towerPages.
    if (index > m_towerPages.size())
        index = 0;
    m_currentPage = index;
    if (!onSuppliesPage()) {
        for (size_t i = 0; i < m_towerPages.size(); ++i)
            if (i != index)
                m_towerPages[i]->setActive(false, immediately);
        m_towerPages[index]->setActive(true, immediately);
        if (m_suppliesPage)
            m_suppliesPage->setActive(false);
        refreshTowerPanel();
    } else {
        for (auto& page : m_towerPages)
            page->setActive(false, immediately);
        // Must come before the panel refresh: activation chooses the selected supply that the
        // panel then reads.
        if (m_suppliesPage)
            m_suppliesPage->setActive(true);
        refreshSuppliesPanel();
    }
    // A pass with no elapsed time brings the buy button's visibility in line with the new page at
    // once.
    update(0.0f);
    const bool action = isBonusActionActive(onSuppliesPage() ? "supply" : "research");
    const uint32_t color = action ? kPriceActionColor : kPriceColor;
    for (cPriceButton* button : {m_buyButton, m_buySecondButton})
        if (button && button->getCaption(0))
            button->getCaption(0)->setColor(color);
}

void cPageTower::refreshTowerPanel()
{
    cPageTowerSub* page = getTowerPage(m_currentPage);
    cTowerLevelButton* selected = page ? page->getSelectedButton() : nullptr;
    // Without a selected node the panel keeps its former content.
    if (!selected)
        return;
    for (const char* tag : kTowerTexts)
        setTextVisible(tag, true);
    for (const char* tag : kSuppliesTexts)
        setTextVisible(tag, false);
    setTextValue("info_pack", Engine::cWString());
    setTextValue("info_pack_second", Engine::cWString());
    if (m_buySecondButton)
        m_buySecondButton->m_visible = false;
    const int level = selected->getLevel();
    setTextValue("info_title", selected->getTitle());
    setTextValue("info_description", selected->getDescription(level));
    setTextValue("info_endless_description", level < 3 ? Engine::cWString() : selected->getEndlessDescription());
    if (m_buyButton) {
        m_buyButton->setPrice(cPageTowerSub::priceFor(selected->getNode(), level, page->getKind()));
        // A level of -1 or the maximum level disables the button, and update then hides it along
        // with the rank stars.
        m_buyButton->m_enabled = level >= 0 && level < cPageTowerSub::kMaxLevel;
        m_buyButton->updateVisual();
    }
    if (m_infoMoney && cApp::m_gameState)
        m_infoMoney->setValue(cApp::m_gameState->getStars(), true);
    setTextVisible("info_unavailable", level == -1);
    if (m_infoStars) {
        // The range runs from the present level to the next: level -1 gives 0 to 1, level 1 gives
        // 1 to 2, and level 3 stays at 3 to 3.
        m_infoStars->setRange(level < 0 ? 0 : level, level < 0 ? 1 : (level < 3 ? level + 1 : level));
        const cNode* node = selected->getNode();
        m_infoStars->setIcon(cApp::m_perks && node ? cApp::m_perks->getRankIcon(node->getIconName().c_str(), 2)
                                                   : nullptr);
    }
}

void cPageTower::refreshSuppliesPanel()
{
    for (const char* tag : kTowerTexts)
        setTextVisible(tag, false);
    setTextVisible("info_unavailable", false);
    setTextVisible("info_supplies_title", true);
    setTextVisible("info_supplies_description", true);
    if (m_infoMoney && cApp::m_gameState)
        m_infoMoney->setValue(cApp::m_gameState->getStars(), true);
    // Hidden first and shown again only for an unlocked supply with more than one pack, so nothing
    // remains from the previous selection.
    if (m_buySecondButton)
        m_buySecondButton->m_visible = false;
    setTextValue("info_pack_second", Engine::cWString());
    if (m_infoStars)
        m_infoStars->setRange(0, 0);
    const cPageSuppliesSub::sSuppliesIconInfo* info = nullptr;
    if (m_suppliesPage) {
        m_selectedSupply = m_suppliesPage->getSelected();
        info = m_suppliesPage->getInfo(m_selectedSupply);
        setTextValue("info_supplies_title", m_suppliesPage->getTitle());
        setTextValue("info_supplies_description", m_suppliesPage->getDescription());
        if (m_buyButton) {
            m_buyButton->setPrice(m_suppliesPage->getPrice(0));
            m_buyButton->m_enabled = true;
            m_buyButton->m_visible = true;
            m_buyButton->updateVisual();
        }
    }
    // Without an entry the selected index itself serves as the type. An entry with type -1 is
    // treated as locked and never looked up in the control.
    const int type = info ? info->type : m_selectedSupply;
    // The check may unlock the supply now (enough missions finished).
    const bool unlocked = cApp::m_suppliesControl && type >= 0 && cApp::m_suppliesControl->checkUnlock(type, false);
    if (unlocked) {
        setTextVisible("info_supplies_unavailable", false);
        setTextVisible("info_unlock_supplies", false);
        if (!m_suppliesPage)
            return;
        setTextValue("info_pack", m_suppliesPage->getPackText(0));
        if (info && info->packCount > 1 && m_buySecondButton) {
            m_buySecondButton->setPrice(m_suppliesPage->getPrice(1));
            m_buySecondButton->m_enabled = true;
            m_buySecondButton->m_visible = true;
            m_buySecondButton->updateVisual();
            setTextValue("info_pack_second", m_suppliesPage->getPackText(1));
        }
        return;
    }
    // From here the supply is locked. Without a control or a valid type the default settings
    // supply the numbers.
    const cSuppliesControl::sSettings settings = cApp::m_suppliesControl && type >= 0
                                                     ? cApp::m_suppliesControl->getSettings(type)
                                                     : cSuppliesControl::sSettings{};
    setTextValue("info_pack", Engine::cWString(("+" + std::to_string(settings.startingValue)).c_str()));
    setTextValue("info_supplies_unavailable",
                 Engine::cWString(
                     formatSuppliesText(m_suppliesUnavailableFormat, {static_cast<long>(settings.availableAfterMission)})
                         .c_str()));
    // The values go in as price, then starting value, so the layout's text has to use them in that
    // order. formatFor chooses between the general form and the one for a single star.
    setTextValue("info_unlock_supplies",
                 Engine::cWString(formatSuppliesText(dialog_text::formatFor(settings.priceUnlockNow, m_unlockSuppliesFormat,
                                                                               m_unlockSuppliesOne),
                                                     {static_cast<long>(settings.priceUnlockNow),
                                                      static_cast<long>(settings.startingValue)})
                                      .c_str()));
    setTextVisible("info_supplies_unavailable", true);
    setTextVisible("info_unlock_supplies", true);
}

void cPageTower::draw()
{
    // Inactive pages are drawn as well and decide for themselves what to show. The panel comes
    // last and so lies over them.
    for (auto& page : m_towerPages)
        page->draw();
    if (m_suppliesPage)
        m_suppliesPage->draw();
    m_widgets->draw();
}

int cPageTower::update(float frameTime)
{
    const int threshold = onSuppliesPage() ? kSuppliesThreshold : kTowerThreshold;
    // The stars must exceed the threshold: 45 on a tower page is not enough, 46 is. startTutorial
    // stands last because it marks the tutorial as done, which must not happen before the other
    // conditions hold.
    if (cApp::m_gameState && cApp::m_gameState->getStars() > threshold && m_buyButton &&
        startTutorial(kBuyTutorial)) {
        setGlow(m_buyButton, true);
        if (cApp::m_toolTip) {
            const Engine::cVector2 at = m_buyButton->getPosition();
            const float point[2] = {at.x + m_buyButton->getOffset().x, at.y + m_buyButton->getOffset().y};
            cApp::m_toolTip->addTip(kBuyTip, point, false);
        }
    }
    if (m_buyButton) {
        const bool enabled = m_buyButton->isEnabled();
        m_buyButton->m_visible = enabled;
        if (m_infoStars)
            m_infoStars->m_visible = enabled;
    }
    // Every tower page gets its update, but only the active one may refresh the shared panel.
    for (auto& page : m_towerPages)
        if (page->update(frameTime) && page->isActive())
            refreshTowerPanel();
    if (onSuppliesPage() && m_suppliesPage && m_suppliesPage->update(frameTime))
        refreshSuppliesPanel();
    // Polled after the pages, so a selection made in this pass is already on the panel when a buy
    // press is handled.
    const int id = m_widgets->processInput(frameTime);
    if (!id)
        return 0;
    // Any widget that reports an id ends the glow, while the tip goes only when a buy button is
    // pressed.
    setGlow(m_buyButton, false);
    if (id != ID_BUY && id != ID_BUY_SECOND)
        return 0;
    if (cApp::m_toolTip)
        cApp::m_toolTip->removeTip(static_cast<int>(kBuyTip));
    if (!onSuppliesPage()) {
        if (m_towerPages[m_currentPage]->buySelected()) {
            // Checked after each successful purchase; the notification needs every page researched
            // from its root down.
            bool all = true;
            for (auto& page : m_towerPages)
                all = all && page->isFullyResearched(page->getRoot());
            if (all)
                if (cNotification* notification = cApp::getNotification())
                    notification->show(kAllResearchedNotification);
            refreshTowerPanel();
            if (cApp::m_gameState)
                cApp::m_gameState->save();
            return 0;
        }
    } else if (m_suppliesPage) {
        if (m_suppliesPage->buy(id == ID_BUY_SECOND)) {
            refreshSuppliesPanel();
            if (cApp::m_gameState)
                cApp::m_gameState->save();
            // Lets a game that is open show the new supply counts; get may return null when there
            // is none.
            if (cGame* game = cGame::get())
                game->updateSupplyButtons();
            return 0;
        }
    } else {
        return 0;
    }
    // Reached when the page refused the purchase. This class does not clear the flag again, so its
    // user has to.
    m_needsStars = true;
    return 1;
}
