/*
 * Reads the cost and coefficient of an easy and a hard complexity, builds a bubble dialog from the
 * same XML document and turns its button results into one of the two choices. processInput() runs
 * the base dialog, advances the appear effect and then calls chooseEasy() or chooseHard(). The
 * hard choice costs nothing here and closes the bubble, while the easy one closes it only once the
 * stars are paid. Both store their value under kBuffTypeKey before firing their listener, so a
 * callback already finds the new value.
 */
#include "cHalloween2013ComplexitySelector.h"

#include "game/cGame.h"
#include "game/dialogs/DialogText.h"
#include "game/hud/cStatistic.h"
#include "notifications/cNotification.h"
#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/cXmlHolder.h"
#include "system/dialogs/cAppearEffect.h"
#include "system/drawing/gfxRenderer.h"
#include "system/widgets/guiText.h"

#include "Conversions.h"
#include "EngineAssert.h"
#include "Platform.h"
#include "iXML.h"

#include <string>

namespace {

constexpr int kEasyNotification = 30;

// Without the element the outputs keep the values they had, here the member defaults of
// coefficient 1 and cost 0.
void readComplexity(const Engine::iXML* element, float& coef, unsigned& cost)
{
    if (!element)
        return;
    coef << element->getAttribute("coef");
    cost << element->getAttribute("cost");
}

} // namespace

void cHalloween2013ComplexitySelector::cListener::attach(std::function<void()> callback)
{
    ENGINE_SOFT_ASSERT(!m_listener, "m_listener == nullptr");
    // The first callback stays: a second one is dropped even if the soft assertion lets execution
    // go on.
    if (!m_listener)
        m_listener = std::move(callback);
}

void cHalloween2013ComplexitySelector::cListener::fire() const
{
    if (m_listener)
        m_listener();
}

cHalloween2013ComplexitySelector::cHalloween2013ComplexitySelector()
    : cAppearingDialog(std::make_unique<cAppearEffect>())
{
    const cXmlHolder document{Engine::cString(cGame::kHalloweenFile)};
    const Engine::iXML* complexities = childOf(childOf(document.get(), "model"), "complexities");
    readComplexity(childOf(complexities, "easy_complexity"), m_easyCoef, m_easyCost);
    readComplexity(childOf(complexities, "hard_complexity"), m_hardCoef, m_hardCost);
    const Engine::iXML* bubble = childOf(childOf(document.get(), "view"), "bubble_view");
    if (!bubble)
        return;
    load(bubble);
    if (!m_widgets)
        return;
    const struct {
        int id;
        const char* tag;
    } buttons[] = {{kApplyId, "apply_btn"}, {kDeclineId, "decline_btn"}, {kCloseId, "close_btn"}};
    for (const auto& b : buttons)
        if (childOf(bubble, b.tag))
            addObject(new guiButtonEx(b.id, bubble, b.tag));
    if (childOf(bubble, "cost_txt")) {
        auto* cost = new guiText(kCostId, bubble, "cost_txt");
        const std::string one = dialog_text::singularOf(bubble, "cost_txt");
        // The singular wording is used only for a cost of exactly 1 and only if the file has one;
        // a cost of 5 keeps the widget's own text.
        Engine::cWString text = m_easyCost == 1 && !one.empty() ? Engine::cWString(one.c_str()) : cost->getText();
        const size_t at = text.find(L"%d");
        if (at != Engine::cWString::npos) {
            // The 2 is the length of "%d": with a cost of 5, "%d stars" becomes "5 stars".
            text.replace(at, 2, std::to_wstring(m_easyCost));
            cost->setText(text);
        }
        addObject(cost);
    }
    appearEffect().load(bubble, "appearing_effect");
}

cAppearEffect* cHalloween2013ComplexitySelector::getAppearEffect() const
{
    return static_cast<cAppearEffect*>(&appearEffect());
}

bool cHalloween2013ComplexitySelector::processInput(float frameTime)
{
    const bool fired = cDialog::processInput(frameTime);
    // Comes before the test of fired, so the animation also advances in frames without a button
    // press.
    if (m_shown && m_visible)
        appearEffect().update(frameTime);
    if (!fired)
        return false;
    switch (m_result) {
    case kDeclineId:
    case kCloseId:
        chooseHard();
        show(false);
        break;
    case kApplyId:
        // A failed purchase leaves the bubble open, so the player can still choose.
        if (chooseEasy())
            show(false);
        break;
    default:
        break;
    }
    return m_result != 0;
}

void cHalloween2013ComplexitySelector::chooseHard()
{
    if (!cApp::m_gameState)
        return;
    if (cGame* game = cGame::get())
        game->applyHalloweenNasties();
    cGameState::setInt(kBuffTypeKey, 1);
    m_hardListener.fire();
}

bool cHalloween2013ComplexitySelector::chooseEasy()
{
    cGameState* state = cApp::m_gameState;
    cGame* game = cGame::get();
    if (!state || !game)
        return false;
    const int32_t stars = state->getStars();
    // The sign is tested first because the cast would turn -1 into 4294967295, which would pass as
    // enough. Exactly the cost is enough: 5 stars at a cost of 5 leave 0.
    if (stars < 0 || static_cast<uint32_t>(stars) < m_easyCost) {
        Platform::log("(II) cHalloween2013ComplexitySelector: %d stars, the easier mission costs %u", stars,
                      m_easyCost);
        if (cStatistic* statistic = game->getStatistic())
            statistic->openMoneyLivesDialog();
        return false;
    }
    const int cost = static_cast<int>(m_easyCost);
    state->setStars(stars - cost);
    reportSpent((std::string(kBuffTypeKey) + ":positive").c_str(), "HalloweenComplexitySelector", cost, "stars");
    game->applyHalloweenAmenities();
    cGameState::setInt(kBuffTypeKey, 0);
    m_easyListener.fire();
    if (cNotification* notifications = cApp::getNotification())
        notifications->show(kEasyNotification);
    return true;
}
