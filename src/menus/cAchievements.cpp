/*
 * Fills the achievements page and runs the game service's awards dialog. Achievement kinds are
 * bits 0 to 31 of a mask: fill() combines the kinds that can be shown, those visible for the
 * configured worlds and those completed, and adds a cAchievement row for each visible kind with an
 * item in the document. Rows are made once, in the constructor, so later progress needs a new
 * page. cAwards is separate and switches its buttons between a login view and a logged-in view.
 */
#include "cAchievements.h"

#include "shell/GameHelpers.h"
#include "cAchievementsSystem.h"
#include "shell/cApp.h"
#include "notifications/cNotification.h"
#include "game/world/cWorld.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"


namespace {

// k must be 0 to 31, as a larger shift is undefined. The unsigned 1 makes bit 31 usable.
uint32_t bit(int k) { return 1u << k; }

} // namespace

// ---- cAchievement -----------------------------------------------------------------------

cAchievement::cAchievement(int id, const Engine::iXML* item, unsigned rowWidth, bool completed) : guiObject(id)
{
    auto image = std::make_unique<guiImage>(0, item, "image");
    auto title = std::make_unique<guiText>(0, item, "title");
    auto message = std::make_unique<guiText>(0, item, "message");
    // Completed rows keep the colours of their layout element; only open ones are overridden.
    if (!completed) {
        image->setColor(kGreyImage);
        title->setColor(kGreyTitle);
        message->setColor(kGreyMessage);
    }
    const Engine::cVector2 size = message->getSize();
    // Fits the message to the row, leaving a right margin of a fifth of its left one: a row of 500
    // with the message at x = 50 gives 500 - 60 = 440. The height is kept.
    message->setSize(Engine::cVector2(static_cast<float>(rowWidth) - 1.2f * message->getPosition().x, size.y));
    m_parts.push_back(std::move(image));
    m_parts.push_back(std::move(title));
    m_parts.push_back(std::move(message));
}

cAchievement::~cAchievement() = default;

void cAchievement::draw()
{
    for (const auto& part : m_parts)
        part->draw();
}

// The parts' results are dropped, so the row itself reports no command.
int cAchievement::update(float frameTime)
{
    for (const auto& part : m_parts)
        part->update(frameTime);
    return 0;
}

void cAchievement::setOffset(const Engine::cVector2& offset)
{
    m_offset = offset;
    // Parts hold no link to the row's offset, so the sum has to be pushed to them again.
    setPosition(m_position);
}

// Each part keeps its own place from the layout and receives the row's place as its offset. Offset
// (10, 100) and position (0, 60) give (10, 160) for all three.
void cAchievement::setPosition(const Engine::cVector2& position)
{
    m_position = position;
    const Engine::cVector2 at(m_offset.x + position.x, m_offset.y + position.y);
    for (const auto& part : m_parts)
        part->setOffset(at);
}

// ---- cAchievements ----------------------------------------------------------------------

cAchievements::cAchievements() : cDialog(kFileName)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (const Engine::iXML* element = childOf(document.get(), "list")) {
        m_list = new guiList(0, element);
        m_list->m_depth = 8;
        if (m_widgets)
            addObject(m_list);
        else {
            // Without a widget manager nothing takes over the list, so it is freed here. The null
            // pointer then makes fill() return at once.
            delete m_list;
            m_list = nullptr;
        }
    }
    fill();
}

bool cAchievements::processInput(float frameTime)
{
    if (cApp::m_backRequest) {
        cApp::m_backRequest = false;
        return true;
    }
    return cDialog::processInput(frameTime);
}

uint32_t cAchievements::visibleKinds()
{
    // Starts from the shown kinds without bits 16 to 25 and 28, then adds 29. The loop puts bits
    // back for worlds that are configured.
    uint32_t visible = (cNotification::kAllShownMask & ~(0x3ffu << 16) & ~bit(28)) | bit(29);
    for (int i = 0; i < cWorld::getWorldCount(); ++i) {
        const uint32_t number = cWorld::getWorldNumber(i);
        const int h = cWorld::getHolidayWorld(i);
        // Skips the whole body, so such a world adds none of the number-based bits below either.
        if (number == 500 || h == 0)
            continue;
        // Each holiday value owns two neighbouring bits: 1 gives 16 and 17, 4 gives 22 and 23.
        // Anything outside 0 to 23 falls on bit 23, so 5, with 24 and 25, sets just that one.
        for (int k : {2 * h + 14, 2 * h + 15})
            visible |= bit(k > 23 || k < 0 ? 23 : k);
        if (number == 200)
            visible |= bit(26) | bit(27);
        if (number == 600)
            visible |= bit(20) | bit(21);
        if (number == 100)
            visible |= bit(30) | bit(31);
    }
    return visible;
}

