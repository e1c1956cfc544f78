/*
 * Turns one node tree into a flat list of level buttons and handles selection, purchase and saving
 * for it. The constructor walks the tree once, and a node's place in that walk gives its widget
 * id, its index in m_buttons and part of its profile key, so widget, node and saved level are
 * matched through that index. A click reaches update(), which moves the selection; buySelected()
 * then spends stars, raises the button's level and stores it. Whether the tree is finished is read
 * from the stored levels, not from the buttons, so a new level must be stored before that check.
 */
#include "cPageTowerSub.h"

#include "cTowerLevelButton.h"
#include "store/cBonusActions.h"
#include "store/cConfigureAction.h"

#include "game/cTowersHierarchy.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"

#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cNotification.h"
#include "state/cProfileProperties.h"
#include "iReportSystem.h"
#include "iXML.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// An image of the page that fades with the page (5 units per second).
class cFadingImage : public guiImage {
public:
    using guiImage::guiImage;

    void onShow() override { start(1); }
    void onHide() override { start(2); }
    int update(float frameTime) override
    {
        // 1 fades in, 2 fades out and 0 rests. The clamp stops alpha at exactly 1 or 0, so the
        // test below ends the fade even after one very long frame.
        if (m_fade == 1)
            m_alpha = std::min(1.0f, m_alpha + cTowerLevelButton::kFadeSpeed * frameTime);
        else if (m_fade == 2)
            m_alpha = std::max(0.0f, m_alpha - cTowerLevelButton::kFadeSpeed * frameTime);
        if ((m_fade == 1 && m_alpha >= 1.0f) || (m_fade == 2 && m_alpha <= 0.0f))
            m_fade = 0;
        return m_id;
    }
    void draw() override
    {
        if (m_alpha <= 0.0f || !getSprite())
            return;
        getSprite()->setAlpha(m_alpha);
        guiImage::draw();
    }

    // Read only when a fade starts, so setActive() can raise it around one onShow() or onHide()
    // and then lower it again.
    bool m_instant = false;

private:
    void start(int fade)
    {
        if (m_instant) {
            m_fade = 0;
            m_alpha = fade == 1 ? 1.0f : 0.0f;
            return;
        }
        // A fade starts from its full end value, not from the present alpha: an image hidden
        // halfway through its fade-in jumps to 1 first.
        m_fade = fade;
        m_alpha = fade == 1 ? 0.0f : 1.0f;
    }

    int m_fade = 0;
    float m_alpha = 1.0f;
};

std::string levelKey(int kind, int index)
{
    char key[96];
    // The format comes from the property name table. A result longer than 95 characters is cut and
    // still terminated.
    std::snprintf(key, sizeof key, profilePropertyNames[PP_TOWER_LEVEL_MAX_SUBLEVEL], kind, index);
    return key;
}

// The text getters return references, so their fallback must outlive the call; a local string
// would dangle.
const Engine::cWString kEmpty;

} // namespace

const char* cPageTowerSub::kindLetter(int kind)
{
    static const char* const letters[] = {"A", "B", "C", "D"};
    return kind >= 0 && kind < 4 ? letters[kind] : "";
}

int32_t cPageTowerSub::storedLevel(int kind, int index)
{
    // An absent key reads as -1, so a new profile starts with the root at level 1 and the other
    // nodes locked.
    const int32_t value = cGameState::getInt(levelKey(kind, index).c_str(), -1);
    if (value < 0)
        return index == 0 ? 1 : -1;
    // The profile is outside input: a level past the last one is that one.
    return std::min(value, kMaxLevel);
}

void cPageTowerSub::storeLevel(int kind, int index, int32_t level)
{
    cGameState::setInt(levelKey(kind, index).c_str(), level);
}

