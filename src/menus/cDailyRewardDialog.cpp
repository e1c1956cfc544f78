/*
 * Shows the list of daily rewards, lets the player collect today's and offers a purchase that adds
 * bonus marks to the coming days. The constructor builds the list from the layout and the
 * manager's current day; processInput() then passes through normal input, an optional popup and a
 * closing phase with two timers. A purchase started by onBuy() is answered later through
 * onTransaction(), which redraws the marks from the saved purchase flag.
 */
#include "cDailyRewardDialog.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cInAppPurchase.h"
#include "iEngine.h"
#include "iXML.h"
#include "store/cDailyRewardManager.h"
#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/lists/guiListAdv.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiUnion.h"

#include <algorithm>

namespace {

// A missing or empty attribute gives 0.
float attributeFloat(const Engine::iXML* element, const char* name)
{
    const Engine::cString text(element->getAttribute(name));
    float value = 0.0f;
    if (!text.empty())
        value << Engine::cWString(text);
    return value;
}

} // namespace

cDailyRewardDialog::cDailyRewardDialog(cDailyRewardManager* manager) : m_manager(manager)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    m_closeDelay = attributeFloat(root, "close_delay");
    m_effectTime = attributeFloat(root, "effect_time");
    m_appearEffect = Engine::cString(root->getAttribute("appear_effect"));
    const int day = m_manager ? m_manager->currentDay() : 0;
    if (const Engine::iXML* list = childOf(root, "list")) {
        m_list = new guiListAdv(0, list);
        addObject(m_list);
        if (const Engine::iXML* rewards = childOf(root, "reward_list")) {
            for (size_t i = 0; i < rewards->getChildCount(); ++i) {
                Engine::iXML* child = nullptr;
                if (!rewards->getChild(i, child) || !child)
                    continue;
                auto* item = new guiUnion(kFirstPackId + static_cast<int>(i));
                item->load(child);
                // On day 3, items 0 to 2 keep their completed mark, while item 3 and later ones
                // lose it. Today's mark returns in processInput() after collecting.
                if (static_cast<int>(i) >= day)
                    item->setChildVisible(Engine::cString("ico_completed"), false);
                m_list->addItem(item);
            }
        }
        scrollToToday();
    }
    if (childOf(root, "buy_bonus_btn"))
        addObject(new guiButtonEx(kBuyButtonId, root, "buy_bonus_btn"));
    if (childOf(root, "btn_collect"))
        addObject(new guiButtonEx(kCollectButtonId, root, "btn_collect"));
    if (m_manager)
        watchFeature(m_manager->purchaseKey());
    // Runs last because it disables the buy button by id and walks the list items, so both must
    // exist.
    refreshBonusMarks(false);
}

cDailyRewardDialog::~cDailyRewardDialog() = default;

// Null for a missing list or an item that is not a guiUnion; callers must check.
guiUnion* cDailyRewardDialog::pack(int index) const
{
    return m_list ? dynamic_cast<guiUnion*>(m_list->getItem(index)) : nullptr;
}

// Aims half a view past today, so that today sits near the middle. A view of 500 with items of 100
// shows 5, so day 3 gives 3 + 2 = 5; in a list of 30, day 28 is held at the last index, 29. The
// item size is at least 1 to avoid a division by zero.
int cDailyRewardDialog::scrollTarget() const
{
    if (!m_list || m_list->getItemCount() == 0)
        return 0;
    const float size = static_cast<float>(std::max(1u, m_list->getItemOffset()));
    const int visible = std::max(0, static_cast<int>((m_list->isVertical() ? m_list->getExtents().y : m_list->getExtents().x) / size));
    const int day = m_manager ? m_manager->currentDay() : 0;
    return std::min(day + visible / 2, static_cast<int>(m_list->getItemCount()) - 1);
}

void cDailyRewardDialog::scrollToToday()
{
    if (!m_list)
        return;
    m_scrolledTo = scrollTarget();
    m_list->scrollToItem(static_cast<uint16_t>(m_scrolledTo));
}