uint32_t cAchievements::completedKinds() { return static_cast<uint32_t>(cApp::getCompletedAchievementsMask()); }

void cAchievements::fill()
{
    if (!m_list)
        return;
    const cXmlHolder document{Engine::cString(cNotification::kFileName)};
    const Engine::iXML* items = childOf(document.get(), "items");
    if (!items)
        return;
    const uint32_t visible = visibleKinds();
    const uint32_t completed = completedKinds();
    const size_t count = items->getChildCount();
    const unsigned width = static_cast<unsigned>(m_list->getExtents().x);
    int n = 0;
    for (int k = 0; k < 32; ++k) {
        // Bits that visibleKinds() adds outside kAllShownMask produce no row, because the walk
        // stops at this test.
        if (!(cNotification::kAllShownMask & bit(k)))
            continue;
        // The document lists its items in rising bit order of kAllShownMask, so the index must
        // advance for hidden kinds too. If the mask held bits 0, 2 and 3 and bit 2 were hidden,
        // bit 3 would still need item 2. Counting only visible rows would pair kinds with the
        // wrong texts.
        const int index = n++;
        Engine::iXML* item = nullptr;
        if (!(visible & bit(k)) || static_cast<size_t>(index) >= count || !items->getChild(static_cast<size_t>(index), item) ||
            !item)
            continue;
        auto* row = new cAchievement(index + 1, item, width, (completed & bit(k)) != 0);
        row->m_depth = 22;
        m_list->addItem(row);
    }
}

// ---- cAwards ----------------------------------------------------------------------------

cAwards::cAwards() : cDialog(kFileName)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document.get() || !m_widgets)
        return;
    // The tags are the element names looked up in the layout, so their spelling has to match it.
    const struct {
        int id;
        const char* tag;
    } buttons[] = {{ID_LOGIN, "btn_gc_login"},
                   {ID_NAME, "btn_gc_name"},
                   {ID_ACHIEVEMENTS, "btn_gc_acheive"},
                   {ID_LEADERBOARDS, "btn_gc_leaderboard"}};
    for (const auto& b : buttons) {
        auto* button = new guiButtonEx(b.id, document.get(), b.tag);
        if (b.id == ID_NAME)
            button->m_enabled = false;
        addObject(button);
    }
    // Comes after the buttons are added, since visibility is set through their ids.
    refreshButtons();
}

void cAwards::show(bool visible)
{
    m_shown = visible;
    if (visible) {
        // Each opening starts from the logged-out view.
        m_loggedIn = false;
        refreshButtons();
    }
}

// Login excludes the other three buttons: the two groups are never visible together, and both are
// hidden while m_available is 0.
void cAwards::refreshButtons()
{
    if (!m_widgets)
        return;
    const bool available = m_available != 0;
    m_widgets->setVisible(ID_LOGIN, available && !m_loggedIn);
    for (int id : {ID_NAME, ID_ACHIEVEMENTS, ID_LEADERBOARDS})
        m_widgets->setVisible(id, available && m_loggedIn);
}

bool cAwards::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    // Only results 1 and 2 end the dialog. The service buttons return false, so it stays open
    // after they are pressed.
    switch (m_result) {
    case 1:
    case 2:
        return true;
    case ID_LOGIN:
        if (m_available)
            reportEvent("tap_gc_login_in_awards");
        refreshButtons();
        return false;
    case ID_ACHIEVEMENTS:
        if (m_available)
            reportEvent("tap_gc_achievements_in_awards");
        return false;
    case ID_LEADERBOARDS:
        if (m_available)
            reportEvent("tap_gc_leaderboards_in_awards");
        return false;
    default:
        return false;
    }
}