int32_t cPageTowerSub::priceFor(const cNode* node, int level, int kind)
{
    if (!node)
        return 0;
    int32_t price = node->getShopPrice(level);
    // The cast gives null for an absent action and for one of another type; the price then stays
    // whole.
    const auto* research = dynamic_cast<const cConfigureAction*>(findBonusAction("research"));
    if (research && research->isActive() && research->contains(std::to_string(kind))) {
        // A price of 250 at 30 percent gives 250 - 75 = 175. Fractions are cut off: 3 at 50
        // percent costs 1, and 1 at 50 percent is 0.5 and becomes free.
        const double reduced = static_cast<double>(price) - static_cast<double>(price) * research->getPercent() / 100.0;
        price = reduced < 1.0 ? 0 : static_cast<int32_t>(reduced);
    }
    return price;
}

cPageTowerSub::cPageTowerSub(const Engine::iXML* page, int kind, const Engine::cVector2& offset)
    : m_widgets(std::make_unique<guiManager>()), m_kind(kind)
{
    if (childOf(page, "background")) {
        auto* background = new cFadingImage(1, page, "background");
        m_widgets->addObject(background);
        m_fadingImages.push_back(background);
    }
    if (const Engine::iXML* types = childOf(page, "tower_type"))
        for (auto it = types->childrenBegin(); it != types->childrenEnd(); ++it)
            if (it->second) {
                auto* image = new cFadingImage(2, it->second);
                m_widgets->addObject(image);
                m_fadingImages.push_back(image);
            }
    // Without a hierarchy m_root stays null, no buttons are made and the selection getters return
    // null or the empty text.
    if (cApp::m_towersHierarchy)
        m_root = cApp::m_towersHierarchy->getNode(static_cast<unsigned>(kind));
    addButtons(childOf(page, "towers"), m_root);
    for (cTowerLevelButton* button : m_buttons)
        button->loadExtras(page);
    m_widgets->setOffset(offset);
    // onHide() starts the fade-out and the 1000-second frame runs it to its end, so a new page
    // begins transparent, in line with m_active being false.
    m_widgets->onHide();
    m_widgets->processInput(1000.0f);
    for (cTowerLevelButton* button : m_buttons) {
        button->m_enabled = false;
        if (button->isRoot())
            button->m_visible = false;
    }
}

// Defined here because the header only forward-declares guiManager, and unique_ptr needs the full
// type to delete it.
cPageTowerSub::~cPageTowerSub() = default;

// A node takes the next index before its children do: if the root's first child has two leaves,
// they get 2 and 3, and the root's second child gets 4. Changing the tree's shape or this order
// would hand saved levels to other nodes.
void cPageTowerSub::addButtons(const Engine::iXML* towers, cNode* node)
{
    if (!node)
        return;
    const int index = static_cast<int>(m_buttons.size());
    auto* button = new cTowerLevelButton(kFirstButtonId + index, towers, node, index == 0);
    button->setLevel(storedLevel(m_kind, index), false);
    m_buttons.push_back(button);
    m_widgets->addObject(button);
    addButtons(towers, node->getChild(0));
    addButtons(towers, node->getChild(1));
}

int cPageTowerSub::indexOf(const cNode* node) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->getNode() == node)
            return static_cast<int>(i);
    return -1;
}