void cDailyRewardDialog::refreshBonusMarks(bool collecting)
{
    const bool bought = cGameState::getInt("daily_permanent_bonus_buy", 0) != 0;
    if (m_widgets)
        m_widgets->setEnabled(kBuyButtonId, !bought);
    if (m_manager)
        m_manager->updateMultiplier();
    if (!m_list)
        return;
    const int day = m_manager ? m_manager->currentDay() : 0;
    for (size_t j = 0; j < m_list->getItemCount(); ++j) {
        guiUnion* item = pack(static_cast<int>(j));
        if (!item)
            continue;
        const int index = static_cast<int>(j);
        // Today still counts before collecting but not during it: on day 3 the marks start at item
        // 3, or at item 4 when collecting. Without the purchase none are shown.
        const bool visible = bought && (collecting ? index > day : index >= day);
        item->setChildVisible(Engine::cString("ico_bonus"), visible);
    }
}

void cDailyRewardDialog::onBuy()
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    if (!engine || !g_in_app_purchase || !m_manager)
        return;
    if (!engine->isNetworkAvailable()) {
        m_popup = std::make_unique<cDialog>("common/internet_is_not_available.xml");
    } else if (!g_in_app_purchase->canMakePayments()) {
        m_popup = std::make_unique<cDialog>("common/purchasesnotenable.xml");
    } else if (g_in_app_purchase->buyFeature(Engine::cString(m_manager->purchaseKey()))) {
        // The purchase is now pending; onTransaction() sets the flag back to true.
        m_answered = false;
        return;
    } else {
        Platform::log("(WW) Feature %s not available.", m_manager->purchaseKey().c_str());
        // No popup was made in this branch, so it must not reach the show() call below.
        return;
    }
    m_popup->show(true);
}

bool cDailyRewardDialog::processInput(float frameTime)
{
    // An open popup takes all input and also holds both timers still.
    if (m_popup) {
        if (m_popup->processInput(frameTime))
            m_popup.reset();
        return false;
    }
    // Once collecting has started, normal input is no longer read, so the reward can't be
    // collected twice while the dialog closes.
    if (m_closeTimer) {
        if (m_effectTimer && m_effectTimer->tick(frameTime)) {
            if (guiUnion* today = pack(m_manager ? m_manager->currentDay() : 0))
                today->setChildVisible(Engine::cString("ico_completed"), true);
            // Dropping the timer makes the mark appear once. If the close delay runs out first,
            // the dialog ends without it.
            m_effectTimer.reset();
        }
        return m_closeTimer->tick(frameTime);
    }
    if (!cDialog::processInput(frameTime))
        return false;
    if (m_result == kCollectButtonId) {
        // The callback runs first, so the marks, the scroll and the effect use the day the manager
        // reports afterwards.
        if (m_onCollect)
            m_onCollect(m_onCollectData);
        refreshBonusMarks(true);
        scrollToToday();
        if (guiUnion* today = pack(m_manager ? m_manager->currentDay() : 0))
            if (cApp::m_particles && !m_appearEffect.empty()) {
                const Engine::cVector2 position = today->getPosition();
                const Engine::cVector2& offset = today->getOffset();
                // Item position plus list offset: (300, 150) and (20, 0) spawn the effect at (320,
                // 150).
                const Engine::cVector2 point(position.x + offset.x, position.y + offset.y);
                cApp::m_particles->spawn(m_appearEffect.c_str(), &point);
            }
        m_closeTimer = std::make_unique<cCountDown>(m_closeDelay);
        m_closeTimer->restart();
        m_effectTimer = std::make_unique<cCountDown>(m_effectTime);
        m_effectTimer->restart();
    } else if (m_result == kBuyButtonId) {
        onBuy();
    }
    return false;
}

int cDailyRewardDialog::onTransaction(const std::string&, int state, int)
{
    if (!cApp::m_gameState || !m_manager)
        return 0;
    cApp::hideBanner();
    // Any answer ends the wait, a failed one too. The marks are read from the saved flag, so it
    // must already be stored when this runs for them to appear.
    m_answered = true;
    if (state == kPurchased || state == kRestored)
        refreshBonusMarks(false);
    return 1;
}

void cDailyRewardDialog::draw()
{
    // The order sets the layers: the popup covers the dialog, and particles are drawn over both.
    cDialog::draw();
    if (m_popup)
        m_popup->draw();
    if (cApp::m_particles)
        cApp::m_particles->draw();
}