cTowerLevelButton* cPageTowerSub::getButton(int index) const
{
    return index >= 0 && index < getButtonCount() ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

void cPageTowerSub::setActive(bool active, bool immediately)
{
    // A repeated call must not restart the fades, reset the selection or log the visit again.
    if (active == m_active)
        return;
    m_active = active;
    m_selected = 0;
    auto instant = [this](bool on) {
        for (cTowerLevelButton* button : m_buttons)
            button->m_instant = on;
        // The cast holds because the constructor puts only cFadingImage objects in this list.
        for (guiObject* image : m_fadingImages)
            static_cast<cFadingImage*>(image)->m_instant = on;
    };
    // The flags must be up before onShow() or onHide(), where a widget chooses between a jump and
    // a fade, and down again at the end so that the next change can fade.
    if (immediately)
        instant(true);
    if (active) {
        m_widgets->onShow();
        if (g_report_system)
            g_report_system->logEventWithParameters("tap_shop_upgrades_page", "tower", kindLetter(m_kind), nullptr);
    } else {
        m_widgets->onHide();
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->m_enabled = active;
        // Roots never fade: the root of a page that is not shown is hidden,
        // so the pages' roots at the same place do not cover each other.
        if (m_buttons[i]->isRoot())
            m_buttons[i]->m_visible = active;
        m_buttons[i]->setSelected(active && i == 0);
    }
    if (immediately)
        instant(false);
}

void cPageTowerSub::draw() { m_widgets->draw(); }

int cPageTowerSub::update(float frameTime)
{
    const int id = m_widgets->processInput(frameTime);
    // Ids below kFirstButtonId, such as 0 or the images' 1 and 2, give a negative index, for which
    // getButton() returns null.
    cTowerLevelButton* fired = getButton(id - kFirstButtonId);
    if (!fired)
        return 0;
    m_selected = id - kFirstButtonId;
    for (cTowerLevelButton* button : m_buttons)
        button->setSelected(button == fired);
    return 1;
}

void cPageTowerSub::setPosition(const Engine::cVector2& offset) { m_widgets->setOffset(offset); }

cTowerLevelButton* cPageTowerSub::getSelectedButton() const { return getButton(m_selected); }

cNode* cPageTowerSub::getSelectedNode() const
{
    cTowerLevelButton* button = getSelectedButton();
    return button ? button->getNode() : nullptr;
}

const Engine::cWString& cPageTowerSub::getSelectedTitle() const
{
    cTowerLevelButton* button = getSelectedButton();
    return button ? button->getTitle() : kEmpty;
}

const Engine::cWString& cPageTowerSub::getSelectedDescription(int level) const
{
    cTowerLevelButton* button = getSelectedButton();
    return button ? button->getDescription(level) : kEmpty;
}

const Engine::cWString& cPageTowerSub::getSelectedEndlessDescription() const
{
    cTowerLevelButton* button = getSelectedButton();
    return button ? button->getEndlessDescription() : kEmpty;
}

bool cPageTowerSub::isFullyResearched(const cNode* node) const
{
    if (!node)
        return true;
    // A node without a button on this page counts as not researched, while a missing child counts
    // as done and ends the recursion.
    const int index = indexOf(node);
    if (index < 0 || storedLevel(m_kind, index) < 3)
        return false;
    return isFullyResearched(node->getChild(0)) && isFullyResearched(node->getChild(1));
}

// Also returns 0 without a button or game state, or at kMaxLevel. The checks all come before the
// first change, so a refused purchase leaves stars and levels as they were.
int cPageTowerSub::buySelected()
{
    cTowerLevelButton* button = getSelectedButton();
    cGameState* state = cApp::m_gameState;
    if (!button || !state)
        return 0;
    const int level = button->getLevel();
    if (level >= kMaxLevel)
        return 0;
    const int32_t price = priceFor(button->getNode(), level, m_kind);
    if (state->getStars() < price)
        return 0;
    state->setStars(state->getStars() - price);
    reportSpent(button->getNode()->getTowerName().c_str(), "cSurvivalOver", price, "stars");
    button->setLevel(level + 1, true);
    storeLevel(m_kind, m_selected, level + 1);
    // Only the step from 2 to 3 gets here, so later purchases cannot put the children back to 0.
    if (level == 2) {
        for (unsigned branch = 0; branch < 2; ++branch) {
            const int child = indexOf(button->getNode()->getChild(branch));
            if (child < 0)
                continue;
            m_buttons[static_cast<size_t>(child)]->unlock();
            // unlock() changes the button and its node but not the profile, so the child's level
            // is stored here.
            storeLevel(m_kind, child, 0);
        }
        // Children unlocked just now are stored as 0, so the tree is completed by a node that has
        // none. Kinds 0 to 3 show notifications 7 to 10.
        if (isFullyResearched(m_root))
            if (cNotification* notification = cApp::getNotification())
                notification->show(7 + m_kind);
    }
    return 1;
}
